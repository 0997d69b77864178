#pragma once
// What the fuzz targets share: fake platform services installed once, the program's English
// texts read from the source tree, a fresh set of globals per input, a per-process temporary
// folder that is reused across inputs, a reader of the input's bytes, and the writing of
// generated seed inputs (too big to commit) into the folder named by Z102_FUZZ_SEEDS.
//
// Every target defines LLVMFuzzerInitialize (calling Init) and LLVMFuzzerTestOneInput.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Z2Dat.h"
#include "tests/fakes/Fakes.h"
#include "tests/fakes/PoisonPastRecord.h"

#ifndef Z102_TEXTS_DIR
#error "Z102_TEXTS_DIR must name the folder of the program text files"
#endif

namespace z102::fuzz {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The fakes stay installed for the whole process.
inline fakes::FakeServices& Services() {
    static fakes::FakeServices services;
    return services;
}

// The English program texts, read once.
inline const std::vector<std::string>& EnglishTexts() {
    static const std::vector<std::string> texts = [] {
        core::AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        auto r = core::ReadProgramTexts(1);
        if (r.error != 0) {
            std::fprintf(stderr, "fuzz: cannot read the program texts in %s\n", Z102_TEXTS_DIR);
            std::abort();
        }
        return r.texts;
    }();
    return texts;
}

// The folder of this process under $Z102_FUZZ_TMP (default /tmp), created once.
inline const fs::path& TempDir() {
    static const fs::path dir = [] {
        const char* base = std::getenv("Z102_FUZZ_TMP");
        fs::path d = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / ("z102-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(d, ec);
        return d;
    }();
    return dir;
}

// Removes the temporary folder at a normal exit (registered after the folder's name exists, so it
// runs before that name is destroyed).
inline void RemoveTempDirAtExit() {
    static const bool registered = [] {
        TempDir();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(TempDir(), ec);
        });
        return true;
    }();
    (void)registered;
}

inline void WriteFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteFile(const fs::path& file, const Bytes& b) { WriteFile(file, b.data(), b.size()); }

// Writes the input to a file of the temporary folder; its path.
inline std::string TempFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const fs::path p = TempDir() / name;
    WriteFile(p, data, size);
    return p.string();
}

// The globals as at program start with the English texts loaded and the channel parameters
// derived; what the fakes recorded is dropped (it would grow from input to input).
inline void Reset() {
    auto& s = Services();
    s.prompt.shown.clear();
    s.prompt.answers.clear();
    s.post.posted.clear();
    s.cursor.calls.clear();
    s.clock.sleeps.clear();
    s.clock.autoAdvance = 0;
    core::Z2DatInit();
    core::AllgVar.TxtList = EnglishTexts();
    core::TxtNachLaden();
    core::AllgVar.DataDir = TempDir().string() + "/";
    core::ComAlleInit();
}

// Installs the fakes and reads the texts before the first input.
inline void Init() {
    Services();
    EnglishTexts();
    RemoveTempDirAtExit();
}

// True when the fuzzer was asked for generated seeds (Z102_FUZZ_SEEDS names their folder).
inline bool SeedsWanted() {
    const char* d = std::getenv("Z102_FUZZ_SEEDS");
    return d != nullptr && *d != '\0';
}
inline void WriteSeed(const std::string& name, const std::uint8_t* data, std::size_t size) {
    if (!SeedsWanted()) return;
    const fs::path dir = std::getenv("Z102_FUZZ_SEEDS");
    std::error_code ec;
    fs::create_directories(dir, ec);
    WriteFile(dir / name, data, size);
}
inline void WriteSeed(const std::string& name, const Bytes& b) { WriteSeed(name, b.data(), b.size()); }
inline void WriteSeed(const std::string& name, std::string_view s) {
    WriteSeed(name, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Reads the input front to back; past its end every read gives 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    bool Empty() const { return n_ == 0; }
    std::size_t Left() const { return n_; }
    std::uint8_t U8() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    std::uint16_t U16() {
        const std::uint8_t lo = U8();
        return static_cast<std::uint16_t>(lo | U8() << 8);
    }
    // Up to n octets (fewer at the end of the input).
    std::vector<std::uint8_t> Take(std::size_t n) {
        n = std::min(n, n_);
        std::vector<std::uint8_t> b(p_, p_ + n);
        p_ += n;
        n_ -= n;
        return b;
    }
    std::vector<std::uint8_t> Rest() { return Take(n_); }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

using fakes::PoisonPastRecord;

}  // namespace z102::fuzz

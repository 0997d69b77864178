#pragma once
// What the fuzz targets share: fake platform services installed once, the program's English
// texts read from the source tree once, a baseline of the globals taken once and copied back
// before each input (so that no input pays for loading texts or deriving tables), a per-process
// temporary folder that is reused across inputs (in memory where /dev/shm is there), a reader of
// the input's bytes, and the writing of generated seed inputs (too big to commit) into the
// folder named by Z102_FUZZ_SEEDS.
//
// Every target defines LLVMFuzzerInitialize (calling Init) and LLVMFuzzerTestOneInput.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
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

// The folder of this process under $Z102_FUZZ_TMP (default: /dev/shm when it is there, so that
// the files written per input stay in memory, else /tmp), created once.
inline const fs::path& TempDir() {
    static const fs::path dir = [] {
        const char* base = std::getenv("Z102_FUZZ_TMP");
        std::error_code ec;
        const char* fallback = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        fs::path d = fs::path(base != nullptr && *base != '\0' ? base : fallback) / ("z102-fuzz-" + std::to_string(::getpid()));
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

// Writes a whole file with plain system calls: a stream's buffer would be allocated per input.
inline void WriteFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}
inline void WriteFile(const fs::path& file, const Bytes& b) { WriteFile(file, b.data(), b.size()); }

// Writes the input to a file of the temporary folder; its path.
inline std::string TempFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const fs::path p = TempDir() / name;
    WriteFile(p, data, size);
    return p.string();
}

// The program texts of the address ranges, rewritten whenever the channel parameters are derived.
inline constexpr std::size_t kTxtCaRange = 836;
inline constexpr std::size_t kTxtOaRange = 839;

// What the globals hold at program start with the English texts loaded and the channel parameters
// derived, taken once; the texts apart (they are kept in place, see Reset).
struct Baseline {
    core::T_AllgVar allgVar;  // without its texts
    std::vector<std::string> texts;
    core::T_Setup setup;
    core::T_ParAlg parAlg;
    core::T_ComVar comVar1;
    core::T_ComVar comVar2;
    std::array<core::TColor, 20> farbTab;
    std::uint32_t telZaehler[5][2];
    int ioRes;
    core::T_SeTeTab seTeTab;
    core::T_SeLiTab seLiTab;
};

// A target's own set-up of the globals, run once before they are taken as the baseline.
inline std::function<void()>& BaseSetUp() {
    static std::function<void()> setUp;
    return setUp;
}

inline const Baseline& Base() {
    static const std::unique_ptr<Baseline> base = [] {
        core::Z2DatInit();
        core::AllgVar.TxtList = EnglishTexts();
        core::TxtNachLaden();
        core::AllgVar.DataDir = TempDir().string() + "/";
        core::ComAlleInit();
        if (BaseSetUp()) BaseSetUp()();
        auto b = std::make_unique<Baseline>();
        b->texts = core::AllgVar.TxtList;
        b->allgVar = core::AllgVar;
        b->allgVar.TxtList.clear();
        b->setup = core::Setup;
        b->parAlg = core::ParAlg;
        b->comVar1 = core::ComVar1;
        b->comVar2 = core::ComVar2;
        b->farbTab = core::FarbTab;
        std::memcpy(b->telZaehler, core::TelZaehler, sizeof b->telZaehler);
        b->ioRes = core::IoRes;
        b->seTeTab = core::SeTeTab;
        b->seLiTab = core::SeLiTab;
        return b;
    }();
    return *base;
}

// Puts the program texts back as they were after the load: the whole list when a target replaced
// it, else the two texts that deriving the channel parameters rewrites (the address ranges), the
// only texts the program changes in place after a load.
__attribute__((no_sanitize("coverage"))) inline void RestoreTexts() {
    const std::vector<std::string>& want = Base().texts;
    std::vector<std::string>& texts = core::AllgVar.TxtList;
    if (texts.size() != want.size()) {
        texts = want;
        return;
    }
    for (const std::size_t n : {kTxtCaRange, kTxtOaRange}) {
        if (texts[n] != want[n]) texts[n] = want[n];
    }
}

// The globals as at program start with the English texts loaded and the channel parameters
// derived; what the fakes recorded is dropped (it would grow from input to input). Copies the
// state taken once, so that no input pays for loading the texts or deriving the tables again.
__attribute__((no_sanitize("coverage"))) inline void Reset() {
    auto& s = Services();
    s.prompt.shown.clear();
    s.prompt.answers.clear();
    s.post.posted.clear();
    s.cursor.calls.clear();
    s.clock.sleeps.clear();
    s.clock.autoAdvance = 0;
    const Baseline& b = Base();
    // The texts stay in place while AllgVar is copied: copying 3000 strings per input would cost
    // more than most inputs' own work.
    std::vector<std::string> texts;
    texts.swap(core::AllgVar.TxtList);
    core::AllgVar = b.allgVar;
    core::AllgVar.TxtList.swap(texts);
    RestoreTexts();
    core::Setup = b.setup;
    core::ParAlg = b.parAlg;
    core::ComVar1 = b.comVar1;
    core::ComVar2 = b.comVar2;
    core::pComVar1 = &core::ComVar1;
    core::pComVar2 = &core::ComVar2;
    core::FarbTab = b.farbTab;
    for (auto& name : core::NameTab) {
        if (!name.empty()) name.clear();  // no type names before a type-name file is read
    }
    std::memcpy(core::TelZaehler, b.telZaehler, sizeof b.telZaehler);
    core::IoRes = b.ioRes;
    core::SeTeTab = b.seTeTab;
    core::SeLiTab = b.seLiTab;
    for (auto& z : core::SeTeFrameLines) z.clear();
}

// Installs the fakes, reads the texts and takes the baseline of the globals before the first
// input; setUp (optional) is the target's own set-up, made part of the baseline.
inline void Init(std::function<void()> setUp = {}) {
    Services();
    EnglishTexts();
    RemoveTempDirAtExit();
    BaseSetUp() = std::move(setUp);
    Base();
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

// Separators of one and of more octets, in the 8-bit code page and not (U+4E00), for the targets
// that read and write the send files and rows.
inline constexpr char32_t kSendSeparators[] = {U';', U',', U'\t', U'\u4E00', U'\u00A7', U'\u2022', U' ', U'$'};

// Sets the separator picked by the input's selector octet and, when its bit 3 is set, object
// addresses of three octets in one part.
inline void SelectSendFormat(std::uint8_t sel) {
    core::AllgVar.tz = kSendSeparators[sel % std::size(kSendSeparators)];
    if ((sel & 0x08) != 0) {
        core::ParAlg.oalg = 3;
        core::ParAlg.oastr.anz = 1;
        core::ParAlg.oastr.fd[0] = 24;
    }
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
    // Up to n octets as a view of the input (no copy).
    std::span<const std::uint8_t> View(std::size_t n) {
        n = std::min(n, n_);
        const std::span<const std::uint8_t> v(p_, n);
        p_ += n;
        n_ -= n;
        return v;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

using fakes::PoisonPastRecord;

}  // namespace z102::fuzz

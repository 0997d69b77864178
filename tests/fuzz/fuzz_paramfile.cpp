// Parameter file: an image loaded from memory (sections taken by their size fields, values
// checked), which also reads the frame files of the send telegrams it names.
//
// Input: a mode octet, then
//   even mode   the image itself (anything but 512000 octets is refused);
//   odd mode    changes to a sound image (one with a telegram of pseudo type 133 whose frame file
//               exists): each an offset (3 octets, little-endian, modulo 512000), a length
//               (1 + the octet mod 32) and that many octets put there. Small inputs then reach
//               the checks of every section; no input needs to be a whole image.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "log/ParamFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

std::string& SoundImage() {
    static std::string image;
    return image;
}

// Saves the set-up in force with the program's own writer; its bytes.
std::string Saved() {
    const std::string name = (fuzz::TempDir() / "seed.pa1").string();
    if (!log::ParSave(name)) return {};
    const auto b = core::ReadFileBytes(name);
    return b ? *b : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init([] {
        core::TelListenDefault();
        static const std::uint8_t kFrames[] = "104;1;5;258;7\r\n100;1;6;1;0;20\r\n";
        fuzz::TempFile("frames.txt", kFrames, sizeof kFrames - 1);
    });
    // The default set-up, and one with a telegram of pseudo type 133 whose frame file exists.
    fuzz::Reset();
    const std::string plain = Saved();
    core::SeTeTab.t[2].k.el.typ = 133;
    core::SeTeTab.t[2].datei.set("frames.txt");
    core::SeTeTab.t[5].k.ausl = 11;
    core::SeLiTab.l[0].el[0].aktiv = 1;
    SoundImage() = Saved();
    if (SoundImage().size() != static_cast<std::size_t>(log::kParFileSize)) {
        std::fprintf(stderr, "fuzz: cannot make a parameter file image\n");
        std::abort();
    }
    // The default set-up as changes to the sound image, and the sound image as it is.
    std::string changes(1, '\x01');
    for (std::size_t off = 0; off < plain.size(); ++off) {
        if (plain[off] == SoundImage()[off]) continue;
        std::size_t end = off;
        while (end < plain.size() && end - off < 32 && plain[end] != SoundImage()[end]) ++end;
        changes += static_cast<char>(off & 0xFF);
        changes += static_cast<char>((off >> 8) & 0xFF);
        changes += static_cast<char>(off >> 16);
        changes += static_cast<char>(end - off - 1);
        changes += plain.substr(off, end - off);
        off = end - 1;
    }
    fuzz::WriteSeed("default-as-changes", changes);
    fuzz::WriteSeed("frames-unchanged", std::string_view("\x01", 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.U8();
    if (mode % 2 == 0) {
        const std::string_view image = size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string_view();
        (void)log::ParLoadBytes(image, "in.pa1");
    } else {
        // Copied with memcpy: under the address sanitizer a string's copy goes byte by byte.
        static std::string image(SoundImage().size(), '\0');
        std::memcpy(image.data(), SoundImage().data(), image.size());
        while (!in.Empty()) {
            const std::uint32_t off = (in.U16() | static_cast<std::uint32_t>(in.U8()) << 16) % log::kParFileSize;
            const auto patch = in.View(1 + in.U8() % 32);
            const std::size_t n = std::min(patch.size(), image.size() - off);
            if (n > 0) std::memcpy(image.data() + off, patch.data(), n);
        }
        (void)log::ParLoadBytes(image, "in.pa1");
    }
    // What the program does with a loaded set-up before it sends (the load counted the lists).
    core::AlleStart();
    core::TelListenFrei();
    return 0;
}

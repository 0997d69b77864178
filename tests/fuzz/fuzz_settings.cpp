// Settings file: loaded from a file holding the input; when taken, the values that serve as
// indexes are read as the program reads them (recent files, display format, colour pairs).

#include <cstdint>
#include <cstring>
#include <string>

#include "core/DataDir.h"
#include "core/Records.h"
#include "interpret/Colours.h"
#include "interpret/TelegramOutput.h"
#include "interpret/TelegramOutputTypes.h"
#include "tests/fakes/FakeCanvas.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        // A valid settings image, and one with recent files and a display format set.
        core::T_Setup s = core::DefaultSetup();
        fuzz::WriteSeed("default.dat", reinterpret_cast<const std::uint8_t*>(&s), sizeof s);
        s.recentCount = 3;
        s.displayFormat = 6;
        for (int i = 0; i < 3; ++i) s.recent[i].set("/tmp/log" + std::to_string(i) + ".lg1");
        s.telFarb.fi[0] = {3, 7};
        fuzz::WriteSeed("recent.dat", reinterpret_cast<const std::uint8_t*>(&s), sizeof s);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string name = fuzz::TempFile("settings.dat", data, size);
    core::T_Setup buffer;
    if (!core::SetupLaden(name, buffer)) return 0;
    core::Setup = buffer;

    std::size_t sum = 0;
    for (int i = 0; i < core::SetupRecentCount(); ++i) sum += core::Setup.recent[i].str().size();
    sum += static_cast<std::size_t>(core::SetupDisplayFormat());
    (void)sum;

    // Colour pairs by channel, type and cause onto a canvas, and one record in the display format.
    fakes::FakeCanvas canvas;
    interpret::ScrSetCanvas(&canvas);
    for (const auto& fi : core::Setup.telFarb.fi) interpret::ScrColorPair(fi);
    for (int t = 0; t < 256; ++t) {
        interpret::T_TeleAusgabe ta;
        ta.te.stat = 40;
        ta.te.ek = static_cast<std::uint8_t>(1 + t % 4);
        ta.te.typ = static_cast<std::uint8_t>(t);
        ta.te.urs = static_cast<std::uint8_t>(255 - t);
        interpret::AusgabeFarbe(ta);
    }
    core::T_Telegramm te{};
    const std::uint8_t frame[] = {0x68, 0x0C, 0x0C, 0x68, 0x08, 0x01, 0x67, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x75, 0x16};
    std::memcpy(te.b, frame, sizeof frame);
    te.lg = sizeof frame;
    te.stat = 40;
    te.ta = core::kTaVariable;
    te.ek = 1;
    te.typ = 103;
    te.urs = 5;
    interpret::T_TeleAusgabe ta;
    interpret::TeleAusgabeStart(ta, te, 1);
    for (int n = 0; n < 1000 && !interpret::TeleAusgabeZeile(ta).empty(); ++n) {
    }
    interpret::ScrSetCanvas(nullptr);
    return 0;
}

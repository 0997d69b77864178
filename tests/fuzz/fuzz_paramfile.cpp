// Parameter file: loaded from a file holding the input (sections taken by their size fields,
// values checked), which also reads the frame files of the send telegrams it names.

#include <cstdint>
#include <string>

#include "core/SendRecords.h"
#include "core/Z2Dat.h"
#include "log/ParamFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    if (fuzz::SeedsWanted()) {
        // The default set-up, and one with a telegram of pseudo type 133 whose frame file exists.
        fuzz::Reset();
        core::TelListenDefault();
        const std::string name = (fuzz::TempDir() / "seed.pa1").string();
        if (log::ParSave(name)) {
            if (const auto b = core::ReadFileBytes(name)) fuzz::WriteSeed("default.pa1", *b);
        }
        core::SeTeTab.t[2].k.el.typ = 133;
        core::SeTeTab.t[2].datei.set("frames.txt");
        core::SeTeTab.t[5].k.ausl = 11;
        core::SeLiTab.l[0].el[0].aktiv = 1;
        if (log::ParSave(name)) {
            if (const auto b = core::ReadFileBytes(name)) fuzz::WriteSeed("frames.pa1", *b);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    core::TelListenDefault();
    static const std::uint8_t kFrames[] = "104;1;5;258;7\r\n100;1;6;1;0;20\r\n";
    fuzz::TempFile("frames.txt", kFrames, sizeof kFrames - 1);
    const std::string name = fuzz::TempFile("in.pa1", data, size);
    (void)log::ParLoad(name);
    // What the program does with a loaded set-up before it sends.
    core::AlleListenZaehlen();
    core::AlleStart();
    core::TelListenFrei();
    return 0;
}

// Frame file of a send telegram of pseudo type 133: the input is the file, read with one and with
// two common-address octets.

#include <cstdint>

#include "core/SendRecords.h"
#include "core/Z2Dat.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kK = 3;
    fuzz::Reset();
    core::TelListenDefault();
    fuzz::TempFile("frames.txt", data, size);
    for (const int calg : {1, 2}) {
        core::ParAlg.calg = calg;
        core::T_SeTe& t = core::SeTeTab.t[kK - 1];
        t.k.el.typ = 133;
        t.datei.set("frames.txt");
        core::TelDateiLaden(kK);
        std::size_t octets = 0;
        for (const auto& line : core::SeTeZeilen[kK - 1]) octets += line.size();
        (void)octets;
    }
    core::TelListenFrei();
    return 0;
}

// Frame file of a send telegram of pseudo type 133: the input is the file's bytes, taken as the
// frame list of a telegram with one and with two common-address octets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/SendRecords.h"
#include "core/Records.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {
constexpr int kK = 3;
constexpr std::size_t kMaxOctetsPerLine = 250;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init([] { core::TelListenDefault(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const int calg : {1, 2}) {
        core::ParAlg.calg = calg;
        core::T_SeTe& t = core::SeTeTab.t[kK - 1];
        t.k.el.typ = 133;
        t.datei.set("frames.txt");
        core::TelFileFromText(kK, bytes);
        const auto& lines = core::SeTeFrameLines[kK - 1];
        // A list holds no empty line and no line longer than a frame may be; no list clears the name.
        bool sound = lines.empty() ? t.datei.size() == 0 && t.k.anzahl == 1
                                   : t.k.anzahl == static_cast<std::int32_t>(lines.size());
        for (const auto& line : lines) sound = sound && !line.empty() && line.size() <= kMaxOctetsPerLine;
        if (!sound) {
            std::fprintf(stderr, "frame list of %zu lines, repeat count %d\n", lines.size(), t.k.anzahl);
            std::abort();
        }
    }
    core::TelListenFrei();
    return 0;
}

// Interpretation: a record built from the input through the line dispatcher in every display
// format until it gives no more lines. The octets behind the record's length are unreadable.
//
// Input: stat, kind, length (2 octets, little-endian), channel code, flags (link-address octets,
// signatures, time and link-layer lines, first object), display format (3 + the octet mod 5), type,
// structure, cause, control field, link address (2), common address (2), then the frame octets (at
// most 270). One format per input: the fuzzer reaches every format through that octet, at a fifth
// of the work per input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/Channel.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "interpret/TelegramOutputTypes.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {
// The dispatcher of a record of at most 270 octets ends far below this.
constexpr int kMaxLines = 2000;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reset();
    fuzz::Input in(data, size);
    core::T_Telegramm te{};
    te.stat = in.U8();
    te.ta = in.U8();
    te.lg = static_cast<std::int16_t>(in.U16());
    te.ek = in.U8();
    const std::uint8_t flags = in.U8();
    core::ParAlg.lalg = flags % 3;
    core::ParAlg.sign = (flags >> 2) & 1;
    core::Setup.showTime = (flags >> 3) & 1;
    core::Setup.showLinkLayer = (flags >> 4) & 1;
    const int obja = (flags >> 5) == 7 ? in.U8() : flags >> 5;
    const int fmt = 3 + in.U8() % 5;
    core::ComAlleInit();
    te.typ = in.U8();
    te.struk = in.U8();
    te.urs = in.U8();
    te.lc = in.U8();
    te.la = in.U16();
    te.ca = in.U16();
    te.nr = 1;
    te.dt = 45000.5;
    const auto octets = in.Take(sizeof te.b);
    std::copy(octets.begin(), octets.end(), te.b);

    {
        core::Setup.displayFormat = fmt;
        interpret::T_TeleAusgabe ta;
        ta.obja = obja;
        interpret::TeleAusgabeStart(ta, te, 1);
        const fuzz::PoisonPastRecord guard(ta.te);
        int n = 0;
        while (!interpret::TeleAusgabeZeile(ta).empty()) {
            if (++n > kMaxLines) {
                std::fprintf(stderr, "no end of the lines: format %d stat %d kind %d type %d length %d\n", fmt, te.stat,
                             te.ta, te.typ, te.lg);
                std::abort();
            }
        }
    }
    return 0;
}

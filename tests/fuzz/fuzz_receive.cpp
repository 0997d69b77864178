// Receive path: chunks as the serial port delivers them, with line errors, character time-outs and
// timer ticks, through framing, check and received-frame handling into the log, on a channel whose
// role, address length and receive parameters come from the input.
//
// Input: two set-up octets, then items. An item's first octet h:
//   FF          the character time-out passes and the next timer tick runs
//   FE t        t x 4 ms pass, then a timer tick
//   FD          the port is opened again (the receiver is reset)
//   otherwise   a chunk: length h & 3F (3E: the next octet + 62, at most 269), line error by h >> 6
//               (0 none, 1 parity, 2 break, 3 the next octet mod 6), then the chunk's octets.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/Channel.h"
#include "core/Records.h"
#include "link/EngineHooks.h"
#include "link/LinkCycle.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "link/RecordSink.h"
#include "log/BlockFile.h"
#include "log/LogSink.h"
#include "log/LogStore.h"
#include "log/ScrRing.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/log/MemFiles.h"

namespace {

using namespace z102;

testing::MemFiles& Files() {
    static testing::MemFiles files;
    return files;
}

constexpr std::size_t kMaxChunk = 269;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    log::InstallFiles(&Files());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& clock = fuzz::Services().clock;
    fuzz::Reset();
    Files().files.clear();
    fuzz::Input in(data, size);

    // Channel 1 as the receive tests set it up, varied by the first two octets.
    const std::uint8_t a = in.U8();
    const std::uint8_t b = in.U8();
    core::ParAlg.lalg = a % 3;
    auto& ch = core::ComVar1;
    ch.em.enr = 1;
    ch.se.snr = 2;
    ch.bp.BaudI = 8;
    core::ComBaud(ch);
    ch.bp.fkt = (a / 3) % 5;
    ch.wm.vorh = (a / 15) % 8 == 7 ? 1 : 0;
    ch.bp.vwe5 = b & 3;
    ch.bp.la.anz = (b >> 2) & 15;
    for (int i = 0; i < 15; ++i) ch.bp.la.a[i] = static_cast<std::uint16_t>(i + 1);
    if ((b & 0x40) != 0) ch.bp.tlg = 1 + in.U8();
    core::ComVar2.bp = ch.bp;
    core::ComVar2.em.enr = 3;
    core::ComVar2.se.snr = 4;
    std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
    log::ScrRingClear();
    log::LogAssign(log::LogVar, "/fuzz/rx.lg1");
    log::LogCreate(log::LogVar);
    link::SetRecordSink(&log::TheLogSink());
    core::ComAlleInit();
    link::ResetReceiver(ch);

    while (!in.Empty()) {
        const std::uint8_t h = in.U8();
        if (h == 0xFF) {
            clock.ms += ch.em.TOut + 1;
            link::PortTick(ch);
            continue;
        }
        if (h == 0xFE) {
            clock.ms += 4U * in.U8();
            link::PortTick(ch);
            continue;
        }
        if (h == 0xFD) {
            link::ResetReceiver(ch);
            continue;
        }
        std::size_t len = h & 0x3F;
        if (len == 0x3E) len = std::min<std::size_t>(kMaxChunk, 62U + in.U8());
        std::uint16_t err = 0;
        switch (h >> 6) {
            case 1: err = 1; break;
            case 2: err = 5; break;
            case 3: err = in.U8() % 6; break;
            default: break;
        }
        // A buffer of the chunk's own size: a read past it is found.
        const auto octets = in.Take(len);
        link::EmBytes(ch, std::span<const std::uint8_t>(octets), err);
    }
    // Whatever is still open ends with the time-out.
    clock.ms += ch.em.TOut + 1;
    link::PortTick(ch);

    log::LogAssign(log::LogVar, std::string());
    link::Hooks() = link::EngineHooks{};
    link::SetRecordSink(nullptr);
    return 0;
}

#pragma once
// Shared helpers of the transmit-side tests: channel 1 wired to a fake serial port and a fake
// one-shot timer, the port open, time moved by hand. A tick runs what the window runs between two
// ticks first: the expiries of the one-shot timer that fall before it, each at its time, with the
// link-cycle pass its WM_COMSCHRITT asks for.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Channel.h"
#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "core/SendRecords.h"
#include "core/Records.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LinkCycle.h"
#include "link/Scheduling.h"
#include "link/Transmit.h"
#include "platform/MainWindowPost.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {

class TxFixture : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        core::AllgVar.msjetick = 54;
        core::AllgVar.Tick = 100;
        Wire();
    }
    void TearDown() override {
        ch().pCp = nullptr;
        ch().pTimer = nullptr;
        LinkFixture::TearDown();
    }
    // After ComAlleInit: the port and timer of channel 1, the port open as the main window opens it.
    void Wire() {
        ch().pCp = &port;
        ch().pTimer = &timer;
        std::string error;
        port.Open(1, {}, error);
        ch().se.open = true;
    }
    // Parameters changed: initialise again and wire the port.
    void Reinit() {
        Init();
        Wire();
    }
    void SetRole(std::int32_t fkt) {
        ch().bp.fkt = fkt;
        Reinit();
    }
    // One tick of the timer loop for channel 1, 54 ms on. The window counts its tick up at the end
    // of a tick, so the timer expiries between two ticks see the count of the coming one.
    void Tick() {
        const std::uint64_t at = services.clock.ms + 54;
        ++core::AllgVar.Tick;
        RunWaitsUntil(at);
        services.clock.ms = std::max(services.clock.ms, at);
        link::LinkZyklus(ch());
    }
    // The transmit waits that end until the clock reaches `until`, as the window runs them: the
    // timer's expiry at its time, then the link-cycle pass that its WM_COMSCHRITT asks for.
    void RunWaitsUntil(std::uint64_t until) {
        for (int guard = 0; guard < 1000 && timer.Active() && !timer.lost && timer.dueMs <= until; ++guard) {
            services.clock.ms = std::max(services.clock.ms, timer.dueMs);
            const std::size_t before = services.post.posted.size();
            timer.Fire();
            for (std::size_t i = before; i < services.post.posted.size(); ++i) {
                const auto m = services.post.posted[i];
                if (m.message == platform::WM_COMSCHRITT) link::LinkZyklus(*reinterpret_cast<core::T_ComVar*>(m.wparam));
            }
        }
    }
    // One pass of the link cycle on a tick, and the end of the transmission it started by the
    // transmit step alone: the next item waits for the next pass.
    void Pass() {
        services.clock.ms += 54;
        ++core::AllgVar.Tick;
        link::LinkZyklus(ch());
        FinishTransmission();
    }
    // The transmission under way to its end by the transmit step alone (no link procedure runs),
    // each wait ended by the timer at its time; the lengths the timer was started with.
    std::vector<std::uint32_t> FinishTransmission() {
        std::vector<std::uint32_t> waits;
        for (int guard = 0; guard < 100 && timer.Active(); ++guard) {
            waits.push_back(timer.lastMs);
            services.clock.ms = std::max(services.clock.ms, timer.dueMs);
            timer.Fire();
            link::SendStep(ch());
        }
        return waits;
    }
    std::vector<std::string> Writes() {
        std::vector<std::string> out;
        for (std::string s = port.PopWriteHex(); !s.empty(); s = port.PopWriteHex()) out.push_back(s);
        return out;
    }
    // Logged records of one result code.
    std::vector<LoggedRecord> LoggedWith(std::uint8_t stat) {
        std::vector<LoggedRecord> out;
        for (const auto& r : Logged())
            if (r.stat == stat) out.push_back(r);
        return out;
    }
    int Posts(int message) const {
        int n = 0;
        for (const auto& m : services.post.posted)
            if (m.message == message) ++n;
        return n;
    }

    fakes::FakeSerialPort port{&services.clock};
    // On the test's clock: it knows when its expiry is due.
    fakes::FakeOneShotTimer timer{services.clock};
};

}  // namespace z102::testing

#pragma once
// Shared helpers of the transmit-side tests: channel 1 wired to a fake serial port and a fake
// one-shot timer, the port open, time moved by hand.

#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "core/SendRecords.h"
#include "core/Z2Dat.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LinkCycle.h"
#include "link/Scheduling.h"
#include "link/Transmit.h"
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
    // One tick of the timer loop for channel 1.
    void Tick() {
        services.clock.ms += 54;
        ++core::AllgVar.Tick;
        link::LinkZyklus(ch());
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
    fakes::FakeOneShotTimer timer;
};

}  // namespace z102::testing

// Bytes that the ports have read but the window has not yet taken in: the other channel's bytes
// read before a unit's last octet are taken in and logged before that unit, whichever port the
// window gets to first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

class TakeInRead : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        Init();
        Wire(core::ComVar1, port1);
        Wire(core::ComVar2, port2);
    }
    void TearDown() override {
        for (auto* c : {&core::ComVar1, &core::ComVar2}) {
            c->pCp = nullptr;
            c->se.open = false;
        }
        LinkFixture::TearDown();
    }
    // The port open as the main window opens it, its chunks handed to the receiver with the time
    // they were read; it holds what it reads until the window gets to it.
    static void Wire(core::T_ComVar& c, fakes::FakeSerialPort& p) {
        c.pCp = &p;
        p.onData = [&c, &p](std::span<const std::uint8_t> bytes, std::uint16_t err) { link::EmBytes(c, bytes, err, p.ArrivalMs()); };
        std::string error;
        p.Open(1, {}, error);
        p.holdInput = true;
        link::ResetReceiver(c);
        c.se.open = true;
    }
    std::vector<std::string> Records() {
        std::vector<std::string> out;
        for (const auto& r : Logged()) out.push_back(std::to_string(r.ek) + "|" + r.Short());
        return out;
    }

    fakes::FakeSerialPort port1{&services.clock};
    fakes::FakeSerialPort port2{&services.clock};
};

// Channel 1 read its frame 2 ms before channel 2 read its own. Whichever port the window gets to
// first, channel 1's frame is logged first; bytes read after a unit's last octet wait for the
// window.
TEST_F(TakeInRead, FrameReadEarlierOnTheOtherChannelIsLoggedFirst) {
    for (const bool secondFirst : {true, false}) {
        SCOPED_TRACE(secondFirst ? "channel 2 taken in first" : "channel 1 taken in first");
        const std::size_t before = Logged().size();
        services.clock.ms += 1000;
        port1.Receive(FromHex("10 49 01 4A 16"));
        services.clock.ms += 2;
        port2.Receive(FromHex("10 0B 01 0C 16"));
        services.clock.ms += 30;  // the window was busy
        if (secondFirst) {
            port2.HandOnHeld();
        } else {
            port1.HandOnHeld();
            EXPECT_EQ(port2.HeldReads(), 1U) << "read after channel 1's frame";
        }
        port1.HandOnHeld();
        port2.HandOnHeld();
        const auto all = Records();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::string>{"1|40|10 49 01 4A 16", "3|40|10 0B 01 0C 16"}));
    }
}

}  // namespace
}  // namespace z102::testing

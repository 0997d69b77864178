// The transmit sequencer: send delay, RTS lead, transmission time, reply deadline, RTS hold, in
// every RTS mode; waits by timer and by tick deadline; stale timers; failed writes; what reply a
// frame sent awaits.

#include <gtest/gtest.h>

#include "link/EngineHooks.h"
#include "link/LogRecords.h"
#include "platform/MainWindowPost.h"
#include "tests/link/TxTestSupport.h"

namespace z102::testing {
namespace {

using fakes::FakeSerialPort;
using link::SendStat;

class TransmitTest : public TxFixture {};

TEST_F(TransmitTest, TransmissionTimeAndPauseFollowBaudRate) {
    struct Case {
        int octets;
        int baud;
        int ms;
    };
    // Round((n * 11000 + 6000) / baud) + 2, halves to even.
    const Case cases[] = {{5, 9600, 8}, {1, 9600, 4}, {6, 9600, 10}, {5, 1200, 53}, {261, 9600, 302}, {0, 9600, 3},
                          // 61000 / 4000 = 15.25 -> 15; 17000 / 4000 = 4.25 -> 4; (2*11000+6000)/8000 = 3.5 -> 4
                          {5, 4000, 17}, {1, 4000, 6}, {2, 8000, 6}};
    for (const auto& c : cases) EXPECT_EQ(link::TransmissionTimeMs(c.octets, c.baud), c.ms) << c.octets << "@" << c.baud;
    EXPECT_EQ(ch().se.pzt, 5);  // Trunc(44000 / 9600) + 1
    EXPECT_EQ(ch().em.TOut, 373U);
    ch().bp.BaudI = 5;  // 1200 baud
    core::ComBaud(ch());
    Reinit();
    EXPECT_EQ(ch().bp.baud, 1200);
    EXPECT_EQ(ch().em.TOut, 887U);
    EXPECT_EQ(ch().se.pzt, 37);
}

// One request status of link on a polling master, sverz 0, tv 10, tn 10 ms, in each RTS mode.
struct RtsCase {
    std::uint8_t rts;
    bool switches;          // RTS changes around the frame (modes 2 and 3)
    bool onWhileSending;    // level while sending
    bool dtr;               // DTR level with every change
};

class RtsModeTest : public TxFixture, public ::testing::WithParamInterface<RtsCase> {};

TEST_P(RtsModeTest, SequenceKeepsLeadTransmissionAndHoldTimes) {
    const RtsCase c = GetParam();
    ch().bp.rts = c.rts;
    ch().bp.tv = 10;
    ch().bp.tn = 10;
    SetRole(link::kFktPollingMaster);
    const std::uint64_t t0 = services.clock.ms;
    port.lineHistory.clear();

    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);

    // No wait holds the caller: each short wait goes on from the one-shot timer after exactly its
    // length, and its tick deadline (three ticks) only stands in for a lost timer.
    EXPECT_NE(ch().se.Stat, SendStat::Idle);
    EXPECT_EQ(ch().se.u1, core::AllgVar.Tick + 3);
    EXPECT_EQ(port.writes.size(), c.switches ? 0U : 1U);
    EXPECT_EQ(FinishTransmission(), c.switches ? (std::vector<std::uint32_t>{10, 8, 10}) : (std::vector<std::uint32_t>{8}));
    EXPECT_TRUE(services.clock.sleeps.empty()) << "nothing sleeps";
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
    ASSERT_EQ(port.writes.size(), 1U);
    EXPECT_EQ(port.PopWriteHex(), "10 49 01 4A 16");
    std::vector<std::string> events;
    for (const auto& r : LoggedWith(core::kStatRts)) events.push_back(std::to_string(r.la));
    if (c.switches) {
        EXPECT_EQ(port.writes[0].ms, t0 + 10) << "RTS lead time before the frame";
        ASSERT_EQ(port.lineHistory.size(), 4U);
        const auto& on = port.lineHistory[0];
        EXPECT_EQ(on.line, FakeSerialPort::Line::Rts);
        EXPECT_EQ(on.on, c.onWhileSending);
        EXPECT_EQ(on.ms, t0);
        EXPECT_EQ(port.lineHistory[1].line, FakeSerialPort::Line::Dtr);
        EXPECT_EQ(port.lineHistory[1].on, c.dtr);
        const auto& off = port.lineHistory[2];
        EXPECT_EQ(off.line, FakeSerialPort::Line::Rts);
        EXPECT_EQ(off.on, !c.onWhileSending);
        // lead 10 + transmission 8 + hold 10
        EXPECT_EQ(off.ms, t0 + 28);
        EXPECT_EQ(port.lineHistory[3].on, c.dtr);
        EXPECT_EQ(events, (std::vector<std::string>{c.onWhileSending ? "1" : "0", c.onWhileSending ? "0" : "1"}));
    } else {
        EXPECT_EQ(port.writes[0].ms, t0);
        EXPECT_TRUE(port.lineHistory.empty()) << "modes 0 and 1 never switch RTS while sending";
        EXPECT_TRUE(events.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RtsModeTest,
                         ::testing::Values(RtsCase{0, false, true, true}, RtsCase{1, false, false, true},
                                           RtsCase{2, true, true, true}, RtsCase{3, true, false, true},
                                           RtsCase{6, true, true, false}, RtsCase{7, true, false, false}),
                         [](const ::testing::TestParamInfo<RtsCase>& i) { return "Mode" + std::to_string(i.param.rts); });

TEST_F(TransmitTest, RtsAtRestFollowsMode) {
    const struct {
        std::uint8_t rts;
        bool rtsOn;
        bool dtrOn;
        bool event;
    } cases[] = {{0, true, true, false}, {1, false, true, false}, {2, false, true, true},
                 {3, true, true, true},  {4, true, false, false}, {5, false, false, false}};
    for (const auto& c : cases) {
        ch().bp.rts = c.rts;
        port.lineHistory.clear();
        link::RtsRuhe(ch());
        ASSERT_EQ(port.lineHistory.size(), 2U);
        EXPECT_EQ(port.Rts(), c.rtsOn) << int(c.rts);
        EXPECT_EQ(port.Dtr(), c.dtrOn) << int(c.rts);
    }
    // Modes 2 and 3 log each change as event 50 (one each above).
    EXPECT_EQ(LoggedWith(core::kStatRts).size(), 2U);
}

TEST_F(TransmitTest, RtsMode2WithLongLeadContinuesOnTimer) {
    ch().bp.rts = 2;
    ch().bp.tv = 100;
    ch().bp.tn = 5;
    SetRole(link::kFktPollingMaster);
    port.lineHistory.clear();
    const std::uint64_t t0 = services.clock.ms;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    EXPECT_EQ(ch().se.Stat, SendStat::RtsLead);
    EXPECT_TRUE(port.Rts());
    EXPECT_EQ(timer.lastMs, 100U);
    EXPECT_TRUE(port.writes.empty());

    services.clock.ms += 100;
    timer.Fire();
    ASSERT_EQ(Posts(platform::WM_COMSCHRITT), 1);
    EXPECT_EQ(services.post.posted.back().wparam, reinterpret_cast<std::intptr_t>(&ch()));
    link::SendStep(ch());
    ASSERT_EQ(port.writes.size(), 1U);
    EXPECT_EQ(port.writes[0].ms, t0 + 100);
    EXPECT_EQ(FinishTransmission(), (std::vector<std::uint32_t>{8, 5}));
    EXPECT_FALSE(port.Rts());
    EXPECT_EQ(port.lineHistory[2].ms, t0 + 100 + 8 + 5);
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
}

TEST_F(TransmitTest, SendDelayEndsByTimer) {
    ch().bp.sverz = 200;
    Reinit();
    const std::uint32_t tick0 = core::AllgVar.Tick;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);

    EXPECT_EQ(ch().se.Stat, SendStat::SendDelay);
    EXPECT_EQ(timer.lastMs, 200U);
    EXPECT_EQ(timer.starts, 1);
    EXPECT_EQ(ch().se.u1, tick0 + 1 + core::SekTicks(0.22F));
    EXPECT_NE(ch().se.hTime, 0U);
    EXPECT_TRUE(port.writes.empty());

    // Ticks before the timer: nothing happens, and asking again does not start the wait again.
    Tick();
    link::SendStep(ch());
    EXPECT_EQ(timer.starts, 1);
    EXPECT_TRUE(port.writes.empty());

    services.clock.ms += 146;
    timer.Fire();
    EXPECT_EQ(ch().se.u1, core::AllgVar.Tick);
    EXPECT_EQ(ch().se.hTime, 0U);
    EXPECT_EQ(Posts(platform::WM_COMSCHRITT), 1);
    link::LinkZyklus(ch());
    EXPECT_EQ(Writes(), (std::vector<std::string>{"10 49 01 4A 16"}));
    EXPECT_EQ(FinishTransmission(), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
    // Running the cycle again sends nothing more.
    link::LinkZyklus(ch());
    Tick();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(TransmitTest, SendDelayEndsByTickDeadlineWhenTimerNeverFires) {
    ch().bp.sverz = 200;
    Reinit();
    timer.lost = true;
    const std::uint32_t tick0 = core::AllgVar.Tick;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    const std::uint32_t deadline = tick0 + 1 + core::SekTicks(0.22F);
    ASSERT_EQ(ch().se.u1, deadline);
    const std::uint32_t delayWait = ch().se.hTime;
    while (core::AllgVar.Tick + 1 < deadline) {
        Tick();
        EXPECT_TRUE(port.writes.empty()) << "tick " << core::AllgVar.Tick;
    }
    Tick();
    EXPECT_EQ(core::AllgVar.Tick, deadline);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"10 49 01 4A 16"}));
    // The ended wait's timer now times the transmission under a new id, so the late expiry of the
    // ended wait cannot act.
    EXPECT_NE(ch().se.hTime, delayWait);
    link::MmTimerProc(ch(), delayWait);
    EXPECT_EQ(Posts(platform::WM_COMSCHRITT), 0);
    EXPECT_EQ(ch().se.Stat, SendStat::Transmitting);
    // The short waits that follow end by their tick deadlines as well.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
    EXPECT_EQ(Posts(platform::WM_COMSCHRITT), 0);
}

TEST_F(TransmitTest, WithoutTimerLongWaitEndsOnItsDeadline) {
    ch().bp.sverz = 200;
    Reinit();
    ch().pTimer = nullptr;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    const std::uint32_t deadline = ch().se.u1;
    while (core::AllgVar.Tick < deadline) Tick();
    EXPECT_EQ(Writes(), (std::vector<std::string>{"10 49 01 4A 16"}));
}

TEST_F(TransmitTest, StaleTimerExpiryLeavesCurrentWaitAlone) {
    ch().bp.sverz = 200;
    Reinit();
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    const std::uint32_t oldId = ch().se.hTime;
    // The wait ends on its deadline and a new transmission starts its own wait.
    timer.lost = true;
    while (core::AllgVar.Tick < ch().se.u1) Tick();
    ASSERT_EQ(port.writes.size(), 1U);
    FinishTransmission();
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    const std::uint32_t newId = ch().se.hTime;
    const std::uint32_t u1 = ch().se.u1;
    ASSERT_NE(newId, 0U);
    ASSERT_NE(newId, oldId);

    link::MmTimerProc(ch(), oldId);
    EXPECT_EQ(ch().se.hTime, newId);
    EXPECT_EQ(ch().se.u1, u1);
    EXPECT_EQ(Posts(platform::WM_COMSCHRITT), 0);
    EXPECT_EQ(ch().se.Stat, SendStat::SendDelay);

    link::MmTimerProc(ch(), newId);
    EXPECT_EQ(Posts(platform::WM_COMSCHRITT), 1);
}

TEST_F(TransmitTest, ClosingThePortStopsAWaitingTransmission) {
    ch().bp.sverz = 200;
    Reinit();
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    ASSERT_TRUE(timer.Active());
    port.Close();
    link::StopSending(ch());
    EXPECT_FALSE(timer.Active());
    EXPECT_EQ(ch().se.hTime, 0U);
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
    for (int i = 0; i < 20; ++i) Tick();
    link::SendStep(ch());
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(LoggedWith(core::kStatGood).empty());
}

TEST_F(TransmitTest, RefusedWriteClosesPortAndIsNotLoggedAsSent) {
    SetRole(link::kFktPollingMaster);
    int reported = 0;
    link::Hooks().portFailed = [&](core::T_ComVar& c) {
        EXPECT_EQ(&c, &ch());
        ++reported;
    };
    port.refuseWrites = true;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(ch().se.open);
    EXPECT_FALSE(ch().se.wquit);
    EXPECT_EQ(ch().se.Stat, SendStat::Idle);
    for (const auto& r : Logged()) EXPECT_NE(r.ta, core::kTaFixed) << r.Short();
    // Nothing more reaches the closed port.
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    Tick();
    EXPECT_EQ(reported, 1);
}

TEST_F(TransmitTest, RefusedWriteWithoutHookLeavesACloseRecord) {
    port.refuseWrites = true;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    EXPECT_EQ(LoggedWith(core::kStatPortClosed).size(), 1U);
    EXPECT_FALSE(ch().se.open);
}

TEST_F(TransmitTest, ReplyDeadlineStartsAtTheEndOfTheTransmission) {
    ch().bp.sverz = 200;
    SetRole(link::kFktPollingMaster);
    ch().se.u2 = 7;
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    EXPECT_EQ(ch().se.u2, 7U) << "not before the frame is on the line";
    timer.Fire();
    link::SendStep(ch());
    EXPECT_TRUE(ch().se.wquit);
    EXPECT_EQ(ch().se.u2, 7U) << "not while the frame is on the line";
    FinishTransmission();
    EXPECT_EQ(ch().se.u2, core::AllgVar.Tick + core::SekTicks(0.4F));
}

TEST_F(TransmitTest, LinkCycleRefusesAPassWhileOneRuns) {
    ch().bp.sverz = 200;
    Reinit();
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    ch().se.akt = 1;  // a pass is running
    Tick();
    EXPECT_EQ(ch().se.akt, 1) << "refused, left to the running pass";
    EXPECT_TRUE(port.writes.empty());
    // Once se.u1 has passed, a pass goes on even with the flag left set.
    timer.Fire();
    link::LinkZyklus(ch());
    EXPECT_EQ(port.writes.size(), 1U);
    EXPECT_EQ(ch().se.akt, 0);
}

// What reply the frame just sent awaits, by role and frame.
struct AwaitCase {
    const char* name;
    std::int32_t fkt;
    int kurz;             // fixed frame kind, or -1 for a telegram of type typ
    std::uint8_t typ;
    std::int32_t steuer;
    bool wquit;
};

class AwaitTest : public TxFixture, public ::testing::WithParamInterface<AwaitCase> {};

TEST_P(AwaitTest, OnlyFramesThatExpectAReplyArmTheWait) {
    const AwaitCase c = GetParam();
    ch().bp.vwe5 = 0;
    SetRole(c.fkt);
    ch().se.wquit = false;
    ch().se.empfq = 0x0B;
    ch().se.tew.lg = 0;
    if (c.kurz >= 0) {
        link::KurzTelBilden(ch(), c.kurz);
    } else {
        auto& t = core::SeTeTab.t[0];
        t.k.el.typ = c.typ;
        t.k.steuer = c.steuer;
        t.k.kanal = 2;
        const std::uint8_t raw[] = {0x10, 0x49, 0x01, 0x4A, 0x16};
        std::memcpy(t.roh, raw, sizeof raw);
        t.rohanz = c.typ == 129 ? 2 : 5;
        if (c.typ == 129) t.roh[0] = 0x53, t.roh[1] = 0x01;
        ASSERT_TRUE(link::TelBildenSe(ch(), t));
        const bool expected = link::ReplyExpected(ch());
        link::SendStep(ch());
        EXPECT_EQ(expected, c.wquit) << "predicate before sending";
    }
    ASSERT_EQ(port.writes.size(), 1U);
    EXPECT_EQ(ch().se.wquit, c.wquit);
    const auto& tew = ch().se.tew;
    if (c.wquit) {
        EXPECT_EQ(ch().se.empfq, 0xFF);
        EXPECT_EQ(FakeSerialPort::Hex(std::span<const std::uint8_t>(tew.b, static_cast<std::size_t>(tew.lg))),
                  port.LastWriteHex());
    } else {
        EXPECT_EQ(ch().se.empfq, 0x0B);
        EXPECT_EQ(tew.lg, 0) << "no kept copy: nothing to repeat";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, AwaitTest,
    ::testing::Values(AwaitCase{"RequestStatus", link::kFktPollingMaster, link::kFixedRequestLinkStatus, 0, 0, true},
                      AwaitCase{"ClassPoll", link::kFktPollingMaster, link::kFixedRequestClassData, 0, 0, true},
                      AwaitCase{"Reset", link::kFktPollingMaster, link::kFixedResetRemoteLink, 0, 0, true},
                      AwaitCase{"SendConfirm", link::kFktPollingMaster, -1, 100, 0, true},
                      AwaitCase{"SendNoReply", link::kFktPollingMaster, -1, 100, 1, false},
                      AwaitCase{"RawFrame131", link::kFktPollingMaster, -1, 131, 0, false},
                      AwaitCase{"RawFixed129", link::kFktPollingMaster, -1, 129, 0, false}),
    [](const ::testing::TestParamInfo<AwaitCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing

namespace z102::testing {
namespace {

// A secondary station's user data with ACD: ACD announces exactly the class 1 data left after
// this frame, unless the link test forces ACD. Each row builds telegram 1 with class 1 data
// pending, so the frame as built carries ACD (control 28h), and sends it.
struct AcdCase {
    const char* name;
    bool class1ItemDue;     // another class 1 item is due on the channel
    bool linkTestAcd;       // the link test forces ACD in responses
    std::uint8_t wire;      // control field of the frame that goes out
    bool checkClass1;       // whether the row checks se.class1 after the send
    bool class1After;
};

void PrintTo(const AcdCase& c, std::ostream* os) { *os << c.name; }

class AcdCorrectionTest : public TxFixture, public ::testing::WithParamInterface<AcdCase> {
protected:
    void SetUp() override {
        TxFixture::SetUp();
        SetRole(link::kFktSecondary);
        auto& t = core::SeTeTab.t[0];
        t.k.el = {3, 0, 1, 70, 4, 0};
        t.k.steuer = 2;
        t.k.kanal = 2;
        t.k.la = 1;
    }
    // The frame with another control field and its checksum computed from scratch.
    static std::string WithControl(const Bytes& frame, std::uint8_t c) {
        Bytes data(frame.begin() + 4, frame.end() - 2);
        data[0] = c;
        return ToHex(Variable(data));
    }
};

TEST_P(AcdCorrectionTest, AcdAnnouncesTheClass1DataLeft) {
    const AcdCase& c = GetParam();
    if (c.class1ItemDue) {
        auto& other = core::SeTeTab.t[1];
        other.k.el.typ = 100;  // a type a frame can be built of: type 0 is never sent
        other.k.kanal = 2;
        other.k.zustand = core::kZustDue;
        other.k.antyp = 129 + 100;
    }
    ch().se.lt[link::kLtSetAcd] = c.linkTestAcd;
    ch().se.class1 = true;
    ASSERT_TRUE(link::TelBildenSe(ch(), core::SeTeTab.t[0]));
    const Bytes built(ch().se.te.b, ch().se.te.b + ch().se.te.lg);
    ASSERT_GE(built.size(), 6U);
    ASSERT_EQ(built[4], 0x28) << "the frame as built carries ACD";
    link::SendStep(ch());
    EXPECT_EQ(port.PopWriteHex(), WithControl(built, c.wire));
    if (c.checkClass1) {
        EXPECT_EQ(ch().se.class1, c.class1After);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Secondary, AcdCorrectionTest,
    ::testing::Values(AcdCase{"ClearedWhenNoClass1DataIsLeft", false, false, 0x08, true, false},
                      AcdCase{"KeptWhileClass1DataIsDue", true, false, 0x28, true, true},
                      AcdCase{"ForcedByTheLinkTestStays", false, true, 0x28, false, false}),
    [](const ::testing::TestParamInfo<AcdCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing

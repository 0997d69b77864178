// Modem control on one channel: the search of the collected modem text (connect string, incoming
// call), one collected text per channel, modem commands in a record of their own, the connection
// timers counted in ticks, and the hang-up and DTR states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TimeBase.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LinkCycle.h"
#include "link/Master.h"
#include "link/Modem.h"
#include "link/Transmit.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Modem : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        SetText(2011, "RING");
        SetText(2012, "ATA");
        core::AllgVar.msjetick = 54;
        for (auto* c : {&ch(), &core::ComVar2}) {
            c->wm.vorh = 1;
            c->wm.connect.setBytes("CONNECT");
            c->wm.brk.setBytes("ATH0");
            c->wm.link = 3;
            c->wm.dauer = 100;
        }
        Init();
        link::ResetReceiver(core::ComVar2);
        Open(ch(), port1_, timer1_);
        Open(core::ComVar2, port2_, timer2_);
    }
    void TearDown() override {
        for (auto* c : {&ch(), &core::ComVar2}) {
            c->pCp = nullptr;
            c->pTimer = nullptr;
        }
        LinkFixture::TearDown();
    }
    static void Open(core::T_ComVar& c, fakes::FakeSerialPort& port, fakes::FakeOneShotTimer& timer) {
        c.pCp = &port;
        c.pTimer = &timer;
        std::string error;
        port.Open(1, platform::PortSettings{}, error);
        c.se.open = true;
    }
    void FeedTo(core::T_ComVar& c, const std::string& text) { link::EmBytes(c, Ascii(text), 0); }
    std::vector<std::string> Written(fakes::FakeSerialPort& p) {
        std::vector<std::string> out;
        for (const auto& w : p.writes) out.push_back(std::string(w.bytes.begin(), w.bytes.end()));
        return out;
    }

    fakes::FakeSerialPort port1_;
    fakes::FakeSerialPort port2_;
    fakes::FakeOneShotTimer timer1_;
    fakes::FakeOneShotTimer timer2_;
};

// What a received modem line does, by the connect setting and the texts of an incoming call.
TEST_F(Modem, ConnectStringAndIncomingCallAreFoundOnlyWhereTheyCanBe) {
    const struct {
        const char* name;
        const char* connect;
        const char* ring;  // program text 2011
        int ata;
        const char* line;
        link::Lks state;
        std::vector<std::string> written;
    } cases[] = {
        {"connect", "CONNECT", "RING", 0, "CONNECT 9600\r\n", link::Lks::ModemConnected, {}},
        {"line upper-cased", "CONNECT", "RING", 0, "connect 9600\r\n", link::Lks::ModemConnected, {}},
        {"lower-case setting never matches", "connect", "RING", 0, "connect 9600\r\n", link::Lks::ModemWaiting, {}},
        {"empty connect never matches", "", "RING", 0, "OK\r\n", link::Lks::ModemWaiting, {}},
        {"call answered with ata", "CONNECT", "RING", 1, "RING\r\n", link::Lks::ModemWaiting, {"ATA\r\n"}},
        {"call not answered without ata", "CONNECT", "RING", 0, "RING\r\n", link::Lks::ModemWaiting, {}},
        {"empty call text never matches", "CONNECT", "", 1, "OK\r\n", link::Lks::ModemWaiting, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ch().wm.connect.setBytes(c.connect);
        ch().wm.ata = static_cast<std::uint8_t>(c.ata);
        SetText(2011, c.ring);
        core::SetLks(ch(), link::Lks::ModemWaiting);
        ch().sModem.clear();
        port1_.writes.clear();
        link::ResetReceiver(ch());
        FeedTo(ch(), c.line);
        EXPECT_EQ(ch().se.lks, c.state);
        EXPECT_EQ(Written(port1_), c.written);
    }
}

TEST_F(Modem, ModemLineIsLoggedAsTextAndCommandAsSent) {
    ch().wm.ata = 1;
    FeedTo(ch(), "RING\r\n");
    const auto r = Logged();
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].Short(), "51|52 49 4E 47 0D 0A");
    EXPECT_EQ(+r[0].ta, 1);
    EXPECT_EQ(+r[0].ek, 1);
    EXPECT_EQ(r[1].Short(), "51|41 54 41 0D 0A");
    EXPECT_EQ(+r[1].ta, 1);
    EXPECT_EQ(+r[1].ek, 2);
}

// A line cut at its length limit keeps the tail that may begin the connect string; the next line
// of the same channel completes it, a line of the other channel never does.
TEST_F(Modem, CollectedTextIsPerChannel) {
    const std::uint32_t tout = ch().em.TOut;
    // 16 octets: the first modem line ends at its limit, "CONN" at its end.
    FeedTo(ch(), "ATZ OK ATDT CONN");
    EXPECT_EQ(ch().sModem, "T CONN");
    EXPECT_TRUE(core::ComVar2.sModem.empty());
    // Three quarters of the character time-out later (the window in which text is joined), the
    // rest arrives on channel 2: it is not joined to channel 1's text.
    services.clock.ms += tout * 3 / 4;
    FeedTo(core::ComVar2, "ECT 9600\r\n");
    EXPECT_EQ(core::ComVar2.se.lks, link::Lks::ModemWaiting);
    // The same on channel 1 completes the connect string.
    FeedTo(ch(), "ECT 9600\r\n");
    EXPECT_EQ(ch().se.lks, link::Lks::ModemConnected);
    EXPECT_TRUE(ch().sModem.empty());
}

TEST_F(Modem, CommandWhileOfflineIsRefusedWithMessage870) {
    core::Setup.startOnline = 0;
    SetText(870, "offline");
    link::ModemBefehl(ch(), "ATH0");
    EXPECT_TRUE(port1_.writes.empty());
    EXPECT_TRUE(Logged().empty());
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "offline");
}

// A modem command while a frame waits for its send delay: the command goes out at once and the
// frame, untouched, goes out when the delay ends.
TEST_F(Modem, CommandLeavesAFrameInItsSendDelayAlone) {
    ch().bp.sverz = 200;
    ch().bp.fkt = link::kFktPollingMaster;
    Init();
    Open(ch(), port1_, timer1_);
    core::SetLks(ch(), link::Lks::Idle);
    link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
    ASSERT_EQ(ch().se.Stat, link::SendStat::SendDelay);
    const std::string waiting = ToHex(ch().se.te.b, static_cast<std::size_t>(ch().se.te.lg));
    link::ModemBefehl(ch(), "AT");
    EXPECT_EQ(ToHex(ch().se.te.b, static_cast<std::size_t>(ch().se.te.lg)), waiting);
    ASSERT_TRUE(timer1_.Active());
    timer1_.Fire();
    link::LinkZyklus(ch());
    ASSERT_EQ(port1_.writes.size(), 2U);
    EXPECT_EQ(port1_.PopWriteHex(), "41 54 0D 0A");
    EXPECT_EQ(port1_.PopWriteHex(), "10 49 01 4A 16");
    EXPECT_EQ(waiting, "10 49 01 4A 16");
}

// The connection timers count ticks: extra passes of the cycle within one tick (a frame received,
// a timer expiry) do not shorten a connection.
TEST_F(Modem, ConnectionTimersCountTicksNotPasses) {
    auto& se = ch().se;
    SetText(2007, "link time-out");
    core::SetLks(ch(), link::Lks::None);
    ch().modemTick = core::AllgVar.Tick;
    se.ulink = 5;
    se.udauer = 100;
    for (int i = 0; i < 20; ++i) link::ModemZeiten(ch());
    EXPECT_EQ(se.ulink, 5U);
    ++core::AllgVar.Tick;
    link::ModemZeiten(ch());
    link::ModemZeiten(ch());
    EXPECT_EQ(se.ulink, 4U);
    EXPECT_EQ(se.udauer, 99U);
    core::AllgVar.Tick += 4;
    link::ModemZeiten(ch());
    EXPECT_EQ(se.ulink, 0U);
    EXPECT_EQ(ch().se.lks, link::Lks::ModemHangUp);
    EXPECT_EQ(se.ubreak, 0U);
    const auto r = Logged();
    ASSERT_EQ(r.size(), 1U);
    EXPECT_EQ(+r[0].stat, 52);
    EXPECT_EQ(+r[0].ek, 0);
}

// Hang-up: the command at pass 21, waiting again at pass 42. DTR toggled: set back at pass 21.
TEST_F(Modem, HangUpAndDtrStatesEndByTheirPasses) {
    auto& se = ch().se;
    link::SetLinkState(ch(), link::Lks::ModemHangUp);
    se.ubreak = 0;
    se.ulink = 7;
    for (int i = 1; i <= 42; ++i) {
        link::ModemAblauf(ch());
        EXPECT_EQ(port1_.writes.size(), i >= 21 ? 1U : 0U) << i;
        EXPECT_EQ(ch().se.lks, i >= 42 ? link::Lks::ModemWaiting : link::Lks::ModemHangUp) << i;
    }
    EXPECT_EQ(se.ulink, 0U);
    EXPECT_EQ(port1_.LastWriteHex(), "41 54 48 30 0D 0A");

    port1_.SetDtr(false);  // the dial window toggled DTR
    link::SetLinkState(ch(), link::Lks::ModemDtrToggled);
    se.ubreak = 0;
    for (int i = 1; i <= 21; ++i) link::ModemAblauf(ch());
    EXPECT_TRUE(port1_.Dtr());
    EXPECT_EQ(ch().se.lks, link::Lks::ModemWaiting);
    EXPECT_EQ(+Logged().back().ek, 2);  // "DTR restored" belongs to channel code 2
}

// Waiting for a connection: a reminder at once, then every 60 s; connected: 1 s later the link
// procedure starts with both timers running.
TEST_F(Modem, WaitingRemindsEveryMinuteAndConnectionStartsTheLinkProcedure) {
    auto& se = ch().se;
    link::ModemAblauf(ch());
    EXPECT_EQ(Logged().size(), 1U);
    core::AllgVar.Tick += core::SekTicks(60) - 1;
    link::ModemAblauf(ch());
    EXPECT_EQ(Logged().size(), 1U);
    ++core::AllgVar.Tick;
    link::ModemAblauf(ch());
    EXPECT_EQ(Logged().size(), 2U);

    FeedTo(ch(), "CONNECT\r\n");
    ASSERT_EQ(ch().se.lks, link::Lks::ModemConnected);
    core::AllgVar.Tick += core::SekTicks(1);
    link::ModemAblauf(ch());
    EXPECT_EQ(ch().se.lks, link::Lks::None);
    EXPECT_EQ(se.ulink, core::SekTicks(3));
    EXPECT_EQ(se.udauer, core::SekTicks(100));
}

}  // namespace
}  // namespace z102::testing

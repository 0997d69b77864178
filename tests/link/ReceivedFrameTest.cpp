// Received-frame handling: the evaluation for the polling master and the secondary station, the
// answer, frame and event triggers of the send items, stored replies, the spike filter, the
// records the engine logs and the hand-over to the link cycle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "link/EngineHooks.h"
#include "link/FrameCheck.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/ReceivedFrame.h"
#include "platform/MainWindowPost.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

// Request octets (PRM set) with FCV and FCB as given.
std::uint8_t Req(int fc, bool fcv, bool fcb) {
    return static_cast<std::uint8_t>(0x40 | (fcv ? 0x10 : 0) | (fcb ? 0x20 : 0) | fc);
}
// A command: user data (fc 3 confirmed or 4 no reply) with a request TI and cause 6, to address a.
Bytes Command(std::uint8_t c, std::uint8_t a, std::uint8_t ti = 104, std::uint8_t cot = 6) {
    Bytes d = {c, a, ti, 1, cot, 0x01, 0x00, 0x00};
    const int params = core::TypInfoTab[ti] & 0xFF;
    for (int k = 0; k < params; ++k) d.push_back(static_cast<std::uint8_t>(k + 1));
    return Variable(d);
}

std::vector<int> Stats(const std::vector<LoggedRecord>& r) {
    std::vector<int> s;
    for (const auto& x : r) s.push_back(x.stat);
    return s;
}

// ---------------------------------------------------------------- secondary station

// A channel playing stations 1 and 2 as a secondary station.
class Secondary : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        ch().bp.fkt = link::kFktSecondary;
        ch().bp.la.a[0] = 1;
        ch().bp.la.a[1] = 2;
        ch().bp.la.anz = 2;
        Init();
    }
    // The secondary procedure sends the answer it owes.
    void Answered() { ch().se.sendq = core::Sendq::None; }
    // The answer owed, as its number.
    int Owed() { return static_cast<int>(ch().se.sendq); }
    void Reset(std::uint8_t a) {
        Feed(Fixed(Req(0, false, false), a));
        Answered();
    }
};

TEST_F(Secondary, LinkResetClassPollsAndRepetition) {
    int shown = 0;
    link::Hooks().showLinkState = [&](core::T_ComVar& c) {
        EXPECT_EQ(&c, &ch());
        ++shown;
    };
    const struct {
        Bytes frame;
        std::uint8_t stat;
        std::uint8_t sendq;
    } steps[] = {
        {Fixed(Req(10, true, true), 1), 15, 0},   // link not established: no answer
        {Fixed(Req(9, false, false), 1), 40, 3},  // request status of link
        {Fixed(Req(0, false, false), 1), 40, 1},  // reset of remote link
        {Fixed(Req(10, true, true), 1), 40, 12},  // class 1
        {Fixed(Req(10, true, true), 1), 14, 11},  // same FCB: repeat the last answer
        {Fixed(Req(11, true, false), 1), 40, 13}, // class 2
        {Fixed(Req(3, true, true), 1), 22, 0},    // user data in a fixed frame: no answer
        {Fixed(Req(2, true, false), 1), 17, 0},   // test function not allowed
        {Fixed(0x0B, 1), 21, 0},                  // a response at a secondary
        {FromHex("E5"), 21, 0},                   // E5h at a secondary
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(ToHex(s.frame));
        Feed(s.frame);
        EXPECT_EQ(Owed(), s.sendq);
        Answered();
    }
    EXPECT_EQ(Stats(Logged()), (std::vector<int>{15, 40, 40, 44, 40, 14, 40, 22, 17, 21, 21}));
    EXPECT_EQ(ch().se.uslstat & 1, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ch().se.la, 1);
    // Every unit asks the main window to run the link cycle at once.
    ASSERT_EQ(services.post.posted.size(), std::size(steps));
    EXPECT_EQ(services.post.posted[0].message, platform::WM_COMSCHRITT);
    EXPECT_EQ(services.post.posted[0].wparam, reinterpret_cast<std::intptr_t>(&ch()));
}

TEST_F(Secondary, ResetIsLoggedWithItsEventAndFiresTrigger10OfThatStation) {
    auto& mine = core::SeTeTab.t[0].k;
    auto& other = core::SeTeTab.t[1].k;
    for (auto* k : {&mine, &other}) {
        k->ausl = 10;
        k->kanal = 2;
    }
    mine.la = 2;
    other.la = 1;
    Feed(Fixed(Req(0, false, false), 2));
    const auto r = Logged();
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].Short(), "40|10 40 02 42 16");
    EXPECT_EQ(+r[1].stat, 44);
    EXPECT_EQ(r[1].la, 2);
    EXPECT_EQ(r[1].ek, 1);
    EXPECT_EQ(mine.zustand, core::kZustDue);
    EXPECT_EQ(other.zustand, core::kZustIdle);
}

// While an answer is owed, a further request is logged with 23 and leaves the current station and
// the FCB memory alone: the owed answer stays with the station that asked, and the next request of
// the other station is judged against its own last FCB.
TEST_F(Secondary, RequestWhileAnAnswerIsOwedChangesNothing) {
    Reset(1);
    Reset(2);
    Feed(Fixed(Req(10, true, true), 1));
    ASSERT_EQ(Owed(), 12);
    const auto usi = ch().se.usi;
    const auto usia = ch().se.usia;
    const auto usfcb = ch().se.usfcb;

    Feed(Fixed(Req(11, true, true), 2));
    EXPECT_EQ(+Logged().back().stat, 23);
    EXPECT_EQ(Owed(), 12);
    EXPECT_EQ(ch().se.usi, usi);
    EXPECT_EQ(ch().se.usia, usia);
    EXPECT_EQ(ch().se.usfcb, usfcb);

    Answered();
    Feed(Fixed(Req(11, true, true), 2));  // the request again, after the answer went out
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(Owed(), 13) << "a new class 2 request, not a repetition";
    EXPECT_EQ(ch().se.usi, 1);
}

TEST_F(Secondary, FrameDuringSendDelayOrRtsLeadIsBusy) {
    Reset(1);
    for (const link::SendStat stat : {link::SendStat::SendDelay, link::SendStat::RtsLead}) {
        SCOPED_TRACE(static_cast<int>(stat));
        const auto usfcb = ch().se.usfcb;
        core::SetSendStat(ch(), stat);
        Feed(Fixed(Req(10, true, (usfcb & 1) == 0), 1));
        EXPECT_EQ(+Logged().back().stat, 23);
        EXPECT_EQ(Owed(), 0);
        EXPECT_EQ(ch().se.usfcb, usfcb);
    }
}

// A broadcast is for every station: accepted when any station's link is established, also when it
// is not the first station's; the command is kept as the reply of every station.
TEST_F(Secondary, BroadcastNeedsAnyEstablishedStation) {
    Feed(Command(Req(4, false, false), 0xFF));
    EXPECT_EQ(+Logged().back().stat, 15);
    EXPECT_EQ(link::GetStoredReply(ch(), 0).lg, 0);

    Reset(2);
    const Bytes cmd = Command(Req(4, false, false), 0xFF);
    Feed(cmd);
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(Owed(), 0) << "send/no reply is not acknowledged";
    for (int i = 0; i < 2; ++i) {
        const auto a = link::GetStoredReply(ch(), i);
        EXPECT_EQ(a.lg, cmd.size()) << i;
        EXPECT_EQ(ToHex(a.b, a.lg), ToHex(cmd)) << i;
    }
    EXPECT_EQ(link::GetStoredReply(ch(), 2).lg, 0);
}

TEST_F(Secondary, CommandsAreKeptAsTheRepliesOfTheirStation) {
    Reset(2);
    const Bytes cmd = Command(Req(3, true, true), 2, 120);
    Feed(cmd);
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(Owed(), 1);
    const auto a = link::GetStoredReply(ch(), 1);
    EXPECT_EQ(+a.stat, 40);
    EXPECT_EQ(ToHex(a.b, a.lg), ToHex(cmd));
    EXPECT_EQ(link::GetStoredReply(ch(), 0).lg, 0);

    // Not a command: cause 7, or bp.bcon off, or the link-test flag "no user data".
    Answered();
    Feed(Command(Req(3, true, false), 2, 104, 7));
    EXPECT_EQ(Owed(), 1) << "user data with send/confirm is acknowledged";
    Answered();
    ch().bp.bcon = 0;
    Feed(Command(Req(3, true, true), 2, 105));
    Answered();
    ch().bp.bcon = 1;
    ch().se.lt[link::kLtNoUserData] = true;
    Feed(Command(Req(3, true, false), 2, 106));
    EXPECT_EQ(ToHex(link::GetStoredReply(ch(), 1).b, link::GetStoredReply(ch(), 1).lg), ToHex(cmd));
}

// Only the first 32 octets of a request fit a stored reply; they are kept as a frame of their
// own: L and L' of 26, the checksum over what is kept, the end character.
TEST_F(Secondary, LongRequestIsStoredAsAWholeFrameOf32Octets) {
    Bytes d = {0x73, 0x01, 120, 1, 6, 0x01, 0x00, 0x00};
    for (int k = 0; k < 30; ++k) d.push_back(static_cast<std::uint8_t>(0xA0 + k));
    const Bytes f = Variable(d);
    auto& te = ch().em.te;
    te.lg = static_cast<std::int16_t>(f.size());
    std::memcpy(te.b, f.data(), f.size());
    te.stat = 40;
    link::AntwortSpeichern(ch(), 3);
    const auto a = link::GetStoredReply(ch(), 3);
    ASSERT_EQ(a.lg, 32);
    Bytes want(f.begin(), f.begin() + 32);
    want[1] = want[2] = 26;
    want[30] = core::Ft12Summe(want.data(), 32);
    want[31] = 0x16;
    EXPECT_EQ(ToHex(a.b, a.lg), ToHex(want));
    EXPECT_EQ(want, Variable(Bytes(d.begin(), d.begin() + 26)));

    const Bytes shortFrame = FromHex("10 49 01 4A 16");
    te.lg = 5;
    std::memcpy(te.b, shortFrame.data(), 5);
    link::AntwortSpeichern(ch(), 3);
    EXPECT_EQ(ToHex(link::GetStoredReply(ch(), 3).b, 5), "10 49 01 4A 16");
}

// ---------------------------------------------------------------- polling master

class Master : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        ch().bp.fkt = link::kFktPollingMaster;
        Init();
        ch().se.te.stat = 40;
    }
    // A request went out and its reply is awaited; classPoll marks a class poll.
    void Awaiting(bool classPoll) {
        ch().se.wquit = true;
        ch().se.ustele = classPoll ? 8 : 0;
        ch().se.empfq = 0xFF;
    }
};

TEST_F(Master, RepliesAreMatchedToTheRequestAwaited) {
    const struct {
        const char* name;
        bool awaited;
        bool classPoll;
        std::int32_t vwe5;
        Bytes frame;
        std::uint8_t stat;
        std::uint8_t empfq;
    } cases[] = {
        {"StatusOfLink", true, false, 3, Fixed(0x0B, 1), 40, 0x0B},
        {"NothingAwaited", false, false, 3, Fixed(0x0B, 1), 21, 0xFF},
        {"E5AsAcknowledgement", true, false, 1, FromHex("E5"), 40, 0},
        {"E5AnsweringAClassPoll", true, true, 1, FromHex("E5"), 12, 0xFF},
        {"E5AsNoData", true, true, 3, FromHex("E5"), 40, 9},
        {"ResponseWithAcd", true, true, 3, Fixed(0x29, 1), 40, 0x29},
        {"ReplyFromAnotherStation", true, false, 3, Fixed(0x0B, 7), 29, 0xFF},
        {"RequestAtTheMaster", true, false, 3, Fixed(0x49, 1), 20, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ch().bp.vwe5 = c.vwe5;
        ch().se.wquit = false;
        ch().se.empfq = 0xFF;
        if (c.awaited) Awaiting(c.classPoll);
        Feed(c.frame);
        EXPECT_EQ(+Logged().back().stat, +c.stat);
        EXPECT_EQ(+ch().se.empfq, +c.empfq);
        EXPECT_EQ(ch().se.wquit, c.awaited && (c.stat == 20 || c.stat == 29)) << "a fitting reply ends the wait";
    }
}

// After a raw frame nothing is awaited, yet its reply is taken.
TEST_F(Master, ReplyToARawFrameIsTaken) {
    ch().se.te.stat = 51;
    Feed(Fixed(0x00, 1));
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(ch().se.empfq, 0x00);
}

TEST_F(Master, FrameDuringSendDelayIsBusyAndLeavesTheWait) {
    Awaiting(false);
    core::SetSendStat(ch(), link::SendStat::SendDelay);
    Feed(Fixed(0x0B, 1));
    EXPECT_EQ(+Logged().back().stat, 23);
    EXPECT_TRUE(ch().se.wquit);
    EXPECT_EQ(ch().se.empfq, 0xFF);
}

// A user-data response carrying a command fires the answer triggers and is kept as a reply.
TEST_F(Master, UserDataResponseIsEvaluatedAsACommand) {
    auto& k = core::SeTeTab.t[4].k;
    k.ausl = 4;
    k.kanal = 2;
    k.la = 1;
    k.ca = 1;
    Awaiting(false);
    const Bytes resp = Command(0x08, 1, 104);
    Feed(resp);
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(ch().se.empfq, 0x08);
    EXPECT_EQ(k.zustand, core::kZustDue);
    EXPECT_EQ(k.antyp, 104 + 128);
    EXPECT_EQ(ToHex(link::GetStoredReply(ch(), 0).b, link::GetStoredReply(ch(), 0).lg), ToHex(resp));
}

// ---------------------------------------------------------------- triggers

class Triggers : public LinkFixture {
protected:
    core::T_SeTeKopf& Item(int n) { return n <= 12 ? core::SeTeTab.t[n - 1].k : core::SeLiTab.l[n - 13].k; }
    core::T_SeTeKopf& Set(int n, std::int32_t ausl, std::uint16_t par = 0, std::int32_t la = 1, std::int32_t kanal = 2) {
        auto& k = Item(n);
        k.ausl = ausl;
        k.auslpar = par;
        k.la = la;
        k.ca = 1;
        k.kanal = kanal;
        return k;
    }
    std::vector<int> Due() {
        std::vector<int> due;
        for (int n = 1; n <= 24; ++n) {
            if (Item(n).zustand == core::kZustDue) due.push_back(n);
        }
        return due;
    }
};

// A received TI 120 makes due the idle items with trigger 4, or trigger 8 with parameter 120 (as a
// command); none with 5, 6 or 7, none of another channel, address or common address.
TEST_F(Triggers, AnswerTriggersByType) {
    ch().bp.fkt = link::kFktSecondary;
    Init();
    Feed(Fixed(Req(0, false, false), 1));
    ch().se.sendq = core::Sendq::None;
    Set(1, 4);
    Set(2, 5);
    Set(3, 6);
    Set(4, 7);
    Set(5, 8, 120);
    Set(6, 8, 120, 1, 4);              // other channel
    Set(7, 4, 0, 2);                   // other station
    Set(8, 4).ca = 2;                  // other common address
    Set(9, 4).ca = 0xFFFF;             // broadcast common address
    Set(10, 4).zustand = 3;            // not idle
    Set(13, 4);                        // a list
    Set(14, 3);                        // trigger 3 answers nothing
    Feed(Command(Req(3, true, true), 1, 120));
    EXPECT_EQ(+Logged().back().stat, 40);
    EXPECT_EQ(Due(), (std::vector<int>{1, 5, 9, 13}));
    EXPECT_EQ(Item(1).antyp, 120 + 128);
}

// Trigger 8 with a request type as parameter only answers a command (cause 6 or 8).
TEST_F(Triggers, TypeTriggerOfARequestWithParametersNeedsACommand) {
    ch().bp.fkt = link::kFktMonitor;
    Init();
    Set(1, 8, 104);
    Set(2, 8, 100);
    Feed(Command(0x44, 1, 104, 7));
    EXPECT_EQ(Due(), std::vector<int>{});
    Feed(Command(0x44, 1, 100, 5));
    EXPECT_EQ(Due(), std::vector<int>{2});
    Feed(Command(0x44, 1, 104, 8));
    EXPECT_EQ(Due(), (std::vector<int>{1, 2}));
}

// On a function-3 channel every good request makes the fitting items due, whatever their link
// address.
TEST_F(Triggers, Function3ChannelIgnoresTheLinkAddress) {
    ch().bp.fkt = link::kFktMonitor;
    Init();
    Set(1, 1, 0, 7);
    Set(2, 1, 0, 1);
    Feed(Command(0x53, 9, 100, 5));
    EXPECT_EQ(Due(), (std::vector<int>{1, 2}));
}

// Trigger 8 with parameter 257 + fc fires on every frame of that function code, whatever its
// address, code or the item's state; 256 on every variable frame. A unit without a control field
// (no start character, line error) has no function code.
TEST_F(Triggers, FrameTriggers) {
    const struct {
        const char* name;
        Bytes frame;
        std::uint16_t err;
        std::vector<int> due;
    } cases[] = {
        {"RequestStatusToAnyAddress", Fixed(0x49, 9), 0, {1}},
        {"WithABadChecksum", FromHex("10 49 09 00 16"), 0, {1}},
        {"ResetOfRemoteLink", Fixed(0x40, 9), 0, {2}},
        {"AnyVariableFrame", Variable({0x08, 0x01, 0x00, 0x00, 0x00, 0x00}), 0, {4}},
        {"NoStartCharacter", FromHex("00 00 00"), 0, {}},
        {"LineErrorInAFixedFrame", FromHex("10 40"), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set(1, 8, 257 + 9).zustand = 2;  // due whatever its state
        Set(2, 8, 257 + 0).zustand = 0;
        Set(3, 8, 256, 1, 4).zustand = 0;  // another channel
        Set(4, 8, 256).zustand = 0;
        Feed(c.frame, c.err);
        TimeOut();
        EXPECT_EQ(Due(), c.due);
    }
}

// ---------------------------------------------------------------- spikes, records, hand-over

class ReceivedFrameTest : public LinkFixture {};

// With bp.spik = 1 at most ten short bad units in a row stay out of the log; the eleventh and
// those after it are logged until a unit with a code above 10 starts the count again.
TEST_F(ReceivedFrameTest, SpikeFilterDropsTenShortBadUnitsInARow) {
    ch().bp.spik = 1;
    Init();
    const auto spike = [&] {
        Feed("01 02 03");
        TimeOut();
    };
    for (int i = 0; i < 10; ++i) spike();
    EXPECT_EQ(Logged().size(), 0U);
    spike();
    spike();
    EXPECT_EQ(Logged().size(), 2U);
    Feed("01 02 03 04 05 06 07");  // long: logged, the count goes on
    TimeOut();
    spike();
    EXPECT_EQ(Logged().size(), 4U);
    Feed("10 49 01 4A 16");  // good: the count starts again
    for (int i = 0; i < 10; ++i) spike();
    Feed("", 5);  // a break alone is a short bad unit too
    EXPECT_EQ(Stats(Logged()), (std::vector<int>{5, 5, 5, 5, 40, 1}));
    EXPECT_EQ(core::TelZaehler[1][0], 6U) << "dropped units are not counted";
}

TEST_F(ReceivedFrameTest, WithoutSpikeFilterEveryUnitIsLogged) {
    for (int i = 0; i < 12; ++i) {
        Feed("01 02 03");
        TimeOut();
    }
    EXPECT_EQ(Logged().size(), 12U);
}

// Event records: their kind, channel code and value, and how the log counts them. The modem-line
// event (43) has kind 2, so it counts as a received telegram (not as an error); the RTS event (50)
// has kind 2 as well but is never counted; the others are kind 4 and count only as errors below 40.
TEST_F(ReceivedFrameTest, EventRecords) {
    const struct {
        int code;
        std::uint16_t value;
        std::uint8_t ta, ek;
        std::uint32_t tel, err;
    } cases[] = {
        {32, 1, 4, 2, 0, 1}, {43, 0xB8, 2, 1, 1, 0}, {44, 1, 4, 1, 0, 0}, {45, 1, 4, 2, 0, 0}, {50, 1, 2, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
        link::LogEreignis(ch(), c.code, c.value);
        const auto r = Logged().back();
        EXPECT_EQ(+r.stat, c.code);
        EXPECT_EQ(+r.ta, +c.ta);
        EXPECT_EQ(+r.ek, +c.ek);
        EXPECT_EQ(r.la, c.value);
        EXPECT_EQ(r.lg, 0);
        EXPECT_EQ(r.lc, 0);
        EXPECT_EQ(core::TelZaehler[c.ek][0], c.tel);
        EXPECT_EQ(core::TelZaehler[c.ek][1], c.err);
    }
}

TEST_F(ReceivedFrameTest, TextRecords) {
    SetText(2003, "Modem connection ready");
    link::LogMeldung(2003, 0);
    link::LogTextTel(std::string(300, 'x'), core::kStatText, 3);
    link::LogTextTel("Grüße", core::kStatText, 1);
    const auto r = Logged();
    ASSERT_EQ(r.size(), 3U);
    EXPECT_EQ(+r[0].stat, 52);
    EXPECT_EQ(+r[0].ta, 4);
    EXPECT_EQ(+r[0].ek, 0);
    EXPECT_EQ(r[0].lg, 23);
    EXPECT_EQ(std::string(r[0].b.begin() + 1, r[0].b.end()), "Modem connection ready");
    EXPECT_EQ(r[0].b[0], 22);
    EXPECT_EQ(r[1].lg, 256);
    EXPECT_EQ(r[1].b[0], 255);
    EXPECT_EQ(r[2].Hex(), "05 47 72 FC DF 65") << "stored in Windows-1252";
}

// A channel without link role asks for no link cycle; a good frame restarts the modem link
// time-out while the modem is connected.
TEST_F(ReceivedFrameTest, HandOverToTheLinkCycleAndTheModem) {
    Feed("10 49 01 4A 16");
    EXPECT_TRUE(services.post.posted.empty());

    ch().wm.vorh = 1;
    ch().wm.link = 10;
    Init();
    core::AllgVar.msjetick = 55;
    core::SetLks(ch(), link::Lks::None);  // connected: the link procedure runs
    Feed("10 49 01 4B 16");
    EXPECT_EQ(ch().se.ulink, 0U) << "a bad frame does not restart it";
    Feed("10 49 01 4A 16");
    EXPECT_EQ(ch().se.ulink, core::SekTicks(10));
}

}  // namespace
}  // namespace z102::testing

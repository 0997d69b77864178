// Both channels of one engine against each other on the simulated null-modem wire: channel 1 the
// polling master, channel 2 the secondary station(s), or both behind modems. What is proved is
// read back from the log file: every frame sent and received, every event, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/TimeBase.h"
#include "link/Ft12.h"
#include "link/LinkCycle.h"
#include "link/Master.h"
#include "link/Modem.h"
#include "link/ReceivedFrame.h"
#include "link/Secondary.h"
#include "tests/link/LinkRig.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

core::T_ComVar& master() { return core::ComVar1; }
core::T_ComVar& secondary() { return core::ComVar2; }

// One logged record as the scenario tables read it: "ek|stat|hex" for frames and text lines,
// "ek|event stat@la" for events, "ek|text <text>" for program texts.
std::string Line(const LoggedRecord& r) {
    const std::string ek = std::to_string(r.ek) + "|";
    if (r.lg == 0) return ek + "event " + std::to_string(r.stat) + "@" + std::to_string(r.la);
    if (r.ta == core::kTaText) {
        const std::size_t n = r.b.empty() ? 0 : std::min<std::size_t>(r.b[0], r.b.size() - 1);
        return ek + "text " + std::string(r.b.begin() + 1, r.b.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    }
    return ek + std::to_string(r.stat) + "|" + r.Hex();
}

class Rig : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        SetText(2011, "RING");
        SetText(2012, "ATA");
        for (auto* c : {&master(), &secondary()}) {
            c->bp.vwe5 = 0;
            c->bp.la.a[0] = 1;
            c->bp.la.anz = 1;
        }
        master().bp.fkt = link::kFktPollingMaster;
        secondary().bp.fkt = link::kFktSecondary;
    }
    void TearDown() override {
        rig_.reset();
        LinkFixture::TearDown();
    }
    // Channel initialisation with the parameters set, then both ports open on the wire.
    LinkRig& Start(std::uint64_t tickMs = LinkRig::kTickMs) {
        Init();
        link::ResetReceiver(secondary());
        rig_ = std::make_unique<LinkRig>(services, master(), secondary(), tickMs);
        rig_->Open();
        return *rig_;
    }
    LinkRig& rig() { return *rig_; }

    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& r : Logged()) out.push_back(Line(r));
        return out;
    }
    // The lines from the first one equal to `from` on (all when from is empty).
    std::vector<std::string> LinesFrom(const std::string& from, std::size_t count) {
        auto all = Lines();
        auto it = from.empty() ? all.begin() : std::find(all.begin(), all.end(), from);
        EXPECT_NE(it, all.end()) << "no line " << from;
        std::vector<std::string> out(it, all.end());
        if (out.size() > count) out.resize(count);
        return out;
    }
    int Count(const std::string& line) {
        const auto all = Lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    // The master's frames sent (channel code 2), as hex, with their result codes.
    std::vector<std::string> Sent(int ek) {
        std::vector<std::string> out;
        for (const auto& r : Logged()) {
            if (r.ek == ek && r.lg > 0 && r.ta != core::kTaText) out.push_back(std::to_string(r.stat) + "|" + r.Hex());
        }
        return out;
    }
    // The tick in whose work a reply time-out is decided: the first at which the count has reached
    // the deadline u2 and the reply time-out has run since the request left the line (at timeOutMs).
    std::uint32_t DecidingTick(std::uint32_t u2, std::uint64_t timeOutMs) {
        for (const auto& t : rig().Ticks()) {
            if (t.tick >= u2 && t.ms >= timeOutMs) return t.tick;
        }
        ADD_FAILURE() << "no tick reached " << u2 << " at " << timeOutMs << " ms";
        return 0;
    }
    void BringUp() {
        Start();
        rig().RunTicks(3);
        ASSERT_EQ(master().se.uslstat & 1, 0) << "the link did not come up";
    }

    std::unique_ptr<LinkRig> rig_;
};

// ---------------------------------------------------------------- bring-up and polling

// The bring-up, with the receivers fed whole frames, single octets and odd chunks.
class RigChunks : public Rig, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RigChunks, BringUpRequestsStatusResetsAndReportsBothEnds) {
    Start();
    rig().side1().chunk = GetParam();
    rig().side2().chunk = GetParam();
    rig().RunTicks(3);
    EXPECT_EQ(LinesFrom("", 14), BringUpTranscript());
    EXPECT_EQ(master().se.lks, link::Lks::Idle);
    EXPECT_EQ(secondary().se.uslstat & 1, 0);
}
INSTANTIATE_TEST_SUITE_P(Chunks, RigChunks, ::testing::Values(0U, 1U, 2U, 3U));

TEST_F(Rig, Class2PollsAlternateTheFcbOnePollIntervalApart) {
    master().bp.zztpoll = 2000;
    BringUp();
    rig().RunMs(7000);
    std::vector<std::string> polls;
    std::vector<std::uint64_t> times;
    for (const auto& w : rig().side1().port.writes) {
        const std::string h = fakes::FakeSerialPort::Hex(w.bytes);
        if (h == "10 7B 01 7C 16" || h == "10 5B 01 5C 16") {
            polls.push_back(h);
            times.push_back(w.ms);
        }
    }
    ASSERT_GE(polls.size(), 4U);
    EXPECT_EQ(std::vector<std::string>(polls.begin(), polls.begin() + 4),
              (std::vector<std::string>{"10 7B 01 7C 16", "10 5B 01 5C 16", "10 7B 01 7C 16", "10 5B 01 5C 16"}));
    // One poll interval: Round(2000 / 54) = 37 ticks apart.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(times[i] - times[i - 1], 37 * LinkRig::kTickMs) << i;
    // Every poll is answered with no data, and nothing is an error.
    EXPECT_EQ(Count("4|40|10 09 01 0A 16"), static_cast<int>(polls.size()));
    for (const auto& r : Logged()) EXPECT_GE(+r.stat, 40) << Line(r);
}

// The answer to a poll is lost: the master repeats the poll with the same FCB (code 14 in both
// logs) and the secondary station sends its last answer again.
TEST_F(Rig, LostResponseIsRepeatedWithTheSameFcb) {
    BringUp();
    // Side 2 wrote status of link, ACK and the answer to the first poll; its answer to the second
    // poll is its frame 4.
    ASSERT_EQ(rig().side2().framesWritten, 3);
    rig().side2().faults[4].drop = true;
    rig().RunMs(2500);
    EXPECT_EQ(LinesFrom("2|40|10 5B 01 5C 16", 7), (std::vector<std::string>{
                                                       "2|40|10 5B 01 5C 16",
                                                       "3|40|10 5B 01 5C 16",
                                                       "4|40|10 09 01 0A 16",  // lost on the wire
                                                       "2|14|10 5B 01 5C 16",  // repeated after the reply time-out
                                                       "3|14|10 5B 01 5C 16",
                                                       "4|14|10 09 01 0A 16",  // the last answer again
                                                       "1|40|10 09 01 0A 16",
                                                   }));
    EXPECT_EQ(Count("2|event 32@1"), 0);
}

// A station that stops answering: the poll goes out 1 + bp.wh times, the failure is reported once,
// and from then on the master asks for the station's status (without repetitions).
TEST_F(Rig, SilentStationIsRepeatedReportedOnceThenAskedForItsStatus) {
    master().bp.wh = 2;
    BringUp();
    rig().side2().silent = true;
    rig().RunMs(6000);
    const auto sent = Sent(2);
    const auto first = std::find(sent.begin(), sent.end(), "40|10 5B 01 5C 16");
    ASSERT_NE(first, sent.end());
    ASSERT_GE(sent.end() - first, 5);
    EXPECT_EQ(std::vector<std::string>(first, first + 5), (std::vector<std::string>{
                                                              "40|10 5B 01 5C 16",
                                                              "14|10 5B 01 5C 16",
                                                              "14|10 5B 01 5C 16",
                                                              "40|10 49 01 4A 16",
                                                              "40|10 49 01 4A 16",
                                                          }));
    EXPECT_EQ(Count("2|event 32@1"), 1);
    EXPECT_EQ(master().se.uslstat & 1, 1);
    // Back on the line: status, reset, and the link is reported established again.
    rig().side2().silent = false;
    rig().RunMs(1000);
    EXPECT_EQ(Count("2|event 45@1"), 2);
    EXPECT_EQ(Count("2|event 32@1"), 1);
    EXPECT_EQ(master().se.uslstat & 1, 0);
}

// The reply time-out counts from the tick count as it stands when the request has left the line
// (its write plus TransmissionTimeMs at the channel's baud rate); the count moves on after each
// tick's work. A request written in the timer loop's work whose time on the line is a short wait
// (up to 54 ms) leaves the line within that work, which waits it out: the count is that tick, and
// the repetition goes out SekTicks(qzt) ticks after it, or, where that is less than the reply
// time-out after the line end (a 1200-baud poll takes 53 ms on the line), at the first tick after
// the time-out has run. Any other request leaves the line after
// the work of the last tick before its line end (between two ticks, or ticks after the one that
// sent it): the count is that tick + 1, so the repetition comes at least SekTicks(qzt) ticks and
// less than one tick more after the line end. Also with a send delay that keeps the request in
// the tick's work (a short wait) or takes it out of it (a long one).
enum class SentFrom { Tick, ComStep, ComStepJustBeforeTick };

struct ReplyTimeOutCase {
    std::uint64_t tickMs;
    std::int32_t qzt;
    SentFrom from;
    std::int32_t baudIndex = 8;  // 9600
    int octets = 5;              // a class 2 poll; 26: a user-data request
    std::int32_t sverz = 0;      // send delay in ms
};

void PrintTo(const ReplyTimeOutCase& c, std::ostream* os) {
    static const char* const kFrom[] = {"Tick", "ComStep", "ComStepJustBeforeTick"};
    *os << c.tickMs << " ms ticks, qzt " << c.qzt << ", " << kFrom[static_cast<int>(c.from)] << ", baud index " << c.baudIndex
        << ", " << c.octets << " octets, send delay " << c.sverz;
}

class RigReplyTimeOut : public Rig, public ::testing::WithParamInterface<ReplyTimeOutCase> {};

TEST_P(RigReplyTimeOut, RepetitionGoesOutSekTicksAfterTheTickCountAtTheLineEnd) {
    const ReplyTimeOutCase& c = GetParam();
    for (auto* ch : {&master(), &secondary()}) {
        ch->bp.BaudI = c.baudIndex;
        core::ComBaud(*ch);
    }
    master().bp.qzt = 5000;  // the link comes up at every rate; the time-out under test is set below
    master().bp.zztpoll = 60000;  // no poll but the one made due below
    Start(c.tickMs);
    for (int i = 0; i < 400 && (master().se.uslstat & 1) != 0; ++i) rig().RunTicks(1);
    ASSERT_EQ(master().se.uslstat & 1, 0) << "the link did not come up";
    for (int i = 0; i < 400 && master().se.lks != link::Lks::Idle; ++i) rig().RunTicks(1);
    rig().RunMs(6000);  // the answer to the first poll is in
    ASSERT_EQ(master().se.lks, link::Lks::Idle);
    master().bp.qzt = c.qzt;
    master().bp.sverz = c.sverz;
    auto& m = rig().side1();
    const std::size_t req = m.port.writes.size();
    m.faults[m.framesWritten + 1].drop = true;  // the request is lost on the wire
    if (c.octets == 5) {
        master().se.polltick = core::AllgVar.Tick;
    } else {
        auto& t = core::SeTeTab.t[0];  // a request with a time range, send/confirm
        t.k.kanal = 2;
        t.k.la = 1;
        t.k.anzahl = 1;
        t.k.steuer = 0;
        t.k.el.typ = 120;
        t.k.tpn = 6;
        t.k.el.urs = 6;
        t.k.struk = 1;
        t.k.zustand = core::kZustDue;
    }
    switch (c.from) {
        case SentFrom::Tick:
            rig().RunTicks(1);
            break;
        case SentFrom::ComStep:
        case SentFrom::ComStepJustBeforeTick:
            // Mid-tick, or 2 ms before the tick: the frame's time on the line ends after it.
            if (c.octets != 5) core::SeTeTab.t[0].k.zustand = 0;
            rig().RunUntil(rig().NextTickAt() - (c.from == SentFrom::ComStep ? rig().TickMs() / 2 : 2));
            if (c.octets != 5) core::SeTeTab.t[0].k.zustand = core::kZustDue;
            link::PostComStep(master());
            rig().RunMs(0);
            break;
    }
    for (int i = 0; i < 100 && m.port.writes.size() == req; ++i) rig().RunMs(1);  // the send delay
    ASSERT_EQ(m.port.writes.size(), req + 1);
    const auto sent = m.port.writes[req];  // a copy: the writes grow
    ASSERT_EQ(sent.bytes.size(), static_cast<std::size_t>(c.octets));
    const std::string hex = fakes::FakeSerialPort::Hex(sent.bytes);
    for (int i = 0; i < 1000 && m.port.writes.size() < req + 2; ++i) rig().RunTicks(1);
    ASSERT_EQ(m.port.writes.size(), req + 2);
    EXPECT_EQ(fakes::FakeSerialPort::Hex(m.port.writes[req + 1].bytes), hex);
    EXPECT_EQ(Count("2|14|" + hex), 1);
    // The frame has left the line when its transmission time is over. It did so within the work
    // of the tick that sent it when that tick started it and every wait up to the line end was a
    // short one (the send delay and the time on the line).
    const int onLine = link::TransmissionTimeMs(c.octets, master().bp.baud);
    const std::uint64_t left = sent.ms + static_cast<std::uint64_t>(onLine);
    const bool inTickWork = c.from == SentFrom::Tick && c.sverz <= 54 && onLine <= 54;
    const std::uint32_t s = core::SekTicks(static_cast<float>(c.qzt) * 0.001F);
    const std::uint32_t countAtLineEnd = inTickWork ? rig().TickOf(left) : rig().TickOf(left) + 1;
    // The repetition is made in the work of the tick the deadline names, or of the first tick
    // after it once the reply time-out has run since the line end, and goes out after its send
    // delay.
    const std::uint64_t repeated = m.port.writes[req + 1].ms - static_cast<std::uint64_t>(c.sverz);
    const auto qztMs = static_cast<std::uint64_t>(c.qzt);
    EXPECT_EQ(rig().TickOf(repeated + 1), DecidingTick(countAtLineEnd + s, left + qztMs))
        << "request written at " << sent.ms << " ms, left the line at " << left << " ms, in tick " << rig().TickOf(left);
    EXPECT_GE(repeated - left, qztMs);
    const std::uint64_t sekTicksMs = s * rig().TickMs();
    if (inTickWork) {
        // SekTicks(qzt) ticks after the tick whose work it left the line in; where that is less
        // than the reply time-out after the line end, less than a tick after the time-out.
        EXPECT_LE(repeated - left, std::max(sekTicksMs, qztMs + rig().TickMs() - 1));
    } else {
        // Never less than SekTicks(qzt) ticks after the line end, and less than one tick more.
        EXPECT_GE(repeated - left, sekTicksMs);
        EXPECT_LT(repeated - left, sekTicksMs + rig().TickMs());
    }
}

std::vector<ReplyTimeOutCase> ReplyTimeOutCases() {
    std::vector<ReplyTimeOutCase> out;
    for (const std::uint64_t tick : {60U, 55U}) {
        for (const std::int32_t qzt : {200, 400, 1000}) {
            for (const SentFrom from : {SentFrom::Tick, SentFrom::ComStep, SentFrom::ComStepJustBeforeTick}) {
                out.push_back({tick, qzt, from});
            }
        }
    }
    // 300, 1200 and 9600 baud, a poll and a 26-octet request, from the tick or between two ticks,
    // with 54, 55 and 60 ms ticks.
    for (const std::uint64_t tick : {LinkRig::kTickMs, std::uint64_t{55}, std::uint64_t{60}}) {
        for (const std::int32_t baudIndex : {3, 5, 8}) {
            for (const int octets : {5, 26}) {
                for (const std::int32_t qzt : {200, 400}) {
                    for (const SentFrom from : {SentFrom::Tick, SentFrom::ComStep}) {
                        out.push_back({tick, qzt, from, baudIndex, octets});
                    }
                }
            }
        }
    }
    // A short send delay keeps a request the tick started in its work; a long one ends between
    // ticks, on the transmit timer.
    for (const std::int32_t sverz : {30, 100}) {
        for (const std::int32_t qzt : {200, 400}) out.push_back({55, qzt, SentFrom::Tick, 8, 5, sverz});
    }
    return out;
}
INSTANTIATE_TEST_SUITE_P(TicksAndTimeOuts, RigReplyTimeOut, ::testing::ValuesIn(ReplyTimeOutCases()));

// A station that never answers: its status is requested again at the tick after each reply
// time-out, SekTicks(qzt) + 1 ticks apart.
class RigBrokenLink : public Rig, public ::testing::WithParamInterface<ReplyTimeOutCase> {};

TEST_P(RigBrokenLink, StatusRequestsComeOneTickAfterEachReplyTimeOut) {
    const ReplyTimeOutCase& c = GetParam();
    master().bp.qzt = c.qzt;
    Start(c.tickMs);
    rig().side2().silent = true;
    auto& m = rig().side1();
    for (int i = 0; i < 1000 && m.port.writes.size() < 4; ++i) rig().RunTicks(1);
    ASSERT_EQ(m.port.writes.size(), 4U);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(fakes::FakeSerialPort::Hex(m.port.writes[i].bytes), "10 49 01 4A 16");
        EXPECT_EQ(m.writeTicks[i] - m.writeTicks[i - 1], core::SekTicks(static_cast<float>(c.qzt) * 0.001F) + 1) << i;
    }
}
INSTANTIATE_TEST_SUITE_P(TicksAndTimeOuts, RigBrokenLink,
                         ::testing::Values(ReplyTimeOutCase{60, 400, SentFrom::Tick}, ReplyTimeOutCase{55, 400, SentFrom::Tick},
                                           ReplyTimeOutCase{55, 200, SentFrom::Tick}, ReplyTimeOutCase{60, 1000, SentFrom::Tick}));

// The tick count that decides the reply time-out can leave fewer ms than the time-out has: a unit
// that is not the reply (here a fixed frame with a bad checksum) arriving after the work of tick
// u2 - 1 runs the link cycle while the count reads u2 already; a tick that ran 30 ms late wrote the
// request while the ticks after it keep their schedule; the tick length is still taken as 60 ms
// while the ticks are 55. A reply that arrives within the reply time-out of the request's line end
// is the reply all the same, and the request is not repeated. A request that is not answered is
// repeated at the first tick at which both the count has reached u2 and the time-out has run.
struct JustInTimeCase {
    const char* name;
    std::uint64_t tickMs;
    std::uint32_t msjetick;
    std::int32_t qzt;
    std::uint64_t requestTickLateMs;  // the tick that writes the request runs this late
    bool strayUnit;                   // noise 4 ms before the reply
};

void PrintTo(const JustInTimeCase& c, std::ostream* os) { *os << c.name; }

class RigReplyJustInTime : public Rig, public ::testing::WithParamInterface<std::tuple<JustInTimeCase, bool>> {};

TEST_P(RigReplyJustInTime, ReplyWithinTheTimeOutOfTheLineEndIsTheReply) {
    const auto& [c, answered] = GetParam();
    master().bp.zztpoll = 60000;  // no poll but the one made due below
    master().bp.wh = 2;
    Start(c.tickMs);
    for (int i = 0; i < 400 && ((master().se.uslstat & 1) != 0 || master().se.lks != link::Lks::Idle); ++i) rig().RunTicks(1);
    rig().RunMs(6000);  // the answer to the first poll is in
    ASSERT_EQ(master().se.uslstat & 1, 0) << "the link did not come up";
    ASSERT_EQ(master().se.lks, link::Lks::Idle);
    core::AllgVar.msjetick = c.msjetick;
    master().bp.qzt = c.qzt;
    // The station answers the poll so late that the answer arrives 6 ms before the reply time-out
    // has run since the poll left the line: it gets the poll 2 ms before the master's line end
    // (its last octet is on the line), waits its send delay and takes 6 ms on the line.
    const int onLine = link::TransmissionTimeMs(5, master().bp.baud);
    secondary().bp.sverz = c.qzt - 10;
    auto& m = rig().side1();
    if (!answered) rig().side2().faults[rig().side2().framesWritten + 1].drop = true;
    const std::size_t req = m.port.writes.size();
    const int answersBefore = Count("1|40|10 09 01 0A 16");
    rig().lateTicks[core::AllgVar.Tick] = c.requestTickLateMs;
    master().se.polltick = core::AllgVar.Tick;
    rig().RunTicks(1);
    ASSERT_EQ(m.port.writes.size(), req + 1);
    const auto poll = m.port.writes[req];
    const std::string hex = fakes::FakeSerialPort::Hex(poll.bytes);
    ASSERT_EQ(poll.bytes.size(), 5U);
    const std::uint64_t left = poll.ms + static_cast<std::uint64_t>(onLine);
    const std::uint64_t replyAt = left + static_cast<std::uint64_t>(c.qzt) - 6;
    if (c.strayUnit) rig().Inject(m, replyAt - 4, {0x10, 0x09, 0x01, 0x77, 0x16});
    rig().RunUntil(left + static_cast<std::uint64_t>(c.qzt) + 3 * rig().TickMs());
    if (answered) {
        const auto& answer = rig().side2().port.writes.back();
        ASSERT_EQ(fakes::FakeSerialPort::Hex(answer.bytes), "10 09 01 0A 16");
        ASSERT_EQ(answer.ms + 6, replyAt) << "the answer does not arrive 6 ms before the reply time-out";
        EXPECT_EQ(m.port.writes.size(), req + 1) << "the poll was repeated";
        EXPECT_EQ(Count("2|14|" + hex), 0);
        EXPECT_EQ(Count("1|21|10 09 01 0A 16"), 0) << "the reply was taken as unexpected";
        EXPECT_EQ(Count("1|40|10 09 01 0A 16"), answersBefore + 1) << "the reply was not taken";
        EXPECT_EQ(Count("2|event 32@1"), 0);
        return;
    }
    ASSERT_EQ(m.port.writes.size(), req + 2) << "the poll was not repeated";
    EXPECT_EQ(fakes::FakeSerialPort::Hex(m.port.writes[req + 1].bytes), hex);
    // The poll left the line within its tick's work: the count is that tick's.
    const std::uint32_t u2 = rig().TickOf(left) + core::SekTicks(static_cast<float>(c.qzt) * 0.001F);
    EXPECT_EQ(rig().TickOf(m.port.writes[req + 1].ms + 1), DecidingTick(u2, left + static_cast<std::uint64_t>(c.qzt)));
    EXPECT_GE(m.port.writes[req + 1].ms - left, static_cast<std::uint64_t>(c.qzt));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RigReplyJustInTime,
    ::testing::Combine(::testing::Values(JustInTimeCase{"StrayUnitAfterTickU2Less1", 55, 55, 400, 0, true},
                                         JustInTimeCase{"RequestTick30msLate", 55, 55, 200, 30, false},
                                         JustInTimeCase{"TickTakenAs60msWhileItIs55", 55, 60, 400, 0, false}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<JustInTimeCase, bool>>& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Answered" : "Unanswered");
    });

// A cut answer is still open when the reply time-out (200 ms, shorter than the character time-out
// of 373 ms) passes: it is finished and logged before the failure that the time-out reports.
TEST_F(Rig, CutAnswerIsLoggedBeforeTheFailureOfItsExchange) {
    master().bp.qzt = 200;
    master().bp.wh = 0;
    master().bp.zztpoll = 60000;
    BringUp();
    rig().RunMs(200);
    auto& s = rig().side2();
    s.faults[s.framesWritten + 1].drop = true;
    master().se.polltick = core::AllgVar.Tick;
    rig().RunTicks(1);
    rig().RunMs(20);  // the station's answer is lost on the wire; then come two octets, no more
    s.port.writes.push_back({rig().Now(), {0x10, 0x09}});
    for (int i = 0; i < 100 && Count("2|event 32@1") == 0; ++i) rig().RunTicks(1);
    EXPECT_EQ(LinesFrom("3|40|10 5B 01 5C 16", 4), (std::vector<std::string>{
                                                       "3|40|10 5B 01 5C 16",
                                                       "4|40|10 09 01 0A 16",  // lost on the wire
                                                       "1|8|10 09",
                                                       "2|event 32@1",
                                                   }));
}

// Items whose frame awaits no reply: a raw frame (whatever its octet 4 looks like) and a
// send/no-reply telegram. The master stays at the station, starts no reply time-out, repeats no
// older frame and reports no failure; polling goes on with the FCB sequence unbroken.
struct NoReplyCase {
    const char* name;
    std::uint8_t typ;
    std::int32_t steuer;
};

void PrintTo(const NoReplyCase& c, std::ostream* os) { *os << c.name; }

class RigNoReply : public Rig, public ::testing::WithParamInterface<NoReplyCase> {};

TEST_P(RigNoReply, FrameWithoutReplyStartsNoTimeOut) {
    const NoReplyCase& c = GetParam();
    master().bp.zztpoll = 2000;
    BringUp();
    rig().RunMs(300);
    auto& t = core::SeTeTab.t[0];
    t.k.kanal = 2;
    t.k.la = 1;
    t.k.anzahl = 1;
    t.k.steuer = c.steuer;
    t.k.el.typ = c.typ;
    t.k.tpn = 5;
    t.k.el.urs = 5;
    t.k.struk = 1;
    // Raw octets that look like a confirmed request at octet 4 but are no valid frame.
    const Bytes raw = FromHex("68 04 04 68 53 01 00 00 54 16");
    t.rohanz = static_cast<std::int32_t>(raw.size());
    std::memcpy(t.roh, raw.data(), raw.size());
    t.k.zustand = core::kZustDue;
    rig().RunTicks(1);
    EXPECT_EQ(master().se.lks, link::Lks::Idle);
    EXPECT_FALSE(master().se.wquit);
    rig().RunMs(3000);
    EXPECT_EQ(Count("2|event 32@1"), 0);
    for (const auto& l : Sent(2)) EXPECT_NE(l.substr(0, 3), "14|") << l;
    std::vector<std::string> polls;
    for (const auto& l : Sent(2)) {
        if (l.find("|10 7B 01") != std::string::npos || l.find("|10 5B 01") != std::string::npos) polls.push_back(l);
    }
    EXPECT_EQ(polls, (std::vector<std::string>{"40|10 7B 01 7C 16", "40|10 5B 01 5C 16"}));
}
INSTANTIATE_TEST_SUITE_P(Items, RigNoReply,
                         ::testing::Values(NoReplyCase{"RawFrame", 131, 0}, NoReplyCase{"SendNoReply", 100, 1}),
                         [](const ::testing::TestParamInfo<NoReplyCase>& i) { return std::string(i.param.name); });

// DIR is 0 in every frame of both ends whatever bp.rb holds (it is a parameter nothing reads).
TEST_F(Rig, DirBitStaysClearWhateverTheStoredDirParameterSays) {
    master().bp.rb = 1;
    secondary().bp.rb = 1;
    BringUp();
    rig().RunMs(3000);
    int frames = 0;
    for (const auto& r : Logged()) {
        if (r.b.size() == 5 && r.b[0] == 0x10) {
            EXPECT_EQ(r.b[1] & 0x80, 0) << Line(r);
            ++frames;
        }
    }
    EXPECT_GE(frames, 12);
}

// The secondary station with the link test "answer nothing": every owed answer is dropped, so
// the master's requests time out; without the flag the station answers again.
TEST_F(Rig, SecondaryThatAnswersNothingDropsEachOwedAnswer) {
    secondary().se.lt[link::kLtNoAnswer] = true;
    master().bp.wh = 1;
    Start();
    rig().RunMs(2000);
    EXPECT_TRUE(rig().side2().port.writes.empty());
    EXPECT_EQ(static_cast<int>(secondary().se.sendq), 0);
    EXPECT_GE(Count("3|40|10 49 01 4A 16"), 2);
    secondary().se.lt[link::kLtNoAnswer] = false;
    rig().RunMs(2000);
    EXPECT_EQ(Count("2|event 45@1"), 1);
}

// The operator asks the secondary station to send an item at once: it goes out without a
// request; with nothing due, nothing is sent.
TEST_F(Rig, SecondarySendsAnItemAtOnceOnlyWhenOneIsDue) {
    BringUp();
    rig().RunMs(300);
    const std::size_t before = rig().side2().port.writes.size();
    secondary().se.sofse = true;
    rig().RunTicks(1);
    EXPECT_EQ(rig().side2().port.writes.size(), before);
    EXPECT_FALSE(secondary().se.sofse);
    auto& t = core::SeTeTab.t[1];
    t.k.el.typ = 2;  // integrated totals
    t.k.tpn = 5;
    t.k.el.urs = 5;
    t.k.struk = 1;
    t.k.kanal = 4;
    t.k.la = 1;
    t.k.anzahl = 1;
    t.k.steuer = 2;
    t.k.zustand = core::kZustDue;
    secondary().se.sofse = true;
    rig().RunTicks(1);
    ASSERT_EQ(rig().side2().port.writes.size(), before + 1);
    const auto& w = rig().side2().port.writes.back().bytes;
    EXPECT_EQ(w[0], 0x68);
    EXPECT_EQ(w[4], 0x08);  // user data response
    EXPECT_EQ(w[6], 2);
}

// An answer spoiled on the wire is not a reply: the master logs the fault and repeats its request
// with the same FCB; a break after a good answer is logged and changes nothing.
struct SpoiledCase {
    const char* name;
    LinkRig::FrameFault fault;
    const char* spoiled;  // the master's record of the answer
    bool repeated;
};

void PrintTo(const SpoiledCase& c, std::ostream* os) { *os << c.name; }

class RigSpoiledAnswer : public Rig, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(RigSpoiledAnswer, SpoiledAnswersAreRepeatedBreaksAreOnlyLogged) {
    const SpoiledCase& c = GetParam();
    BringUp();
    ASSERT_EQ(rig().side2().framesWritten, 3);
    rig().side2().faults[4] = c.fault;
    rig().RunMs(2500);
    EXPECT_EQ(Count(c.spoiled), 1);
    EXPECT_EQ(Count("2|14|10 5B 01 5C 16"), c.repeated ? 1 : 0);
    EXPECT_EQ(Count("4|14|10 09 01 0A 16"), c.repeated ? 1 : 0);
    EXPECT_EQ(Count("2|event 32@1"), 0);
}
INSTANTIATE_TEST_SUITE_P(
    Faults, RigSpoiledAnswer,
    ::testing::Values(SpoiledCase{"Checksum", {false, 3, 0x01, 0, false}, "1|9|10 09 01 0B 16", true},
                      SpoiledCase{"LineError", {false, -1, 0, platform::kLineParity, false}, "1|1|10 09 01 0A 16 02", true},
                      SpoiledCase{"BreakAfter", {false, -1, 0, 0, true}, "1|1|05", false}),
    [](const ::testing::TestParamInfo<SpoiledCase>& i) { return std::string(i.param.name); });

// The operator's "send at once" waits while the master awaits a reply: the item does not cut into
// the exchange, and goes out once the station has answered.
TEST_F(Rig, SendAtOnceWaitsWhileAReplyIsAwaited) {
    master().bp.zztpoll = 2000;
    BringUp();
    rig().RunMs(300);
    rig().side2().silent = true;
    master().se.polltick = core::AllgVar.Tick;
    rig().RunTicks(1);
    ASSERT_EQ(master().se.lks, link::Lks::AwaitReply);
    const std::size_t poll = rig().side1().port.writes.size();
    auto& t = core::SeTeTab.t[0];
    t.k.kanal = 2;
    t.k.la = 1;
    t.k.anzahl = 1;
    t.k.steuer = 1;  // send/no reply
    t.k.el.typ = 100;
    t.k.tpn = 5;
    t.k.el.urs = 5;
    t.k.struk = 1;
    t.k.zustand = core::kZustDue;
    master().se.sofse = true;
    rig().RunMs(300);
    EXPECT_EQ(rig().side1().port.writes.size(), poll);
    rig().side2().silent = false;
    rig().RunMs(600);
    const auto& w = rig().side1().port.writes;
    ASSERT_EQ(w.size(), poll + 2);
    EXPECT_EQ(fakes::FakeSerialPort::Hex(w[poll].bytes), "10 5B 01 5C 16");  // the repeat
    EXPECT_EQ(w[poll + 1].bytes[0], 0x68);                                   // then the item
    EXPECT_EQ(w[poll + 1].bytes[4], 0x44);
}

// A send delay of the secondary station ends on its one-shot timer: the answer leaves 200 ms after
// the request arrived, and the master, whose reply time-out starts after its request, takes it.
TEST_F(Rig, SecondarySendDelayEndsOnItsTimer) {
    secondary().bp.sverz = 200;
    Start();
    rig().RunTicks(1);
    rig().RunMs(20);
    ASSERT_EQ(rig().side2().timer.starts, 1);
    EXPECT_EQ(rig().side2().timer.lastMs, 200U);
    rig().RunMs(1000);
    const auto& req = rig().side1().port.writes.at(0);
    const auto& ans = rig().side2().port.writes.at(0);
    EXPECT_EQ(fakes::FakeSerialPort::Hex(ans.bytes), "10 0B 01 0C 16");
    const std::uint64_t arrived = req.ms + 6;  // 5 octets of 11 bits at 9600 baud
    EXPECT_GE(ans.ms, arrived + 200);
    EXPECT_LT(ans.ms, arrived + 200 + LinkRig::kTickMs);
    EXPECT_EQ(Count("2|event 45@1"), 1);
}

// A request that is still arriving when the secondary station's delayed answer to the one before
// goes out (its first 3 octets before the answer, its last 2 after) is one unit: logged once, good,
// and answered once the answer before has left; also when the secondary's window takes in what
// its port read a few ms late, so that the first octets are taken in as the answer goes out.
class RigSplitRequest : public Rig, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(RigSplitRequest, RequestArrivingWhileTheAnswerGoesOutIsCompletedAndAnswered) {
    secondary().bp.sverz = 200;
    master().bp.zztpoll = 60000;
    Start();
    rig().RunMs(3000);
    ASSERT_EQ(master().se.uslstat & 1, 0) << "the link did not come up";
    ASSERT_EQ(master().se.lks, link::Lks::Idle);
    const std::size_t logged = Logged().size();
    auto& m = rig().side1();
    auto& s = rig().side2();
    s.silent = true;  // the master hears none of this
    s.chunk = 1;      // the secondary's receiver takes octet by octet
    s.takeInLagMs = GetParam();
    const Bytes status = FromHex("10 49 01 4A 16");
    m.port.writes.push_back({rig().Now(), status});
    // The answer leaves 200 ms after the request's last octet came in (6 ms at 9600 baud) and was
    // taken in.
    const std::uint64_t answerAt = rig().Now() + 6 + GetParam() + 200;
    const std::size_t before = s.port.writes.size();
    rig().RunUntil(answerAt - 4);
    ASSERT_EQ(s.port.writes.size(), before);
    // The second request's octets come in 2, 3, 4, 5 and 6 ms after this: 3 by the answer.
    m.port.writes.push_back({rig().Now(), status});
    rig().RunMs(300);
    ASSERT_GE(s.port.writes.size(), before + 1);
    EXPECT_EQ(s.port.writes[before].ms, answerAt);
    std::vector<std::string> got;
    const auto all = Logged();
    for (std::size_t i = logged; i < all.size(); ++i) got.push_back(Line(all[i]));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "3|40|10 49 01 4A 16",
                       "4|40|10 0B 01 0C 16",
                       "3|40|10 49 01 4A 16",  // its last octet came after the answer went out
                       "4|40|10 0B 01 0C 16",
                   }));
}
INSTANTIATE_TEST_SUITE_P(TakeInLag, RigSplitRequest, ::testing::Values(0U, 5U));

// The master's window takes in what its port read 30 ms late (a busy window). An E5h that its port
// read 11 ms before a class poll went out came before the poll: it is taken in before the poll is
// written, logged before it as unexpected, and the station's answer that follows is the reply.
TEST_F(Rig, BytesReadBeforeARequestAreTakenInBeforeItGoesOut) {
    master().bp.vwe5 = 3;
    secondary().bp.vwe5 = 3;
    master().bp.zztpoll = 60000;
    BringUp();
    rig().RunMs(500);
    ASSERT_EQ(master().se.lks, link::Lks::Idle);
    auto& m = rig().side1();
    auto& s = rig().side2();
    m.takeInLagMs = 30;
    master().se.polltick = core::AllgVar.Tick + 1;  // the poll goes out at the tick after next
    rig().RunUntil(rig().NextTickAt() + rig().TickMs() - 11 - 2);  // an E5h arrives 11 ms before it
    s.port.writes.push_back({rig().Now(), {0xE5}});
    const std::size_t logged = Logged().size();
    const std::size_t polls = m.port.writes.size();
    rig().RunMs(300);
    ASSERT_EQ(m.port.writes.size(), polls + 1);
    const std::string poll = fakes::FakeSerialPort::Hex(m.port.writes[polls].bytes);
    std::vector<std::string> got;
    const auto all = Logged();
    for (std::size_t i = logged; i < all.size(); ++i) got.push_back(Line(all[i]));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "1|21|E5",  // read before the poll went out: no reply to it
                       "2|40|" + poll,
                       "3|40|" + poll,
                       "4|40|E5",
                       "1|40|E5",  // the station's answer is the reply
                   }));
    EXPECT_EQ(master().se.lks, link::Lks::Idle);
}

// The single character E5h by bp.vwe5 at both ends: as the acknowledgement of the reset (1 and 3)
// and as the answer no data (3 only); the master takes each as the reply it awaits.
struct Vwe5Case {
    std::int32_t vwe5;
    std::vector<std::string> answers;  // status of link, ACK, no data
};

void PrintTo(const Vwe5Case& c, std::ostream* os) { *os << "vwe5 " << c.vwe5; }

class RigSingleCharacter : public Rig, public ::testing::WithParamInterface<Vwe5Case> {};

TEST_P(RigSingleCharacter, SingleCharacterAnswersByVwe5) {
    const Vwe5Case& c = GetParam();
    master().bp.vwe5 = c.vwe5;
    secondary().bp.vwe5 = c.vwe5;
    BringUp();
    std::vector<std::string> answers;
    for (const auto& w : rig().side2().port.writes) answers.push_back(fakes::FakeSerialPort::Hex(w.bytes));
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(Count("2|event 45@1"), 1);
    for (const auto& r : Logged()) EXPECT_GE(+r.stat, 40) << Line(r);
    EXPECT_EQ(master().se.lks, link::Lks::Idle);
}
INSTANTIATE_TEST_SUITE_P(Vwe5, RigSingleCharacter,
                         ::testing::Values(Vwe5Case{0, {"10 0B 01 0C 16", "10 00 01 01 16", "10 09 01 0A 16"}},
                                           Vwe5Case{1, {"10 0B 01 0C 16", "E5", "10 09 01 0A 16"}},
                                           Vwe5Case{3, {"10 0B 01 0C 16", "E5", "E5"}}),
                         [](const ::testing::TestParamInfo<Vwe5Case>& i) { return "Vwe5Is" + std::to_string(i.param.vwe5); });

// ---------------------------------------------------------------- two stations, broadcast

TEST_F(Rig, TwoStationsAreBroughtUpInTurnThenPolledAlternately) {
    for (auto* c : {&master(), &secondary()}) {
        c->bp.la.a[1] = 2;
        c->bp.la.anz = 2;
    }
    master().bp.zztpoll = 1000;
    Start();
    rig().RunMs(4000);
    EXPECT_EQ(Count("2|event 45@1"), 1);
    EXPECT_EQ(Count("2|event 45@2"), 1);
    EXPECT_EQ(Count("3|event 44@1"), 1);
    EXPECT_EQ(Count("3|event 44@2"), 1);
    std::vector<std::string> polls;
    for (const auto& s : Sent(2)) {
        if (s.find("10 7B") != std::string::npos || s.find("10 5B") != std::string::npos) polls.push_back(s);
    }
    ASSERT_GE(polls.size(), 4U);
    // Each station has its own FCB memory: both start with FCB 1.
    EXPECT_EQ(std::vector<std::string>(polls.begin(), polls.begin() + 4),
              (std::vector<std::string>{"40|10 7B 01 7C 16", "40|10 7B 02 7D 16", "40|10 5B 01 5C 16", "40|10 5B 02 5D 16"}));
    for (const auto& r : Logged()) EXPECT_GE(+r.stat, 40) << Line(r);
}

// A request for access demand to the broadcast address: the station with class 1 data (a stored
// command reply) answers with status of link and ACD.
TEST_F(Rig, BroadcastAccessDemandIsAnsweredByTheStationWithClass1Data) {
    for (auto* c : {&master(), &secondary()}) {
        c->bp.la.a[1] = 2;
        c->bp.la.anz = 2;
    }
    Start();
    rig().RunMs(1500);
    // Station 2 holds the reply to a command.
    link::T_Antwort a{};
    const Bytes cmd = Variable({0x73, 0x02, 104, 0x01, 0x06, 0x01, 0x00, 0x00});
    a.lg = static_cast<std::uint16_t>(cmd.size());
    a.stat = 40;
    std::memcpy(a.b, cmd.data(), cmd.size());
    link::SetStoredReply(secondary(), 1, a);
    // Request for access demand (PRM, fc 8) to the broadcast address, sent as a raw fixed frame.
    const Bytes req = {0x10, 0x48, 0xFF, 0x47, 0x16};
    rig().side1().port.writes.push_back({rig().Now(), req});
    rig().RunMs(100);
    EXPECT_EQ(LinesFrom("3|40|10 48 FF 47 16", 3), (std::vector<std::string>{
                                                       "3|40|10 48 FF 47 16",
                                                       "4|40|10 2B 02 2D 16",  // status of link, ACD, station 2
                                                       "1|21|10 2B 02 2D 16",  // the master did not ask
                                                   }));
}

// ---------------------------------------------------------------- commands and stored replies

// A command (TI 104, cause 6) as a send item of the master: the secondary acknowledges it with
// ACD (its stored reply is class 1 data), the master then polls class 1 and gets the mirror with
// cause 7 and ACD cleared (nothing else pending), and polls class 2 again.
TEST_F(Rig, CommandMirrorAsClass1ReplyWithAcd) {
    master().bp.zztpoll = 1000;
    BringUp();
    rig().RunMs(300);
    auto& t = core::SeTeTab.t[8];  // telegram 9: TI 104 by default
    t.k.kanal = 2;
    t.k.la = 1;
    t.k.steuer = 0;
    t.k.el.typ = 104;
    t.k.tpn = 6;
    t.k.el.urs = 6;
    t.k.struk = 1;
    t.k.anzahl = 1;
    t.k.zustand = core::kZustDue;
    rig().RunMs(3000);
    EXPECT_EQ(LinesFrom("2|40|68 08 08 68 53 01 68 01 06 00 00 00 C3 16", 12),
              (std::vector<std::string>{
                  "2|40|68 08 08 68 53 01 68 01 06 00 00 00 C3 16",  // command, send/confirm, FCB 0
                  "3|40|68 08 08 68 53 01 68 01 06 00 00 00 C3 16",
                  "4|40|10 20 01 21 16",                             // ACK, ACD: class 1 data
                  "1|40|10 20 01 21 16",
                  "2|40|10 7A 01 7B 16",                             // class 1 poll, FCB 1
                  "3|40|10 7A 01 7B 16",
                  "4|40|68 08 08 68 08 01 68 01 07 00 00 00 79 16",  // the mirror, cause 7, ACD cleared
                  "1|40|68 08 08 68 08 01 68 01 07 00 00 00 79 16",
                  "2|40|10 5B 01 5C 16",                             // back to class 2, FCB 0
                  "3|40|10 5B 01 5C 16",
                  "4|40|10 09 01 0A 16",
                  "1|40|10 09 01 0A 16",
              }));
    EXPECT_EQ(link::GetStoredReply(secondary(), 0).lg, 0);
}

struct PauseCase {
    const char* name;
    link::LinkTestFlag lt;  // link-test flag of the secondary that spoils its answers
    const char* answer;  // the secondary's answer to the class 2 poll
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
class RigPause : public Rig, public ::testing::WithParamInterface<PauseCase> {};

// A NACK or a DFC in reply to a poll: the master pauses bp.zztl seconds, then asks for the status.
TEST_P(RigPause, MasterPausesThenAsksForTheStatus) {
    const PauseCase& c = GetParam();
    master().bp.zztl = 1;
    master().bp.zztpoll = 60000;
    BringUp();
    rig().RunMs(200);
    secondary().se.lt[c.lt] = true;
    master().se.polltick = core::AllgVar.Tick;  // the next poll now
    const std::size_t before = rig().side1().port.writes.size();
    rig().RunMs(200);
    EXPECT_EQ(Count(std::string("1|") + (c.lt == link::kLtSetDfc ? "19" : "40") + "|" + c.answer), 1);
    EXPECT_EQ(master().se.lks, link::Lks::Pause);
    secondary().se.lt[c.lt] = false;
    rig().RunMs(1500);
    const auto& w = rig().side1().port.writes;
    ASSERT_EQ(w.size(), before + 2);
    EXPECT_EQ(fakes::FakeSerialPort::Hex(w[before].bytes).substr(0, 5), "10 5B");
    EXPECT_EQ(fakes::FakeSerialPort::Hex(w[before + 1].bytes), "10 49 01 4A 16");
    // The pause: SekTicks(1) ticks from the reply, within a tick of the poll's round trip.
    const std::uint64_t pause = w[before + 1].ms - w[before].ms;
    EXPECT_GE(pause, (core::SekTicks(1) - 1) * LinkRig::kTickMs);
    EXPECT_LE(pause, (core::SekTicks(1) + 2) * LinkRig::kTickMs);
    EXPECT_EQ(master().se.lks, link::Lks::Idle);
    EXPECT_EQ(Count("2|event 32@1"), 0);
}

INSTANTIATE_TEST_SUITE_P(NackAndDfc, RigPause,
                         ::testing::Values(PauseCase{"Nack", link::kLtNack, "10 01 01 02 16"},
                                           PauseCase{"Dfc", link::kLtSetDfc, "10 19 01 1A 16"}),
                         [](const ::testing::TestParamInfo<PauseCase>& i) { return std::string(i.param.name); });

// A request that arrives while the secondary station still owes an answer is logged with 23 and
// gets no answer of its own.
TEST_F(Rig, RequestWhileAnAnswerIsOwedIsMarked23) {
    BringUp();
    rig().RunMs(500);
    // Two requests in one chunk: the second arrives before the secondary's pass answers the first.
    Bytes two = Fixed(0x49, 1);
    const Bytes second = Fixed(0x49, 1);
    two.insert(two.end(), second.begin(), second.end());
    const std::size_t before = Logged().size();
    rig().side1().port.writes.push_back({rig().Now(), two});
    rig().RunMs(30);
    const auto all = Logged();
    std::vector<std::string> got;
    for (std::size_t i = before; i < all.size(); ++i) {
        if (all[i].ek == 3 || all[i].ek == 4) got.push_back(Line(all[i]));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"3|40|10 49 01 4A 16", "3|23|10 49 01 4A 16", "4|40|10 0B 01 0C 16"}));
}

// ---------------------------------------------------------------- modem

class ModemRig : public Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        for (auto* c : {&master(), &secondary()}) {
            c->wm.vorh = 1;
            c->wm.link = 3;
            c->wm.dauer = 100;
            c->wm.connect.setBytes("CONNECT");
            c->wm.brk.setBytes("ATH0");
        }
        SetText(2002, "waiting");
        SetText(2003, "ready");
        SetText(2006, "maximum time");
        SetText(2007, "link time-out");
    }
    // The modem reports a connection on channel ch.
    void Connect(LinkRig::Side& s) { s.port.Receive(FromHex("0D 0A 43 4F 4E 4E 45 43 54 20 39 36 30 30 0D 0A")); }
};

TEST_F(ModemRig, ConnectLinkProcedureLinkTimeOutHangUp) {
    Start();
    rig().RunTicks(2);
    EXPECT_EQ(Count("0|text waiting"), 2);  // on both channels
    EXPECT_EQ(master().se.lks, link::Lks::ModemWaiting);
    Connect(rig().side1());
    Connect(rig().side2());
    EXPECT_EQ(master().se.lks, link::Lks::ModemConnected);
    EXPECT_EQ(secondary().se.lks, link::Lks::ModemConnected);
    EXPECT_EQ(Count("1|51|0D 0A 43 4F 4E 4E 45 43 54 20 39 36 30 30 0D 0A"), 1);
    rig().RunMs(1100);
    EXPECT_EQ(Count("0|text ready"), 2);
    // Connected: the link procedure runs and brings the link up.
    rig().RunTicks(5);
    EXPECT_EQ(Count("2|event 45@1"), 1);
    // The secondary stops answering: after wm.link seconds without a good frame the master hangs up.
    rig().side2().silent = true;
    const std::uint32_t silentFrom = core::AllgVar.Tick;
    while (master().se.lks != link::Lks::ModemHangUp && core::AllgVar.Tick - silentFrom < 200) rig().RunTicks(1);
    ASSERT_EQ(master().se.lks, link::Lks::ModemHangUp);
    EXPECT_EQ(Lines().back(), "0|text link time-out");
    // Ticks, not passes: the time-out ran wm.link seconds of ticks from the last good frame.
    EXPECT_LE(core::AllgVar.Tick - silentFrom, core::SekTicks(3) + 1);
    rig().RunTicks(21);
    EXPECT_EQ(rig().side1().port.LastWriteHex(), "41 54 48 30 0D 0A");  // ATH0 CR LF
    rig().RunTicks(21);
    EXPECT_EQ(master().se.lks, link::Lks::ModemWaiting);
}

}  // namespace
}  // namespace z102::testing

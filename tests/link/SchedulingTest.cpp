// Send scheduling: which due item goes next, repeat counts and intervals, list cycles with rows
// per cycle, the editor's cycle message, minute triggers, the operator's request.

#include <gtest/gtest.h>

#include "core/SendListRows.h"
#include "platform/MainWindowPost.h"
#include "tests/link/TxTestSupport.h"

namespace z102::testing {
namespace {

class SchedulingTest : public TxFixture {
protected:
    void SetUp() override {
        TxFixture::SetUp();
        // Telegrams of a type a frame can be built of (type 0 of the zeroed records is never sent):
        // a request without objects, so the frames are as short as the timings below assume.
        for (auto& t : core::SeTeTab.t) t.k.el.typ = kRequestWithoutObjects;
    }
    static constexpr std::uint8_t kRequestWithoutObjects = 100;
    core::T_SeTe& Tel(int n) { return core::SeTeTab.t[n - 1]; }
    core::T_SeLi& List(int n) { return core::SeLiTab.l[n - 1]; }
    void Due(core::T_SeTeKopf& k, std::int32_t kanal = 2) {
        k.kanal = kanal;
        k.zustand = core::kZustDue;
    }
    void FillList(core::T_SeLi& l, int count, std::uint8_t typ = 2) {
        for (int i = 0; i < count; ++i) l.el[i] = {static_cast<std::uint32_t>(i + 1), 0, 1, typ, 3, 0};
        core::ListeZaehlen(l);
        l.k.kanal = 2;
    }
    // Object addresses of the frame last sent (one-octet addresses, objects of TI 2 with signatures).
    std::vector<int> SentRows() {
        const auto& te = ch().se.te;
        std::vector<int> rows;
        const int n = te.b[core::AllgVar.TypI + 1];
        for (int i = 0; i < n; ++i) rows.push_back(te.b[core::AllgVar.OaI + 7 * i]);
        return rows;
    }
    // The records the log holds of frames channel 1 sent.
    std::vector<LoggedRecord> LoggedSent() {
        std::vector<LoggedRecord> out;
        for (const auto& r : Logged())
            if (r.ek == ch().se.snr) out.push_back(r);
        return out;
    }
    // The item number of each frame sent in `passes` link-cycle passes (by its TI: telegram k has TI k + 20).
    std::vector<int> SendOrder(int passes) {
        std::vector<int> order;
        for (int i = 0; i < passes; ++i) {
            port.writes.clear();
            Pass();
            if (!port.writes.empty()) order.push_back(ch().se.te.b[core::AllgVar.TypI]);
        }
        return order;
    }
};

TEST_F(SchedulingTest, TelegramsBeforeListsLowestNumberFirst) {
    for (int n : {7, 3, 12}) {
        Tel(n).k.anzahl = 1;
        Tel(n).k.el.typ = static_cast<std::uint8_t>(100 + n);
        Due(Tel(n).k);
    }
    FillList(List(2), 1, 103);
    List(2).k.anzahl = 1;
    Due(List(2).k);
    List(2).k.el.typ = 0;
    // 3, 7, 12 (ti 103, 107, 112), then the list (its rows' TI 103).
    EXPECT_EQ(SendOrder(5), (std::vector<int>{103, 107, 112, 103}));
    EXPECT_EQ(List(2).k.zustand, core::kZustIdle);
}

TEST_F(SchedulingTest, RepeatCountAndInterval) {
    struct Case {
        const char* name;
        std::int32_t anzahl;
        std::int32_t intervall;
        int passes;
        int sends;
        std::int32_t zustand;
    };
    const Case cases[] = {
        {"ThreeInARow", 3, 0, 5, 3, core::kZustIdle},
        {"Endless", 0, 0, 6, 6, core::kZustIntervalStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& t = Tel(1);
        t.k.anzahl = c.anzahl;
        t.k.intervall = c.intervall;
        Due(t.k);
        port.writes.clear();
        for (int i = 0; i < c.passes; ++i) Pass();
        EXPECT_EQ(static_cast<int>(port.writes.size()), c.sends);
        EXPECT_EQ(t.k.zustand, c.zustand);
        if (c.anzahl > 0) {
            EXPECT_EQ(t.k.gesendet, 0);
        }
        core::AlleStart();
    }
}

// The end of a transmission asks for a pass of the cycle at once, which sends the next due frame:
// an endless item without interval goes out back to back as the line takes it, not once a tick.
TEST_F(SchedulingTest, EndlessItemGoesOutBackToBack) {
    auto& t = Tel(1);
    t.k.anzahl = 0;
    t.k.intervall = 0;
    Due(t.k);
    port.writes.clear();
    constexpr int kTicks = 4;
    for (int i = 0; i < kTicks; ++i) Tick();
    ASSERT_GT(port.writes.size(), static_cast<std::size_t>(kTicks));
    const std::uint64_t gap = port.writes[1].ms - port.writes[0].ms;
    EXPECT_LT(gap, 54U);
    for (std::size_t i = 1; i < port.writes.size(); ++i) EXPECT_EQ(port.writes[i].ms - port.writes[i - 1].ms, gap) << i;
}

TEST_F(SchedulingTest, IntervalDelaysTheNextSend) {
    auto& t = Tel(1);
    t.k.anzahl = 2;
    t.k.intervall = 1000;
    Due(t.k);
    Tick();
    ASSERT_EQ(port.writes.size(), 1U);
    const std::uint32_t built = core::AllgVar.Tick;
    // The next search starts the interval, the send follows once it has passed.
    std::uint32_t second = 0;
    for (int i = 0; i < 40 && second == 0; ++i) {
        Tick();
        if (port.writes.size() == 2) second = core::AllgVar.Tick;
    }
    EXPECT_EQ(second, built + 1 + core::SekTicks(1.0F));
    EXPECT_EQ(t.k.zustand, core::kZustIdle);
}

TEST_F(SchedulingTest, NoUserDataFlagDropsDueItems) {
    Due(Tel(2).k);
    Tel(4).k.kanal = 2;
    Tel(4).k.zustand = core::kZustIntervalStart;
    ch().se.lt[link::kLtNoUserData] = true;
    Tick();
    EXPECT_TRUE(port.writes.empty());
    // NaechstesTel does not even look; the items fall back when examined without the search's guard.
    EXPECT_FALSE(link::SeFaellig(ch(), Tel(2).k, false));
    EXPECT_EQ(Tel(2).k.zustand, core::kZustIdle);
}

TEST_F(SchedulingTest, ItemsOfTheOtherChannelWait) {
    Due(Tel(1).k, 4);
    Tick();
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(Tel(1).k.zustand, core::kZustDue);
}

TEST_F(SchedulingTest, ListCyclesFollowRowsPerCycle) {
    auto& l = List(1);
    FillList(l, 5);
    l.k.zeilen = 2;
    l.k.anzahl = 0;
    l.k.hwnd = 1234;
    Due(l.k);
    std::vector<std::vector<int>> frames;
    for (int i = 0; i < 4; ++i) {
        port.writes.clear();
        Pass();  // one frame per pass; with interval 0 the next cycle follows at once
        ASSERT_EQ(port.writes.size(), 1U);
        frames.push_back(SentRows());
    }
    EXPECT_EQ(frames, (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 1}, {2, 3}}));
    EXPECT_EQ(Posts(platform::WM_SELISCHRITT), 4);
}

TEST_F(SchedulingTest, ListCycleOfAllRowsStartsAtRowOne) {
    auto& l = List(1);
    FillList(l, 5);
    l.el[2].urs = 5;  // row 3 needs a frame of its own
    l.k.zeilen = 0;
    l.k.anzahl = 2;
    l.k.hwnd = 1234;
    Due(l.k);
    std::vector<std::vector<int>> frames;
    for (int i = 0; i < 10; ++i) {
        port.writes.clear();
        Pass();
        if (!port.writes.empty()) frames.push_back(SentRows());
    }
    EXPECT_EQ(frames, (std::vector<std::vector<int>>{{1, 2}, {3}, {4, 5}, {1, 2}, {3}, {4, 5}}));
    // One message per whole cycle, not per frame.
    EXPECT_EQ(Posts(platform::WM_SELISCHRITT), 2);
    EXPECT_EQ(l.k.zustand, core::kZustIdle);
}

TEST_F(SchedulingTest, FailedCycleMessageForgetsTheEditor) {
    auto& l = List(1);
    FillList(l, 1);
    l.k.hwnd = 99;
    services.post.accept = false;
    link::SeLiSchrittMeld(l);
    EXPECT_EQ(l.k.hwnd, 0U);
    link::SeLiSchrittMeld(l);
    EXPECT_EQ(Posts(platform::WM_SELISCHRITT), 1);
}

TEST_F(SchedulingTest, ListWithoutActiveRowsStopsInsteadOfLooping) {
    auto& l = List(3);
    FillList(l, 4);
    for (auto& e : l.el) e.aktiv = 0;  // stale counts: aktanz 4, letzte 4
    Due(l.k);
    Tick();
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(l.k.zustand, core::kZustIdle);
    EXPECT_EQ(l.aktanz, 0);
    EXPECT_EQ(l.letzte, 0);
}

// Rows of a type no frame can be built of (as a list file or a paste can give them) are passed
// over: they never go out as an ASDU that announces an object and carries none.
TEST_F(SchedulingTest, ListRowsOfATypeThatCannotBeBuiltAreNeverSent) {
    for (const std::uint8_t bad : {0, 128, 133, 200}) {
        SCOPED_TRACE(static_cast<int>(bad));
        // Rows 1 and 3 of TI 2 around an active row of the bad type: one frame of rows 1 and 3.
        auto& l = List(1);
        l = core::T_SeLi{};
        FillList(l, 3);
        l.el[1].typ = bad;
        l.k.zeilen = 0;
        l.k.anzahl = 1;
        Due(l.k);
        std::vector<std::vector<int>> frames;
        for (int i = 0; i < 6; ++i) {
            port.writes.clear();
            Pass();
            if (port.writes.empty()) continue;
            EXPECT_EQ(ch().se.te.b[core::AllgVar.TypI], 2) << "frame " << frames.size() + 1;
            frames.push_back(SentRows());
        }
        EXPECT_EQ(frames, (std::vector<std::vector<int>>{{1, 3}}));
        EXPECT_EQ(l.k.zustand, core::kZustIdle);

        // A list whose only active row has the bad type sends nothing and stops.
        auto& only = List(2);
        only = core::T_SeLi{};
        FillList(only, 1, bad);
        Due(only.k);
        port.writes.clear();
        Tick();
        EXPECT_TRUE(port.writes.empty());
        EXPECT_EQ(only.k.zustand, core::kZustIdle);
    }
}

TEST_F(SchedulingTest, SendOfAListWithARowThatCannotBeSentNamesTheRow) {
    core::Setup.startOnline = 1;
    ch().bp.cnr = 1;
    SetText(core::kTxtSeLiSendUnsendbar, "row %d type %d");
    const struct {
        int row;
        std::uint8_t typ;
    } cases[] = {{2, 0}, {3, 133}, {1, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto& l = List(5);
        l = core::T_SeLi{};
        FillList(l, 3);
        l.el[c.row - 1].typ = c.typ;
        const auto shown = services.prompt.shown.size();
        link::SeLiRequest(5);
        ASSERT_EQ(services.prompt.shown.size(), shown + 1);
        EXPECT_EQ(services.prompt.shown.back().message, "row " + std::to_string(c.row) + " type " + std::to_string(c.typ));
        EXPECT_EQ(services.prompt.shown.back().type, platform::DialogType::Error);
        EXPECT_EQ(l.k.zustand, core::kZustIdle);
    }
    // An inactive row of such a type is no obstacle.
    auto& l = List(5);
    l.el[0].aktiv = 0;
    l.el[0].typ = 0;
    l.el[1].typ = 2;
    l.el[2].typ = 2;
    core::ListeZaehlen(l);
    const auto shown = services.prompt.shown.size();
    link::SeLiRequest(5);
    EXPECT_EQ(services.prompt.shown.size(), shown);
    EXPECT_EQ(l.k.zustand, core::kZustDue);
}

// An item of a type no frame can be built of (as a damaged or foreign parameter file gives it):
// the operator's send is refused with a message that names the item, a trigger passes it over
// without a message; nothing reaches the line or the log. Type 1 is the control that goes out.
TEST_F(SchedulingTest, AnItemOfATypeNoFrameCanBeBuiltOfIsNeverSent) {
    core::Setup.startOnline = 1;
    ch().bp.cnr = 1;
    SetText(link::kTxtSeTeSendUnsendbar, "telegram %d %s type %d");
    SetText(core::kTxtSeLiSendUnsendbar, "row %d type %d");
    enum class Item { Telegram, ListRow };
    enum class Way { Operator, Trigger };
    // Trigger 8 with parameter 257 + 9: any frame of function 9 (request status of link).
    constexpr std::int32_t kTrigAnswer = 8;
    constexpr std::uint16_t kParFunction9 = 257 + 9;
    constexpr int kItem = 3;
    for (const std::uint8_t typ : {0, 200, 1}) {
        for (const Item item : {Item::Telegram, Item::ListRow}) {
            for (const Way way : {Way::Operator, Way::Trigger}) {
                const bool telegram = item == Item::Telegram;
                SCOPED_TRACE(std::string("type ") + std::to_string(typ) + (telegram ? ", telegram" : ", list row") +
                             (way == Way::Operator ? ", operator" : ", trigger"));
                core::AlleStart();
                core::T_SeTeKopf* k = nullptr;
                if (telegram) {
                    auto& t = Tel(kItem);
                    t.k.el.typ = typ;
                    t.k.name.set("Meter");
                    k = &t.k;
                } else {
                    auto& l = List(kItem);
                    l = core::T_SeLi{};
                    FillList(l, 1, typ);
                    k = &l.k;
                }
                k->kanal = 2;
                k->anzahl = 1;
                k->ausl = way == Way::Trigger ? kTrigAnswer : 0;
                k->auslpar = kParFunction9;
                port.writes.clear();
                services.prompt.shown.clear();
                const std::size_t sentBefore = LoggedSent().size();

                if (way == Way::Operator) {
                    if (telegram) link::SeTeRequest(kItem);
                    else link::SeLiRequest(kItem);
                } else {
                    Feed("10 49 01 4A 16");
                    TimeOut();
                }
                for (int i = 0; i < 4; ++i) Pass();

                const auto sent = LoggedSent();
                std::vector<std::string> messages;
                for (const auto& m : services.prompt.shown) messages.push_back(m.message);
                const std::size_t typI = static_cast<std::size_t>(core::AllgVar.TypI);
                if (typ == 1) {
                    EXPECT_EQ(port.writes.size(), 1U);
                    EXPECT_EQ(sent.size(), sentBefore + 1);
                    if (sent.size() == sentBefore + 1 && sent.back().b.size() > typI) {
                        EXPECT_EQ(sent.back().b[typI], 1);
                    }
                    EXPECT_EQ(messages, std::vector<std::string>{});
                } else {
                    EXPECT_TRUE(port.writes.empty()) << port.LastWriteHex();
                    EXPECT_EQ(sent.size(), sentBefore) << "logged as sent: " << (sent.empty() ? "" : sent.back().Short());
                    EXPECT_EQ(k->zustand, core::kZustIdle);
                    const std::string named = (telegram ? "telegram 3 Meter type " : "row 1 type ") + std::to_string(typ);
                    const std::vector<std::string> expected =
                        way == Way::Operator ? std::vector<std::string>{named} : std::vector<std::string>{};
                    EXPECT_EQ(messages, expected);
                    if (way == Way::Operator && !services.prompt.shown.empty()) {
                        EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
                    }
                }
                k->ausl = 0;
                if (!telegram) List(kItem) = core::T_SeLi{};
            }
        }
        Tel(kItem).k.el.typ = 1;
    }
}

TEST_F(SchedulingTest, SecondaryNotesClass1AndClass2Items) {
    SetRole(link::kFktSecondary);
    Due(Tel(2).k);
    FillList(List(3), 2);
    Due(List(3).k);
    List(3).k.antyp = 129 + 2;
    link::NaechstesTel(ch());
    EXPECT_EQ(ch().se.nrcl1, 15);
    EXPECT_EQ(ch().se.nrcl2, 2);
    EXPECT_TRUE(ch().se.class1);
}

TEST_F(SchedulingTest, MasterSendsItemsOfTheCurrentStationOnly) {
    ch().bp.la.anz = 2;
    ch().bp.la.a[0] = 5;
    ch().bp.la.a[1] = 6;
    SetRole(link::kFktPollingMaster);
    ch().se.la = 5;
    Tel(1).k.la = 6;
    Due(Tel(1).k);
    Tel(2).k.la = core::AllgVar.globla;
    Due(Tel(2).k);
    link::NaechstesTel(ch());
    EXPECT_EQ(ch().se.nrcl1, 2) << "broadcast items are due with any station";
    Tel(2).k.zustand = core::kZustIdle;
    link::NaechstesTel(ch());
    EXPECT_EQ(ch().se.nrcl1, -1);
    ch().se.la = 6;
    link::NaechstesTel(ch());
    EXPECT_EQ(ch().se.nrcl1, 1);
    // A raw frame of kind 131 ignores the address.
    ch().se.la = 5;
    Tel(1).k.el.typ = 131;
    link::NaechstesTel(ch());
    EXPECT_EQ(ch().se.nrcl1, 1);
}

TEST_F(SchedulingTest, MinuteTriggers) {
    ch().bp.fkt = link::kFktPollingMaster;
    struct Case {
        std::int32_t ausl;
        std::uint16_t n;
        int minute;
        bool due;
    };
    const Case cases[] = {{11, 17, 17, true}, {11, 17, 18, false}, {12, 5, 10, true},
                          {12, 5, 11, false}, {12, 0, 0, false},   {0, 17, 17, false}};
    for (const auto& c : cases) {
        core::AlleStart();
        auto& t = Tel(1);
        t.k.ausl = c.ausl;
        t.k.auslmin = c.n;
        t.k.kanal = 2;
        t.k.antyp = 140;
        core::AllgVar.min = c.minute;
        link::CheckZyklAll();
        EXPECT_EQ(t.k.zustand == core::kZustDue, c.due) << c.ausl << " " << c.n << " " << c.minute;
        if (c.due) {
            EXPECT_EQ(t.k.antyp, 0);
        }
        EXPECT_EQ(core::AllgVar.anstzeit, c.ausl >= 11);
    }
    // A channel without link procedure takes no timed triggers, but the flag stays set.
    ch().bp.fkt = link::kFktNone;
    Tel(1).k.ausl = 11;
    Tel(1).k.zustand = core::kZustIdle;
    core::AllgVar.min = 17;
    link::CheckZyklAll();
    EXPECT_EQ(Tel(1).k.zustand, core::kZustIdle);
    EXPECT_TRUE(core::AllgVar.anstzeit);
}

TEST_F(SchedulingTest, OperatorRequestChecks) {
    SetRole(link::kFktPollingMaster);
    core::Setup.startOnline = 1;
    ch().bp.cnr = 1;
    auto& k = Tel(1).k;
    k.kanal = 2;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqLinkDown);
    ch().se.uslstat = 0;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqOk);
    ch().se.lt[link::kLtNoUserData] = true;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqLinkTest);
    ch().se.uslstat = 1;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqLinkTest)
        << "the link test refuses even where the link question would be asked (Yes would send)";
    ch().bp.cnr = 0;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqNoPort);
    core::Setup.startOnline = 0;
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqOffline) << "the last applicable test wins";
    ch().se.lt[link::kLtNoUserData] = false;

    // Confirmed with the link down: due, and sent at once.
    k.antyp = 140;
    link::SeRequestApply(k, link::kSeReqLinkDown);
    EXPECT_EQ(k.zustand, core::kZustDue);
    EXPECT_EQ(k.antyp, 0);
    EXPECT_TRUE(ch().se.sofse);
}

TEST_F(SchedulingTest, OperatorRequestAsksBeforeSendingToAStationWithoutLink) {
    SetRole(link::kFktSecondary);
    core::Setup.startOnline = 1;
    ch().bp.cnr = 1;
    SetText(871, "link down");
    auto& k = Tel(3).k;
    k.kanal = 2;
    k.la = 1;
    services.prompt.answers = {platform::Answer::No, platform::Answer::Yes};
    link::SeRequest(k);
    EXPECT_EQ(k.zustand, core::kZustIdle);
    EXPECT_FALSE(ch().se.sofse);
    link::SeRequest(k);
    EXPECT_EQ(k.zustand, core::kZustDue);
    EXPECT_TRUE(ch().se.sofse);
    EXPECT_EQ(ch().se.la, 1);
    ASSERT_EQ(services.prompt.shown.size(), 2U);
    EXPECT_EQ(services.prompt.shown[0].message, "link down");
    EXPECT_EQ(services.prompt.shown[0].buttons, platform::Buttons::YesNo);

    // Offline: an error, nothing changes.
    core::Setup.startOnline = 0;
    k.zustand = core::kZustIdle;
    link::SeRequest(k);
    EXPECT_EQ(k.zustand, core::kZustIdle);
    EXPECT_EQ(services.prompt.shown.back().type, platform::DialogType::Error);
    // A list without active rows is refused.
    core::Setup.startOnline = 1;
    const auto shown = services.prompt.shown.size();
    link::SeLiRequest(4);
    EXPECT_EQ(services.prompt.shown.size(), shown + 1);
    EXPECT_EQ(List(4).k.zustand, core::kZustIdle);
}

TEST_F(SchedulingTest, SendAtOnceIsDroppedByInitAndStopAndWaitsForAReply) {
    ch().se.sofse = true;
    EXPECT_TRUE(link::CanSendAtOnce(ch()));
    ch().se.wquit = true;
    EXPECT_FALSE(link::CanSendAtOnce(ch()));
    ch().se.wquit = false;
    ch().se.sendq = core::Sendq::Class2;
    EXPECT_FALSE(link::CanSendAtOnce(ch()));
    ch().se.sendq = core::Sendq::None;
    core::AlleStart();
    EXPECT_FALSE(ch().se.sofse);
    ch().se.sofse = true;
    core::ComInit(ch());
    EXPECT_FALSE(ch().se.sofse);
}

}  // namespace
}  // namespace z102::testing

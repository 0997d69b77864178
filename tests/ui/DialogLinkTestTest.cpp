// The link test window: its items from the count text, the flags of its channel following the
// boxes, one window for both channels, every flag cleared on closing (and when the window goes with
// the main window), and the effect on frames and on the operator's send request.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Texts.h"
#include "core/Records.h"
#include "link/Frames.h"
#include "link/Scheduling.h"
#include "tests/fakes/Fakes.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {


std::string Hex(const std::uint8_t* b, int n) {
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", b[i]);
        s += buf;
    }
    return s;
}

int Ticked(const bool (&lt)[kLinkTestFlags]) {
    int n = 0;
    for (bool b : lt) n += b ? 1 : 0;
    return n;
}

class LinkTestWindow : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::FreshStartEnglish();
        if (HasFatalFailure()) return;
        main_ = std::make_unique<QWidget>();
    }
    void TearDown() override {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Z2DatInit();
    }
    // Ticks or clears item i as a click of its box does.
    static void Tick(int i, bool on) {
        fmLnk()->chlbLnk->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    fakes::FakeServices services_;
    std::unique_ptr<QWidget> main_;
};

TEST(LinkTestItems, CountTextGivesAtMostTheThirteenFlags) {
    const struct {
        const char* text;
        int items;
    } cases[] = {{"10", 10}, {"13", 13}, {"14", 13}, {"99", 13}, {"0", 0}, {"-1", 0}, {"ten", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(LnkItemCount(c.text), c.items) << '"' << c.text << '"';
}

TEST_F(LinkTestWindow, OpensWithTheItemsOfTheTextsNoneTickedAndFlagsFollowTheBoxes) {
    LnkOpen(2, main_.get());
    TfmLnk* w = fmLnk();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Channel(), 2);
    EXPECT_EQ(w->windowTitle().toStdString(), core::TxtHolen(1295) + "2");
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->btnExit->text().toStdString(), core::TxtHolen(1310));
    ASSERT_EQ(w->chlbLnk->count(), LnkItemCount(core::TxtHolen(1296)));
    for (int i = 0; i < w->chlbLnk->count(); ++i) {
        EXPECT_EQ(w->chlbLnk->item(i)->text().toStdString(), core::TxtHolen(1297 + i));
        EXPECT_EQ(w->chlbLnk->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(w->chlbLnk->currentRow(), 0);

    Tick(2, true);
    Tick(9, true);
    EXPECT_TRUE(core::ComVar2.se.lt[core::kLtInvertDir]);
    EXPECT_TRUE(core::ComVar2.se.lt[core::kLtNoUserData]);
    EXPECT_EQ(Ticked(core::ComVar2.se.lt), 2);
    EXPECT_EQ(Ticked(core::ComVar1.se.lt), 0) << "only the window's channel";
    Tick(2, false);
    EXPECT_FALSE(core::ComVar2.se.lt[core::kLtInvertDir]);
    EXPECT_TRUE(core::ComVar2.se.lt[core::kLtNoUserData]);
}

TEST_F(LinkTestWindow, TheOtherChannelsItemOnlyShowsTheOpenWindow) {
    LnkOpen(1, main_.get());
    TfmLnk* w = fmLnk();
    Tick(4, true);
    LnkOpen(2, main_.get());
    EXPECT_EQ(fmLnk(), w);
    EXPECT_EQ(w->Channel(), 1);
    EXPECT_EQ(w->chlbLnk->item(4)->checkState(), Qt::Checked);
    EXPECT_TRUE(core::ComVar1.se.lt[core::kLtKeepFcb]);
    EXPECT_EQ(Ticked(core::ComVar2.se.lt), 0);
}

TEST_F(LinkTestWindow, ClosingClearsAllFlagsOfItsChannel) {
    // Close button, close box, Esc on the list (as on the modem window), and the main window going
    // without the window being closed.
    enum class How { Button, CloseBox, Esc, MainWindowGoes };
    for (How how : {How::Button, How::CloseBox, How::Esc, How::MainWindowGoes}) {
        if (!main_) main_ = std::make_unique<QWidget>();
        core::ComVar2.se.lt[core::kLtSetDfc] = true;  // the other channel keeps its own
        LnkOpen(1, main_.get());
        for (int i : {0, 3, 9}) Tick(i, true);
        // Flags the list does not show (10..12) are cleared as well.
        core::ComVar1.se.lt[core::kLtSpare12] = true;
        ASSERT_EQ(Ticked(core::ComVar1.se.lt), 4);
        switch (how) {
            case How::Button: fmLnk()->btnExit->click(); break;
            case How::CloseBox: fmLnk()->close(); break;
            case How::Esc: {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(fmLnk()->chlbLnk, &esc);
                break;
            }
            case How::MainWindowGoes: main_.reset(); break;
        }
        EXPECT_EQ(fmLnk(), nullptr);
        EXPECT_EQ(Ticked(core::ComVar1.se.lt), 0) << static_cast<int>(how);
        EXPECT_TRUE(core::ComVar2.se.lt[core::kLtSetDfc]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::ComVar2.se.lt[core::kLtSetDfc] = false;
    }
    // A new window starts with nothing ticked.
    main_ = std::make_unique<QWidget>();
    LnkOpen(1, main_.get());
    EXPECT_EQ(fmLnk()->chlbLnk->item(0)->checkState(), Qt::Unchecked);
}

TEST_F(LinkTestWindow, NoUserDataRefusesTheSendRequestUntilTheWindowCloses) {
    core::Setup.startOnline = 1;
    core::ComVar1.bp.cnr = 1;
    core::T_SeTeKopf k = core::SeTeTab.t[0].k;
    k.kanal = 2;
    ASSERT_EQ(link::SeRequestCheck(k), link::kSeReqOk);
    LnkOpen(1, main_.get());
    Tick(9, true);
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqLinkTest);
    fmLnk()->close();
    EXPECT_EQ(link::SeRequestCheck(k), link::kSeReqOk);
}

TEST_F(LinkTestWindow, TickedItemsChangeTheControlFieldOfTheFramesSent) {
    // Request status of link (49h) to station 1 on a channel without link role.
    const struct {
        int item;
        const char* frame;
    } cases[] = {
        {-1, "10 49 01 4A 16"},
        {2, "10 C9 01 CA 16"},  // DIR inverted
        {3, "10 09 01 0A 16"},  // PRM inverted
        {5, "10 59 01 5A 16"},  // FCV inverted
    };
    core::T_ComVar& ch = core::ComVar1;
    ch.bp.la.a[0] = 1;
    for (const auto& c : cases) {
        LnkOpen(1, main_.get());
        if (c.item >= 0) Tick(c.item, true);
        link::SetFixedFrame(ch, link::kFixedRequestLinkStatus);
        EXPECT_EQ(Hex(ch.se.te.b, ch.se.te.lg), c.frame) << "item " << c.item;
        fmLnk()->close();
        link::SetFixedFrame(ch, link::kFixedRequestLinkStatus);
        EXPECT_EQ(Hex(ch.se.te.b, ch.se.te.lg), "10 49 01 4A 16") << "after closing, item " << c.item;
    }
}

}  // namespace
}  // namespace z102::ui

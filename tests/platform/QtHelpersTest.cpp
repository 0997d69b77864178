// Tests of the Qt form helpers: focus memory, table selection, placement, posts, lamps, timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "core/Records.h"
#include "platform/Lamp.h"
#include "platform/qt/FormHelpers.h"
#include "platform/qt/QtServices.h"

namespace z102::platform {
namespace {

// FokusMerken stores the form's focused entry field under a positive tag. A later call for a
// button leaves that tag as it was. FokusSetzen with the tag puts focus back on e2. Tags 0 and
// 1000 name no stored field, and focus stays on e2 after them.
TEST(FocusMemory, RemembersEntryFieldsButNotButtonsAndRestoresThem) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* e1 = new QLineEdit;
    auto* e2 = new QLineEdit;
    auto* ok = new QPushButton("OK");
    layout->addWidget(e1);
    layout->addWidget(e2);
    layout->addWidget(ok);
    form.show();
    FokusMerken(&form, e2);
    const int tag = FormTag(&form);
    EXPECT_GT(tag, 0);
    FokusMerken(&form, ok);
    EXPECT_EQ(FormTag(&form), tag);
    form.activateWindow();
    FokusSetzen(&form, tag);
    EXPECT_EQ(form.focusWidget(), e2);
    FokusSetzen(&form, 0);
    FokusSetzen(&form, 1000);
    EXPECT_EQ(form.focusWidget(), e2);
}

// Rows 4 and 5 are selected only through columns 1 and 2. Row 2 is selected only in column 0,
// which TabZeileSel ignores. Row 7 lies after a gap, so the first run is 4 to 5. With nothing
// selected, first comes back as 0.
TEST(TableSelection, FindsTheFirstRunOfSelectedRowsIgnoringColumnZero) {
    QStandardItemModel model(10, 3);
    QTableView table;
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    auto* sel = table.selectionModel();
    sel->select(model.index(2, 0), QItemSelectionModel::Select);  // column 0 does not count
    sel->select(model.index(4, 1), QItemSelectionModel::Select);
    sel->select(model.index(5, 2), QItemSelectionModel::Select);
    sel->select(model.index(7, 1), QItemSelectionModel::Select);
    EXPECT_FALSE(TabZeileSel(&table, 2));
    EXPECT_TRUE(TabZeileSel(&table, 4));
    int first = -1, last = -1;
    TabSelBereich(&table, first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
    sel->clearSelection();
    TabSelBereich(&table, first, last);
    EXPECT_EQ(first, 0);
}

TEST(Placement, DialogAtTheRightEdgeStaysOnTheScreen) {
    // Worked numbers: 100 + 500 = 600 leaves room for a width of 300 within 1920, so 600 is kept.
    // 1500 + 400 = 1900 does not, so the result is 1920 - 300 = 1620.
    EXPECT_EQ(core::RechterRand(100, 500, 1920, 300), 600);
    EXPECT_EQ(core::RechterRand(1500, 400, 1920, 300), 1620);
}

// Post returns false while there is no receiver. After SetReceiver, the message is queued rather
// than handled inside Post, and it arrives only when the event loop runs. The callback packs m *
// 100 + w, so one int checks both the message and its first parameter.
TEST(QueuedPost, DeliversOnTheEventLoopAndRefusesWithoutReceiver) {
    QtPost post;
    EXPECT_FALSE(post.Post(WM_LOGAUSGABE, 0, 0));
    QObject receiver;
    std::vector<int> got;
    post.SetReceiver(&receiver, [&](int m, std::intptr_t w, std::intptr_t) { got.push_back(m * 100 + static_cast<int>(w)); });
    ASSERT_TRUE(post.Post(WM_LOGAUSGABE, 35, 0));
    EXPECT_TRUE(got.empty()) << "delivered synchronously";
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], WM_LOGAUSGABE * 100 + 35);
}

// The image index is a plain field starting at 4, so the test can read directly what LedEin and
// LedTakt set.
class CountingLamp final : public Lamp {
public:
    int index = 4;
    int ImageIndex() const override { return index; }
    void SetImageIndex(int i) override { index = i; }
};

// Trace: LedEin moves 4 to 5, and a second LedEin while lit changes nothing. The first LedTakt
// keeps it lit and the second darkens it to 4. A LedEin right after is ignored, and only after one
// more LedTakt does LedEin light it again.
TEST(Lamps, StayLitTwoTicksAndDarkAtLeastOne) {
    CountingLamp lamp;
    core::T_LedVar led{&lamp, 0};
    core::LedEin(led);
    EXPECT_EQ(lamp.index, 5);
    core::LedEin(led);  // lit: left alone
    EXPECT_EQ(lamp.index, 5);
    core::LedTakt(led);
    EXPECT_EQ(lamp.index, 5);
    core::LedTakt(led);
    EXPECT_EQ(lamp.index, 4);
    core::LedEin(led);  // countdown still running
    EXPECT_EQ(lamp.index, 4);
    core::LedTakt(led);
    core::LedEin(led);
    EXPECT_EQ(lamp.index, 5);
}

}  // namespace
}  // namespace z102::platform

#include <QElapsedTimer>

#include "platform/qt/QtOneShotTimer.h"

namespace z102::platform {
namespace {

// Runs the event loop until done() or the deadline (by default a minute, which only a hang reaches).
template <typename F>
void RunUntil(F done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The second Start replaces the 1 ms wait. Only callback 2 may fire, and the timer reports
// inactive once it has.
TEST(OneShot, ARestartDiscardsTheEarlierWait) {
    QtOneShotTimer timer;
    std::vector<int> fired;
    timer.Start(1, [&] { fired.push_back(1); });
    timer.Start(5, [&] { fired.push_back(2); });
    EXPECT_TRUE(timer.Active());
    RunUntil([&] { return !fired.empty(); });
    // Running 30 ms more gives a surviving first wait the chance to show up as an extra entry.
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_FALSE(timer.Active());
}

TEST(OneShot, CancelledWaitNeverFires) {
    QtOneShotTimer timer;
    bool fired = false;
    // Cancel comes before the event loop runs at all, and the 30 ms run below is far longer than
    // the 1 ms wait.
    timer.Start(1, [&] { fired = true; });
    timer.Cancel();
    RunUntil([] { return false; }, 30);
    EXPECT_FALSE(fired);
}

TEST(OneShot, ExpiryMayStartTheNextWait) {
    QtOneShotTimer timer;
    int count = 0;
    // The lambda refers to itself through the captured reference and restarts the timer from
    // inside its own expiry. The counts 1 and 2 restart it and 3 stops.
    std::function<void()> again = [&] {
        if (++count < 3) timer.Start(1, again);
    };
    timer.Start(1, again);
    RunUntil([&] { return count == 3; });
    EXPECT_EQ(count, 3);
}

// Message boxes open at once, as when two ports fail in the same moment: the first stands where a
// single box stands, beside the main window below its status grid; each further one stands lower
// and a little to the right, far enough that the box beneath keeps its title bar in view.
TEST(PromptPlace, BoxesOpenAtOnceStandOneBelowTheOther) {
    // The first box stands at frame.left + width / 5 and bottom + 30. For example, (0 + 800 / 5,
    // 120 + 30) is (160, 150), and (-30 + 320 / 5, 90 + 30) is (34, 120). Each further box is at
    // least 24 lower and strictly further right than the one beneath.
    struct Case {
        QRect frame;
        int bottom;
    };
    const Case cases[] = {{QRect(0, 0, 800, 600), 120}, {QRect(250, 40, 1024, 700), 300}, {QRect(-30, 10, 320, 200), 90}};
    constexpr int kTitleBar = 24;
    for (const Case& c : cases) {
        EXPECT_EQ(PromptPlace(c.frame, c.bottom, 0), QPoint(c.frame.left() + c.frame.width() / 5, c.bottom + 30));
        for (int open = 1; open <= 3; ++open) {
            SCOPED_TRACE(open);
            const QPoint beneath = PromptPlace(c.frame, c.bottom, open - 1);
            const QPoint at = PromptPlace(c.frame, c.bottom, open);
            EXPECT_GE(at.y() - beneath.y(), kTitleBar);
            EXPECT_GT(at.x(), beneath.x());
        }
    }
}

}  // namespace
}  // namespace z102::platform

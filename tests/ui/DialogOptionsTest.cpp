// The options dialog: the list built from the program texts and the option bytes, the bytes written
// back on OK only, and a count text that does not fit the option bytes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/Texts.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"
#include "ui/dialogs/OptionsDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {

using Options = std::array<std::uint8_t, 14>;

// Each test starts from the English program texts and the default setup, so the option bytes begin
// at their defaults and no test sees bytes left by another.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::FreshStartEnglish();
        // When the fresh start failed fatally, the setup is not touched and the test body ends at
        // its first fatal check.
        if (HasFatalFailure()) return;
        core::Setup = core::DefaultSetup();
    }
    // Bytes copies the 14 option bytes out of the shared setup into an array, so a whole pattern
    // can be compared in one check.
    static Options Bytes() {
        Options o{};
        std::memcpy(o.data(), core::Setup.options, o.size());
        return o;
    }
    static void SetBytes(const Options& o) { std::memcpy(core::Setup.options, o.data(), o.size()); }
    // Ticks turns each row's check state into 1 or 0; positions past the row count stay 0, so a
    // short list still gives 14 values.
    static Options Ticks(const TfmOpt& dlg) {
        Options o{};
        for (int i = 0; i < dlg.chlbOpt->count(); ++i)
            o[static_cast<std::size_t>(i)] = dlg.chlbOpt->item(i)->checkState() == Qt::Checked ? 1 : 0;
        return o;
    }

    fakes::FakeServices fakes_;
};

TEST_F(OptionsTest, DefaultsShowTheFirstTwoOptionsTicked) {
    TfmOpt dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle().toStdString(), core::TxtHolen(1231));
    ASSERT_EQ(dlg.chlbOpt->count(), 14);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(dlg.chlbOpt->item(i)->text().toStdString(), core::TxtHolen(1233 + i));
    EXPECT_EQ(Ticks(dlg), (Options{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dlg.chlbOpt->currentRow(), 0);
}

TEST_F(OptionsTest, OkWritesTheTicksAndCancelKeepsTheBytes) {
    const Options patterns[] = {
        {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    };
    for (const Options& start : patterns) {
        // Way 0 confirms without changes, way 1 toggles and confirms, ways 2 to 4 toggle and then
        // leave by each of uitest::kLeaveWays through the cancel button.
        for (int way = 0; way < 5; ++way) {
            SCOPED_TRACE(way);
            SetBytes(start);
            TfmOpt dlg(nullptr);
            EXPECT_EQ(Ticks(dlg), start);
            Options wanted = start;
            if (way != 0) {
                // Toggle items 0, 3 and 13.
                for (int i : {0, 3, 13}) {
                    QListWidgetItem* it = dlg.chlbOpt->item(i);
                    it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                    // The expected bytes flip the same three positions; for the pattern
                    // 0,1,0,1,... item 0 becomes 1, item 3 becomes 0 and item 13 becomes 0.
                    wanted[static_cast<std::size_t>(i)] ^= 1;
                }
            }
            if (way <= 1) {
                dlg.btnOKClick();
                EXPECT_EQ(dlg.result(), 1);
                EXPECT_EQ(Bytes(), wanted);
            } else {
                uitest::LeaveBy(dlg, *dlg.btnAbbr, uitest::kLeaveWays[way - 2]);
                // Result 2 follows every way of leaving, and the toggled ticks must not reach the
                // setup.
                EXPECT_EQ(dlg.result(), 2);
                EXPECT_EQ(Bytes(), start);
            }
        }
    }
}

TEST_F(OptionsTest, AnyNonZeroByteShowsTickedAndIsStoredAsOne) {
    core::Setup.options[5] = 2;
    TfmOpt dlg(nullptr);
    EXPECT_EQ(dlg.chlbOpt->item(5)->checkState(), Qt::Checked);
    dlg.btnOKClick();
    EXPECT_EQ(core::Setup.options[5], 1);
}

TEST_F(OptionsTest, TheCountTextNeverReachesPastTheOptionBytes) {
    struct Case {
        const char* count;
        int items;
    };
    // The count comes from program text 1232 and is held to 0 to 14 items: "20" gives 14, while
    // "-2" and the non-number "x" give no rows at all.
    const Case cases[] = {{"14", 14}, {"3", 3}, {"20", 14}, {"0", 0}, {"-2", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        core::Setup = core::DefaultSetup();
        // Guard values in res02A; they must still be there after OK ticks every row.
        core::Setup.res02A[0] = 0xA5;
        core::Setup.res02A[1] = 0x5A;
        core::AllgVar.TxtList[1232] = c.count;
        EXPECT_EQ(OptionCount(), c.items);
        TfmOpt dlg(nullptr);
        ASSERT_EQ(dlg.chlbOpt->count(), c.items);
        for (int i = 0; i < dlg.chlbOpt->count(); ++i) dlg.chlbOpt->item(i)->setCheckState(Qt::Checked);
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), 1);
        // Only the first count bytes become 1; the rest keep their defaults, so with count "3"
        // bytes 0 to 2 are 1 and bytes 3 to 13 are as DefaultSetup gives them.
        for (int i = 0; i < 14; ++i) EXPECT_EQ(core::Setup.options[i], i < c.items ? 1 : core::DefaultSetup().options[i]) << i;
        EXPECT_EQ(core::Setup.res02A[0], 0xA5);
        EXPECT_EQ(core::Setup.res02A[1], 0x5A);
    }
}

}  // namespace
}  // namespace z102::ui

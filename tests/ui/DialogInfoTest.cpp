// The about box: its eight lines with and without version information, none shown highlighted,
// and any key closes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "core/Records.h"
#include "ui/dialogs/AboutBox.h"

namespace z102::ui {
namespace {

class InfoBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = core::AllgVar.TxtList;
        core::AllgVar.TxtList.assign(1400, std::string{});
        Set(1, " (product version)");
        Set(1324, "Zedra102 test tool");
        Set(1325, "Version ");
        Set(1326, "last line");
    }
    void TearDown() override { core::AllgVar.TxtList = saved_; }
    static void Set(int n, std::string s) { core::AllgVar.TxtList.at(static_cast<std::size_t>(n)) = std::move(s); }

private:
    std::vector<std::string> saved_;
};

TEST_F(InfoBoxTest, LinesByWhatTheVersionInformationHolds) {
    const std::string placeholder = InfoPlaceholderNotice();
    ASSERT_FALSE(placeholder.empty());
    EXPECT_EQ(placeholder.back(), '?');
    VersionInfo bare;
    bare.fileVersion = {1, 2, 3, 40};
    VersionInfo full = bare;
    full.strings = VersionStrings{"(c) someone", "1.2.3"};
    VersionInfo noticeOnly = bare;
    noticeOnly.strings = VersionStrings{"(c) someone", std::nullopt};
    struct Case {
        const char* name;
        std::optional<VersionInfo> version;
        std::string notice;
        std::string version_line;
    };
    const Case cases[] = {
        {"none", std::nullopt, placeholder, "?.?.?.?"},
        {"no translation table", bare, placeholder, "Version 1.2.3.40"},
        {"notice only", noticeOnly, " (c) someone", "Version 1.2.3.40"},
        {"complete", full, " (c) someone", "Version 1.2.3.40   1.2.3 (product version)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InfoLines(c.version),
                  (std::vector<std::string>{"", "Zedra102 test tool", "", c.notice, "", c.version_line, "", "last line"}));
    }
    const std::vector<std::string> own = InfoLines(ProgramVersion());
    EXPECT_EQ(own[5], "Version 1.0.0.0   1.0.0 (product version)");
    EXPECT_NE(own[3], placeholder);
}

TEST_F(InfoBoxTest, AnyKeyClosesTheBoxLikeOk) {
    for (const int key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Space, Qt::Key_F5}) {
        TfmInfo box(nullptr, InfoLines(std::nullopt));
        ASSERT_EQ(box.lbInfo->count(), 8);
        box.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box.lbInfo, &press);
        EXPECT_EQ(box.result(), 1) << key;
        EXPECT_FALSE(box.isVisible());
    }
}

// The box is shown and active as the user meets it: no line of its list is drawn as the current or
// chosen one, so its empty first line (the space above the title) shows as empty as the others, and
// the line holding text at the top is the title.
TEST_F(InfoBoxTest, NoLineIsShownHighlighted) {
    TfmInfo box(nullptr, InfoLines(ProgramVersion()));
    box.show();
    QApplication::setActiveWindow(&box);
    for (int i = 0; i < 1000 && !box.isActiveWindow(); ++i) QApplication::processEvents();
    ASSERT_TRUE(box.isActiveWindow());
    QApplication::processEvents();
    QListWidget* list = box.lbInfo;
    EXPECT_FALSE(list->hasFocus());
    EXPECT_TRUE(box.btnOK->hasFocus()) << "the box's one button has the focus";
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // Drawn: every pixel of the first line is the list's background.
    const QImage shown = list->viewport()->grab().toImage();
    const QRect first = list->visualItemRect(list->item(0)).intersected(shown.rect());
    ASSERT_FALSE(first.isEmpty());
    const QRgb base = list->viewport()->palette().color(list->viewport()->backgroundRole()).rgb();
    int other = 0;
    for (int y = first.top(); y <= first.bottom(); ++y)
        for (int x = first.left(); x <= first.right(); ++x)
            if (shown.pixel(x, y) != base) ++other;
    EXPECT_EQ(other, 0) << "pixels of the first line drawn otherwise than the background";
    int firstText = 0;
    while (firstText < list->count() && list->item(firstText)->text().isEmpty()) ++firstText;
    ASSERT_LT(firstText, list->count());
    EXPECT_EQ(list->item(firstText)->text().toStdString(), "Zedra102 test tool");
}

}  // namespace
}  // namespace z102::ui

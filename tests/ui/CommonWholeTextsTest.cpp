// The status line of the dialogs asks for the width of the widest hint of its window's controls
// and of the text it shows, and names a text it must shorten whole in its tooltip; a drop-down
// list of fixed width does the same for its chosen entry.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tests/ui/UiTestSupport.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

constexpr int kLongHint = 618;  // the reply time-out's hint, one of the longest

class WholeTextsTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::FreshStartEnglish(); }
    void TearDown() override { core::Z2DatInit(); }
};

TEST_F(WholeTextsTest, TheStatusLineOfADialogIsAsWideAsItsWidestHint) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* bar = new HintStatusBar(&dialog);
    bar->setSizeGripEnabled(false);
    layout->addWidget(field);
    layout->addWidget(bar);
    SetCtrlTag(field, kLongHint);
    dialog.show();
    QApplication::processEvents();
    // The hint of the field, not yet shown, fits the line as it opens.
    SetStatusText(bar, Txt(kLongHint));
    QApplication::processEvents();
    EXPECT_GE(bar->TextRoom(), bar->fontMetrics().horizontalAdvance(Txt(kLongHint)));
    EXPECT_TRUE(bar->toolTip().isEmpty());
    // A longer text given later widens the dialog.
    const QString longer = Txt(kLongHint) + QStringLiteral(" ") + Txt(kLongHint);
    const int before = dialog.width();
    SetStatusText(bar, longer);
    QApplication::processEvents();
    EXPECT_GT(dialog.width(), before);
    EXPECT_GE(bar->TextRoom(), bar->fontMetrics().horizontalAdvance(longer));
    EXPECT_EQ(bar->currentMessage(), longer);
}

TEST_F(WholeTextsTest, ATextWiderThanItsPlaceIsNamedWholeInTheTooltip) {
    // A status line placed by hand, narrower than its text, and a drop-down list of fixed width.
    QWidget form;
    auto* bar = new HintStatusBar(&form);
    bar->setGeometry(0, 0, 120, 24);
    auto* combo = new ElidingComboBox(&form);
    combo->setGeometry(0, 30, 120, 24);
    combo->addItems({QStringLiteral("short"), Txt(kLongHint)});
    form.show();
    QApplication::processEvents();

    const struct {
        const char* what;
        QString text;
        bool shortened;
    } cases[] = {{"a short text", QStringLiteral("short"), false}, {"a long text", Txt(kLongHint), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetStatusText(bar, c.text);
        combo->setCurrentText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(bar->currentMessage(), c.text) << "the line keeps the whole text";
        EXPECT_EQ(bar->toolTip(), c.shortened ? c.text : QString());
        EXPECT_EQ(combo->Shortened(), c.shortened);
        EXPECT_EQ(combo->toolTip(), c.shortened ? c.text : QString());
    }
    // Made wide enough, the entry is shown whole again and the tooltip goes.
    combo->resize(combo->fontMetrics().horizontalAdvance(Txt(kLongHint)) + 80, combo->height());
    bar->resize(bar->fontMetrics().horizontalAdvance(Txt(kLongHint)) + 40, bar->height());
    QApplication::processEvents();
    EXPECT_FALSE(combo->Shortened());
    EXPECT_TRUE(combo->toolTip().isEmpty());
    EXPECT_TRUE(bar->toolTip().isEmpty());
}

}  // namespace
}  // namespace z102::ui

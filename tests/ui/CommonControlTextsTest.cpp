// Control texts, hints, placement and Enter as Tab of the dialogs' controls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "core/Records.h"
#include "ui/common/ControlTexts.h"

namespace z102::ui {
namespace {

// Each test runs on a text list of 1000 empty strings, so only the texts a test sets itself can
// appear. The program's own list is put back afterwards, so no test leaks texts into another.
class ControlTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before the list is replaced. Without it, TearDown would have nothing
        // to restore.
        saved_ = core::AllgVar.TxtList;
        // All text numbers used here (600 to 900, plus the next few after a combo's base number)
        // lie below 1000. Any number at or above 1000 makes SetText throw through at().
        core::AllgVar.TxtList.assign(1000, std::string{});
    }
    void TearDown() override { core::AllgVar.TxtList = saved_; }
    // at() throws std::out_of_range for a number past the list instead of writing beyond it. The
    // string is moved in, not copied.
    static void SetText(int n, std::string s) { core::AllgVar.TxtList.at(static_cast<std::size_t>(n)) = std::move(s); }
    // Collects the entries in order, so a whole list can be compared in one EXPECT_EQ.
    static QStringList Items(const QComboBox& c) {
        QStringList v;
        for (int i = 0; i < c.count(); ++i) v << c.itemText(i);
        return v;
    }

private:
    std::vector<std::string> saved_;
};

// One text number captions three kinds of control: a button's text, a group box's title and the
// form's window title. The tags differ by kind: the button gets 519 and the group box 502,
// independent of the text number 600.
TEST_F(ControlTextsTest, CaptionsAndTheirHints) {
    SetText(600, "Caption");
    QDialog form;
    auto* button = new QPushButton(&form);
    auto* group = new QGroupBox(&form);
    SetCaptionHint(600, button);
    SetCaptionHint2(600, group);
    SetCtrlText(600, &form);
    EXPECT_EQ(button->text(), "Caption");
    EXPECT_EQ(CtrlTag(button), 519);
    EXPECT_EQ(group->title(), "Caption");
    EXPECT_EQ(CtrlTag(group), 502);
    EXPECT_EQ(form.windowTitle(), "Caption");
}

// SetFieldLabel writes the text into the label whose buddy is the field, not into the field. It
// tags the field with the text number plus one (700 gives 701) and sets a left text margin of 5.
TEST_F(ControlTextsTest, FieldLabelSetsTheAttachedLabelTheMarginAndTheHintTag) {
    SetText(700, "Baud rate");
    QDialog form;
    auto* other = new QLabel("other", &form);
    auto* label = new QLabel(&form);
    auto* edit = new QLineEdit(&form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    auto* comboLabel = new QLabel(&form);
    label->setBuddy(edit);
    comboLabel->setBuddy(combo);
    // Run for a plain line edit and an editable combo box alike. Both get the same tag 701 from
    // the same text number.
    for (QWidget* field : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
        SetFieldLabel(700, field);
        EXPECT_EQ(CtrlTag(field), 701);
    }
    // Each field's own buddy label takes the text. The label "other" has no buddy and must stay
    // untouched.
    EXPECT_EQ(label->text(), "Baud rate");
    EXPECT_EQ(comboLabel->text(), "Baud rate");
    EXPECT_EQ(other->text(), "other");
    EXPECT_EQ(edit->textMargins().left(), 5);
    // For an editable combo the margin lands on its inner line edit, not on the combo itself.
    EXPECT_EQ(combo->lineEdit()->textMargins().left(), 5);
}

// SetComboTexts reads three things from its base number n: the label caption from n, the item
// count from n+1, and the items from n+2 onward. "3" gives texts 802 to 804 with the first
// selected. A count that is zero, negative, empty or not a number gives an empty list with no
// selection (-1).
TEST_F(ControlTextsTest, ComboTextsFromTheCountText) {
    struct Case {
        const char* count;
        QStringList items;
        int selected;
    };
    const Case cases[] = {
        {"3", {"one", "two", "three"}, 0},
        {" 2", {"one", "two"}, 0},
        {"0", {}, -1},
        // Not a count: an empty list, the dialog still opens.
        {"three", {}, -1},
        {"", {}, -1},
        {"-1", {}, -1},
    };
    // Texts 802 to 804 stay the same throughout. Only the count in 801 changes from case to case.
    SetText(800, "Parity");
    SetText(802, "one");
    SetText(803, "two");
    SetText(804, "three");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetText(801, c.count);
        QDialog form;
        auto* label = new QLabel(&form);
        auto* combo = new QComboBox(&form);
        label->setBuddy(combo);
        // These entries are there beforehand. No case expects "left" or "over", so the call must
        // clear the old items before filling.
        combo->addItems({"left", "over"});
        SetComboTexts(800, combo);
        EXPECT_EQ(Items(*combo), c.items);
        EXPECT_EQ(combo->currentIndex(), c.selected);
        EXPECT_EQ(label->text(), "Parity");
        // The combo's tag is 502 whatever the count turns out to be, even for an empty list.
        EXPECT_EQ(CtrlTag(combo), 502);
    }
}

// PlaceField moves a field to the given y and keeps its x. Its buddy label goes to y plus 3 at the
// label's own x, and both get the given visibility. For example, y 40 puts the field at (80, 40)
// and the label at (10, 43).
TEST_F(ControlTextsTest, PlaceFieldMovesAndShowsTheAttachedLabelWithItsField) {
    QDialog form;
    auto* label = new QLabel("label", &form);
    auto* field = new QLineEdit(&form);
    auto* bare = new QLineEdit(&form);
    auto* bystander = new QLabel("bystander", &form);
    label->move(10, 0);
    field->move(80, 0);
    bare->move(80, 0);
    bystander->move(10, 0);
    label->setBuddy(field);
    // The form is shown first, so isVisible() reflects the calls made below rather than an unshown
    // parent.
    form.show();

    PlaceField(40, field, true);
    EXPECT_EQ(field->pos(), QPoint(80, 40));
    EXPECT_EQ(label->pos(), QPoint(10, 43));
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(label->isVisible());

    // Hiding a field hides its label too. The label still follows to 60 + 3 = 63.
    PlaceField(60, field, false);
    EXPECT_EQ(field->y(), 60);
    EXPECT_EQ(label->y(), 63);
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(label->isVisible());

    // A field without a label moves alone.
    PlaceField(90, bare, false);
    // PlaceCtrl moves and shows only the control it is given. The bystander label has no buddy and
    // is placed on its own.
    PlaceCtrl(20, bystander, true);
    EXPECT_EQ(bare->pos(), QPoint(80, 90));
    EXPECT_FALSE(bare->isVisible());
    EXPECT_EQ(bystander->pos(), QPoint(10, 20));
    EXPECT_TRUE(bystander->isVisible());
    // Moving the field without a label must not move the label that belongs to another field,
    // which stays at 63.
    EXPECT_EQ(label->y(), 63);
}

// A status text can come by text number or as a string. The later call replaces the message.
TEST_F(ControlTextsTest, StatusTextByNumber) {
    SetText(900, "Hint");
    QStatusBar bar;
    SetStatusTextNr(&bar, 900);
    EXPECT_EQ(bar.currentMessage(), "Hint");
    SetStatusText(&bar, std::string("other"));
    EXPECT_EQ(bar.currentMessage(), "other");
}

// KeyEnterNext takes the key by reference. On Enter (13) it moves the focus to the next enabled,
// visible control in tab order, wrapping from the last back to the first, and sets the key to 0 to
// mark it consumed. Any other key is left alone.
TEST_F(ControlTextsTest, EnterMovesTheFocusOnInTabOrderAndFromTheLastToTheFirst) {
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* disabled = new QLineEdit(&form);
    auto* combo = new QComboBox(&form);
    auto* hidden = new QLineEdit(&form);
    auto* last = new QPushButton("last", &form);
    combo->setEditable(true);
    disabled->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(disabled), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(hidden), static_cast<QWidget*>(last)}) {
        layout->addWidget(w);
    }
    form.show();
    hidden->hide();
    first->setFocus();
    ASSERT_EQ(form.focusWidget(), first);

    // The control that holds the focus: the combo box or its line edit.
    const auto holder = [&form]() -> QWidget* {
        QWidget* w = form.focusWidget();
        return w && qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
    };
    // Trace from first: the disabled edit is skipped, giving combo. The hidden edit is skipped,
    // giving last. Then it wraps to first, and moves on to combo again.
    const std::vector<QWidget*> expected = {combo, last, first, combo};
    for (QWidget* next : expected) {
        int key = 13;
        KeyEnterNext(&form, key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(holder(), next);
    }

    // A key other than Enter keeps its value and leaves the focus where the last step put it, on
    // the combo.
    int other = 'a';
    KeyEnterNext(&form, other);
    EXPECT_EQ(other, 'a');
    EXPECT_EQ(holder(), combo);

    // Installed as the form's key handler: Return in a field moves on, before the field sees it.
    InstallKeyEnterNext(&form);
    first->setFocus();
    // The Return event carries the text "\r" and is sent straight to the field. The focus can only
    // reach the combo if the handler installed on the form acts before the field takes the key.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(first, &enter);
    EXPECT_EQ(holder(), combo);
}

// MakeDialogButtons creates one button per text number, in the given order. The cases show it
// recognises 676 as OK, 677 as Cancel and 678 as Help wherever they stand. Other numbers, here 675
// and 679, become plain buttons. Every button is parented to the form, tagged 519 and not
// auto-default, so Enter pressing none of them is covered.
TEST_F(ControlTextsTest, DialogButtonsStandInTheOrderOfTheirTextsAndEnterPressesNone) {
    for (int n : {675, 676, 677, 678, 679}) SetText(n, "Button " + std::to_string(n));
    // Which of OK, Cancel and Help a foot has, given by the index of its text; -1: absent.
    const struct {
        std::vector<int> texts;
        bool inRow;
        int ok, cancel, help;
    } cases[] = {
        {{676, 677, 678}, true, 0, 1, 2},       // the default foot
        {{676, 677, 679, 678}, true, 0, 1, 3},  // a further button between Cancel and Help
        {{676, 678}, true, 0, -1, 1},
        {{679}, true, -1, -1, -1},
        {{675, 676, 677, 678}, false, 1, 2, 3},  // the form places them itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.texts));
        QDialog form;
        auto* layout = new QVBoxLayout(&form);
        auto* field = new QLineEdit(&form);
        layout->addWidget(field);
        // The designated initializers need C++20. Only the texts and inRow are set here.
        const DialogButtons foot = MakeDialogButtons(&form, {.texts = c.texts, .inRow = c.inRow});
        ASSERT_EQ(foot.buttons.size(), c.texts.size());
        // Maps the index -1 to nullptr, so an absent OK, Cancel or Help compares against a null
        // pointer.
        const auto at = [&foot](int i) { return i < 0 ? nullptr : foot.buttons[static_cast<std::size_t>(i)]; };
        EXPECT_EQ(foot.ok, at(c.ok));
        EXPECT_EQ(foot.cancel, at(c.cancel));
        EXPECT_EQ(foot.help, at(c.help));
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const QPushButton* b = foot.buttons[i];
            EXPECT_EQ(b->parentWidget(), &form);
            EXPECT_EQ(b->text().toStdString(), "Button " + std::to_string(c.texts[i]));
            EXPECT_EQ(CtrlTag(b), 519);
            EXPECT_FALSE(b->autoDefault());
        }
        // The tab order runs through the buttons in the order of their texts.
        QWidget* w = field;
        // Walks the focus chain from the field up to each button in turn. The do/while also stops
        // on returning to the field, so a button missing from the chain fails the EXPECT instead
        // of looping forever.
        for (QPushButton* b : foot.buttons) {
            do w = w->nextInFocusChain();
            while (w != b && w != field);
            EXPECT_EQ(w, b);
        }
        // With inRow false, the caller arranges the buttons itself, and no row layout is returned.
        if (!c.inRow) {
            EXPECT_EQ(foot.row, nullptr);
            continue;
        }
        // Right-aligned, left to right in the order of their texts.
        ASSERT_NE(foot.row, nullptr);
        // The row is added under the field so that real geometry exists once the form is shown at
        // 1000 by 200.
        layout->addLayout(foot.row);
        form.resize(1000, 200);
        form.show();
        // Each button must start right of the previous button's right edge. This holds the buttons
        // to text order without overlap.
        int right = 0;
        for (const QPushButton* b : foot.buttons) {
            EXPECT_GT(b->x(), right);
            right = b->geometry().right();
        }
        // The first button lies in the right half of the form, so the row is right-aligned. The
        // last button's right edge must then match the field's right edge.
        EXPECT_GT(foot.buttons.front()->x(), form.width() / 2);
        EXPECT_EQ(right, field->geometry().right());
    }
}

}  // namespace
}  // namespace z102::ui

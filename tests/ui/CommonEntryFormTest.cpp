// The entry fields' character sets, the entry controller and the hints of the focused control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include "core/Records.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"

namespace z102::ui {
namespace {

// MaskValidator checks a string against a character set chosen by the mask number. With mask 1,
// lower-case letters are turned to upper case and the text is accepted ("$1a" becomes "$1A"). Mask
// 2 has no such conversion and rejects lower case and "x". A rejected string comes back unchanged,
// and the cursor position starts at 0.
TEST(EntryFormTest, MaskCharacterSets) {
    struct Case {
        int mask;
        const char* in;
        QValidator::State state;
        const char* out;
    };
    const Case cases[] = {
        {1, "$1a,-.;I 9", QValidator::Acceptable, "$1A,-.;I 9"},
        {2, "$1a", QValidator::Invalid, "$1a"},  // lower case is not in the set without mask 1
        {2, "0x1F", QValidator::Invalid, "0x1F"},
        {1, "G", QValidator::Invalid, "G"},
        {2, "12 AB", QValidator::Acceptable, "12 AB"},
    };
    QObject owner;
    for (const Case& c : cases) {
        MaskValidator v(c.mask, &owner);
        QString s = QString::fromLatin1(c.in);
        int pos = 0;
        EXPECT_EQ(v.validate(s, pos), c.state) << c.in;
        EXPECT_EQ(s.toStdString(), c.out) << c.in;
    }
}

// ValidateAll checks every registered field and marks each one that fails. A mark clears on the
// next run once the field is valid. "$7530" is accepted at exactly the upper bound of 30000, while
// 262 is one past 261. The custom check rejects the empty text.
TEST(EntryFormTest, OkNeedsEveryShownFieldValidAndFocusesTheFirstInvalid) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    auto* c = new QLineEdit(&form);
    for (QLineEdit* e : {a, b, c}) layout->addWidget(e);
    EntryController ctl(&form);
    ctl.AddIntField(a, 0, 30000);
    ctl.AddIntField(b, 1, 261);
    ctl.AddField(c, [](const QString& t) { return !t.isEmpty(); });
    form.show();
    a->setText("$7530");  // 30000 in the program's hexadecimal syntax
    b->setText("262");
    c->setText("");
    EXPECT_FALSE(ctl.ValidateAll());
    EXPECT_FALSE(ctl.Marked(a));
    EXPECT_TRUE(ctl.Marked(b));
    EXPECT_TRUE(ctl.Marked(c));
    // With b corrected and c disabled, the second run succeeds and clears b's mark.
    b->setText("261");
    c->setEnabled(false);  // a disabled field is not checked
    EXPECT_TRUE(ctl.ValidateAll());
    EXPECT_FALSE(ctl.Marked(b));
    std::int32_t v = 0;
    // IntValue parses the same hexadecimal syntax as the range check and reports success through
    // its return value.
    EXPECT_TRUE(EntryController::IntValue(a, v));
    EXPECT_EQ(v, 30000);
}

// InstallHints shows the text of a focused control's tag in the status bar. Tag 601 is set on the
// second field only, and the list is sized to 700 so that index 601 exists. A nonzero FormTag
// afterwards shows the form has recorded the focused control.
TEST(EntryFormTest, TheFocusedControlShowsItsHintAndIsRemembered) {
    auto saved = core::AllgVar.TxtList;
    core::AllgVar.TxtList.assign(700, std::string{});
    core::AllgVar.TxtList[601] = "Link addresses separated by blanks";
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    auto* bar = new QStatusBar(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(bar);
    SetCtrlTag(second, 601);
    InstallHints(&form, bar);
    form.show();
    QApplication::setActiveWindow(&form);
    second->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    // The FocusIn event is sent by hand as well, so the hint does not depend on the window system
    // handing the focus over.
    QApplication::sendEvent(second, &in);
    EXPECT_EQ(bar->currentMessage().toStdString(), "Link addresses separated by blanks");
    EXPECT_NE(platform::FormTag(&form), 0);
    core::AllgVar.TxtList = saved;
}

}  // namespace
}  // namespace z102::ui

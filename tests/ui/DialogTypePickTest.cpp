// The pick list of types and causes: entries and preselection by kind, what Enter, a double click
// and Esc write back, and the placement beside the field.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <filesystem>
#include <string>

#include "core/Texts.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "ui/dialogs/TypePickList.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {


class TypePickTest : public ::testing::Test {
protected:
    // Runs before each case: the English start state comes first, and the supported-type count is
    // then checked, because every entry count and row in the cases below assumes 44 pick types.
    void SetUp() override {
        uitest::FreshStartEnglish();
        // FreshStartEnglish can fail through a fatal assertion; returning here keeps the count
        // check from running on a half-built state.
        if (HasFatalFailure()) return;
        ASSERT_EQ(core::AllgVar.maxpicktyp, 44);
    }
    // Resets the shared data after each case, so neither the vocabulary nor the settings a case
    // changed reach the next test.
    void TearDown() override { core::Z2DatInit(); }

    // Builds a row with fixed oa and wert, so a test can check that picking writes only typ and
    // urs. Both are narrowed to 8 bits: 200 still fits, while 300 would become 44.
    static core::T_SeLiEl Element(int typ, int urs) {
        core::T_SeLiEl el{};
        el.oa = 77;
        el.wert = 1234;
        el.typ = static_cast<std::uint8_t>(typ);
        el.urs = static_cast<std::uint8_t>(urs);
        return el;
    }
    // Delivers a key press straight to the list widget, where the dialog's own key handling sees
    // it; no key release is sent.
    static void Key(TfmTyp& form, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form.lbTyp, &press);
    }
};

TEST_F(TypePickTest, EntriesAndPreselectionByKind) {
    // Read before the loop and compared at the end: the list of all causes has exactly as many
    // entries as this text has characters.
    const std::string allCauses = core::TxtHolen(1009);
    struct Case {
        const char* what;
        int kind;
        int count;
        int typ;
        int urs;
        int entries;
        int selected;
        std::string first;
    };
    // selected is a zero-based row, or -1 for none, and a type sits at row TypIndex(typ) - 1. With
    // a count of 40, type 128 lies beyond the list and nothing is selected. In the full list, 131
    // is row 43, the last of 44. A count of 99 is cut to 44. Type 1 lists causes 3 and 5, so cause
    // 5 is row 1 and cause 6 finds no row. Types 0 and 200 fall back to all causes.
    const Case cases[] = {
        {"type 0 selects nothing", kPickTypes, 44, 0, 0, 44, -1, core::TypNameIdx(1)},
        {"type 104 at its index", kPickTypes, 44, 104, 0, 44, core::TypIndex(104) - 1, core::TypNameIdx(1)},
        {"raw kind beyond a short list", kPickTypes, 40, 128, 0, 40, -1, core::TypNameIdx(1)},
        {"raw kind in the full list", kPickTypes, 44, 131, 0, 44, 43, core::TypNameIdx(1)},
        {"count above the supported types", kPickTypes, 99, 1, 0, 44, 0, core::TypNameIdx(1)},
        {"causes of type 1", kPickCauses, 44, 1, 5, core::TxtLaenge(1010), 1, core::UrsName(3)},
        {"cause not allowed for the type", kPickCauses, 44, 1, 6, core::TxtLaenge(1010), -1, core::UrsName(3)},
        {"all causes for type 0", kPickCauses, 40, 0, 7, core::TxtLaenge(1009), core::TypTabPos(0, 7) - 1, core::UrsName(3)},
        {"all causes for an unsupported type", kPickCauses, 40, 200, 99, core::TxtLaenge(1009), -1, core::UrsName(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const core::T_SeLiEl el = Element(c.typ, c.urs);
        // The first two arguments are the position of the field beside which the list is placed;
        // the last test checks this.
        TfmTyp form(900, 50, c.kind, c.count, el);
        // ASSERT rather than EXPECT, so item(0) on the next lines is never read from an empty
        // list.
        ASSERT_EQ(form.lbTyp->count(), c.entries);
        EXPECT_EQ(form.lbTyp->currentRow(), c.selected);
        EXPECT_EQ(form.lbTyp->item(0)->text().toStdString(), c.first);
        // The title is chosen by kind, as an offset from text 1165.
        EXPECT_EQ(form.windowTitle().toStdString(), core::TxtHolen(1165 + c.kind));
    }
    // Type 1 allows causes 3 and 5 only.
    EXPECT_EQ(core::TxtLaenge(1010), 2);
    EXPECT_EQ(core::TxtLaenge(1009), static_cast<int>(allCauses.size()));
}

TEST_F(TypePickTest, EndingTheListWritesOnlyAConfirmedChoice) {
    struct Case {
        const char* what;
        int kind;
        int typ;
        int urs;
        int chooseRow;   // -2: keep the preselection
        int how;         // 0 Enter, 1 double click, 2 Esc, 3 close box
        int result;
        int typAfter;
        int ursAfter;
    };
    // A result of 1 comes from Enter or a double click, and 2 from Esc or the close box. Apply
    // writes only when the result is 1 and a row is current. Row 2 of the types gives
    // TypAusIndex(3), since rows count from zero and indexes from one. Row 1 of type 1's causes
    // gives cause 5. Row 4 of all causes gives TypTabWert(0, 5).
    const Case cases[] = {
        {"Enter takes the chosen type", kPickTypes, 1, 3, 2, 0, 1, core::TypAusIndex(3), 3},
        {"double click takes the chosen type", kPickTypes, 0, 3, 0, 1, 1, core::TypAusIndex(1), 3},
        {"Enter without a selection writes nothing", kPickTypes, 0, 3, -2, 0, 1, 0, 3},
        {"Esc leaves the element", kPickTypes, 1, 3, 5, 2, 2, 1, 3},
        {"the close box leaves the element", kPickCauses, 1, 3, 1, 3, 2, 1, 3},
        {"Enter takes the chosen cause of the type", kPickCauses, 1, 3, 1, 0, 1, 1, 5},
        {"a cause from the list of all causes", kPickCauses, 0, 0, 4, 0, 1, 0, core::TypTabWert(0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::T_SeLiEl el = Element(c.typ, c.urs);
        TfmTyp form(900, 50, c.kind, 44, el);
        // -2 is the marker for keeping the preselection, because -1 is itself a valid row and
        // means that nothing is current.
        if (c.chooseRow != -2) form.lbTyp->setCurrentRow(c.chooseRow);
        switch (c.how) {
        case 0: Key(form, Qt::Key_Return); break;
        case 1: form.lbTypDblClick(); break;
        case 2: Key(form, Qt::Key_Escape); break;
        default:
            // The form is shown first so that close() ends it the way the window's close box
            // would.
            form.show();
            form.close();
            break;
        }
        EXPECT_EQ(form.result(), c.result);
        // Apply is given the result explicitly, so the test feeds it what the dialog reported.
        form.Apply(form.result(), el);
        EXPECT_EQ(el.typ, c.typAfter);
        EXPECT_EQ(el.urs, c.ursAfter);
        // The other fields of the row are never touched.
        EXPECT_EQ(el.oa, 77u);
        EXPECT_EQ(el.wert, 1234u);
    }
}

// Shown as the editor shows it: the list gets the focus. Without a preselection no entry becomes
// current by that, so Enter writes nothing; a preselection stays what Enter takes.
TEST_F(TypePickTest, TheFocusChoosesNothingOfItsOwn) {
    struct Case {
        const char* what;
        int kind;
        int typ;
        int urs;
        int currentAfterFocus;
        int typAfter;
        int ursAfter;
    };
    // An unsupported type or a cause the type does not allow stays in the row as it was, since
    // nothing is current when Enter is pressed.
    const Case cases[] = {
        {"type 0", kPickTypes, 0, 3, -1, 0, 3},
        {"an unsupported type", kPickTypes, 200, 3, -1, 200, 3},
        {"a cause the type does not allow", kPickCauses, 1, 6, -1, 1, 6},
        {"a preselected type", kPickTypes, 104, 3, core::TypIndex(104) - 1, 104, 3},
        {"a preselected cause", kPickCauses, 1, 5, 1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::T_SeLiEl el = Element(c.typ, c.urs);
        TfmTyp form(900, 50, c.kind, 44, el);
        // Shown so that the focus event reaches the list as it does when the editor opens the
        // dialog.
        form.show();
        QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(form.lbTyp, &focusIn);
        EXPECT_EQ(form.lbTyp->currentRow(), c.currentAfterFocus);
        Key(form, Qt::Key_Return);
        // Enter ends the dialog with result 1 even with no current row; only Apply then decides
        // whether anything is written.
        EXPECT_EQ(form.result(), 1);
        form.Apply(form.result(), el);
        EXPECT_EQ(el.typ, c.typAfter);
        EXPECT_EQ(el.urs, c.ursAfter);
    }
    // With nothing current, the first move down makes the first entry current; Enter takes it.
    core::T_SeLiEl el = Element(0, 3);
    TfmTyp form(900, 50, kPickTypes, 44, el);
    form.show();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form.lbTyp, &focusIn);
    // From no current row, one move down makes row 0 current, which Apply turns into
    // TypAusIndex(1).
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Return);
    form.Apply(form.result(), el);
    EXPECT_EQ(el.typ, core::TypAusIndex(1));
}

TEST_F(TypePickTest, SitsLeftOfTheFieldAndStaysOnTheScreen) {
    const core::T_SeLiEl el = Element(0, 0);
    const struct {
        int x;
        int left;
    } cases[] = {{300, 0}, {326, 0}, {327, 1}, {1000, 674}};
    // The list's left edge is x - 326, but never below 0: x=300 gives -26, which is clamped to 0;
    // 327 gives 1; 1000 gives 674. The top keeps the given y of 40, and the width is fixed at 310.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        TfmTyp form(c.x, 40, kPickTypes, 44, el);
        EXPECT_EQ(form.x(), c.left);
        EXPECT_EQ(form.y(), 40);
        EXPECT_EQ(form.width(), 310);
    }
}

}  // namespace
}  // namespace z102::ui

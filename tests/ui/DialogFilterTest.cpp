// The filter dialog: condition rows for the address structures, the log's range as defaults, the
// record through the form and back, OK and Cancel, the pick list from type and cause rows, saved
// filter files (round trip, damaged files refused, delete), and the load and save menu. Each test
// has a data folder of its own; the file dialog and the pick list are replaced by scripted ones.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/FilterDef.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "log/LogStore.h"
#include "tests/fakes/Fakes.h"
#include "ui/dialogs/TypePickList.h"
#include "ui/dialogs/FilterDialog.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {

namespace fs = std::filesystem;

// Looks a text up by its number, so the expectations follow whichever language table is loaded
// instead of fixed strings.
std::string Txt(int n) { return core::TxtHolen(n); }

// A date-time field of a packed record, by value (gtest binds its arguments by reference).
double Day(double t) { return t; }

// Copies the record as its raw bytes. Comparing these means every field must match, including
// fields a test does not name. SaveFilter writes the same bytes as a filter file.
std::string Bytes(const core::T_FltDef& f) { return {reinterpret_cast<const char*>(&f), sizeof f}; }

// Reads the whole file in binary mode. If the file cannot be opened, the stream fails and the
// result is an empty string.
std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The temporary stream truncates the file and closes at the end of the statement. The bytes are
// therefore on disk before the next line of a test reads or loads them.
void WriteFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// Address structures: link address length, common-address part widths, object-address part widths.
void SetStructures(int lalg, std::vector<int> ca, std::vector<int> oa) {
    // The link address length: 0 drops the link-address row (id 8) from the dialog. 1 and 2 keep
    // it.
    core::ParAlg.lalg = lalg;
    // The link-address limit follows the length: a two-octet address allows up to 65535, the other
    // lengths up to 255. RowsFollowTheAddressStructures expects exactly these maxima for row id 8.
    core::AllgVar.globla = lalg == 2 ? 0xFFFF : 0xFF;
    // Both structures are emptied first, so no part width from an earlier case survives past the
    // new count.
    core::ParAlg.castr = {};
    core::ParAlg.oastr = {};
    // Each part width becomes one condition row. For example, CA {3, 5, 8} gives rows 12, 13 and
    // 14 with maxima 7, 31 and 255, that is 2^width − 1.
    core::ParAlg.castr.anz = static_cast<std::int32_t>(ca.size());
    for (std::size_t i = 0; i < ca.size(); ++i) core::ParAlg.castr.fd[i] = ca[i];
    core::ParAlg.oastr.anz = static_cast<std::int32_t>(oa.size());
    for (std::size_t i = 0; i < oa.size(); ++i) core::ParAlg.oastr.fd[i] = oa[i];
}

// A value-initialised record passed through FltInit. The tests rely on it for the row count under
// the current structures and for listPos 0. It also checks both pass switches and all four
// channels.
core::T_FltDef EmptyFilter() {
    core::T_FltDef f{};
    core::FltInit(f);
    return f;
}

class FilterDialogTest : public uitest::FreshDataFolderTest {
protected:
    // Every test starts from the same layout and log. The base class prepares a fresh data folder
    // first, and its fatal failure stops the setup here.
    void SetUp() override {
        uitest::FreshDataFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // Two common-address parts and one object-address part: rows 5..13 and 17.
        SetStructures(1, {8, 8}, {8});
        // Log statistics as the dialog reads them: first and last telegram number and the log's
        // start and end time. The millisecond parts check that nothing is rounded.
        log::LogVar.st = {};
        // With nra 101 and nre 350, an inactive telegram-number row shows 1 to 250, since 350 −
        // 101 + 1 = 250.
        log::LogVar.st.nra = 101;
        log::LogVar.st.nre = 350;
        log::LogVar.st.dta = core::EncodeDateTime(2026, 12, 1, 8, 15, 42, 123);
        log::LogVar.st.dte = core::EncodeDateTime(2026, 12, 14, 23, 59, 59, 987);
        // Under the structures set just above (link address, CA 8.8, IOA 8), this record has 10
        // rows: ids 5..13 and 17.
        flt = EmptyFilter();
    }
    void TearDown() override {
        // The log statistics are cleared here because SetUp overwrote them. Core::Z2DatInit then
        // runs as in the other dialog tests.
        log::LogVar.st = {};
        core::Z2DatInit();
    }

    // A dialog whose pick list and file dialog are scripted.
    std::unique_ptr<TfmFlt> Open(int help = kFltHelpDisplay) {
        // The dialog edits the fixture's flt in place. After Finish, the tests read the outcome
        // straight from flt.
        auto d = std::make_unique<TfmFlt>(flt, help, nullptr);
        // Records each call with typ and urs as they were on entry. On answer 1, pickValue is
        // written into typ for a type list and into urs for a cause list. The answer is returned,
        // so 2 acts as a cancelled list that writes nothing.
        d->pickList = [this](int x, int y, int kind, int count, core::T_SeLiEl& el) {
            picks.push_back({x, y, kind, count, el.typ, el.urs});
            if (pickAnswer == 1) (kind == kPickTypes ? el.typ : el.urs) = pickValue;
            return pickAnswer;
        };
        // Records every request. dialogFile is handed back as the chosen file, and an empty
        // dialogFile reports the dialog as dismissed.
        d->fileDialog = [this](const FltFileRequest& r, QString& file) {
            requests.push_back(r);
            file = QString::fromStdString(dialogFile);
            return !dialogFile.empty();
        };
        return d;
    }
    // OK as the exec function ends it.
    static int Ok(TfmFlt& d) {
        // btnOkClick only checks the fields and sets result(). Finish carries out the end: it
        // takes the form into flt and saves a named filter. Finish returns 1 when the record was
        // taken and 2 otherwise.
        d.btnOkClick();
        return d.Finish(d.result());
    }
    // A saved filter is the name plus ".flt" in the test's data folder. The combo box lists these
    // names.
    std::string SavedFile(const std::string& name) const { return data_ + name + ".flt"; }
    void SaveFilter(const std::string& name, core::T_FltDef f) {
        // 388 is the size word every accepted filter file carries.
        // DamagedFilterFilesAreRefusedAndReported shows that a file of another length or another
        // size word is refused.
        f.lg = 388;
        WriteFile(SavedFile(name), Bytes(f));
    }
    // The combo box entries in list order, used to check which saved filters are listed and where
    // a new one goes.
    static QStringList Names(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    // The message of each prompt, in the order they were shown.
    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const auto& s : services.prompt.shown) m.push_back(s.message);
        return m;
    }

    // One call of the scripted pick list. typ and urs hold the values handed in, before any answer
    // changes them.
    struct Pick {
        int x, y, kind, count, typ, urs;
    };
    fakes::FakeServices services;
    core::T_FltDef flt{};
    // Cleared by the tests before each action so that every action's calls are counted on their
    // own.
    std::vector<Pick> picks;
    // 1 accepts the pick and writes pickValue. Any other value leaves the element unchanged.
    int pickAnswer = 1;
    int pickValue = 0;
    std::vector<FltFileRequest> requests;
    // Empty means the scripted file dialog is dismissed.
    std::string dialogFile;
};

TEST_F(FilterDialogTest, RowsFollowTheAddressStructures) {
    struct Case {
        const char* what;
        int lalg;
        std::vector<int> ca, oa;
        std::vector<int> ids;
        std::vector<std::string> labels;    // from row 2 on
        std::vector<std::int32_t> max;      // per row
    };
    const std::string ca1 = Txt(715), ca2 = Txt(716), ca3 = Txt(717), oa1 = Txt(720), oa2 = Txt(721);
    // Ids run 5, 6, 7, then 8 only when a link address exists, then 9..11, then 12 onward for the
    // CA parts and 17 onward for the IOA parts. Part labels are numbered across both addresses, so
    // a single IOA part after two CA parts is "&3". A 32-bit object part is capped at 2147483647,
    // not 2^32 − 1.
    const Case cases[] = {
        {"link address, CA 8.8, IOA 8", 1, {8, 8}, {8}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 17},
         {Txt(709), Txt(710), Txt(711), Txt(712), Txt(713), Txt(714), "&1" + ca1, "&2" + ca2, "&3" + oa1},
         {2147483647, 261, 15, 255, 255, 255, 255, 255, 255, 255}},
        {"no link address, CA 3.5.8, IOA 16.8 with a wide link", 0, {3, 5, 8}, {16, 8}, {5, 6, 7, 9, 10, 11, 12, 13, 14, 17, 18},
         {Txt(709), Txt(710), Txt(712), Txt(713), Txt(714), "&1" + ca1, "&2" + ca2, "&3" + ca3, "&4" + oa1, "&5" + oa2},
         {2147483647, 261, 15, 255, 255, 255, 7, 31, 255, 65535, 255}},
        {"two-octet link address, 32-bit object part", 2, {16}, {32}, {5, 6, 7, 8, 9, 10, 11, 12, 17},
         {Txt(709), Txt(710), Txt(711), Txt(712), Txt(713), Txt(714), "&1" + ca1, "&2" + oa1},
         {2147483647, 261, 15, 65535, 255, 255, 255, 65535, 2147483647}},
    };
    // Each case rebuilds the structures and the record before opening, because the row count is
    // fixed when the record is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStructures(c.lalg, c.ca, c.oa);
        flt = EmptyFilter();
        auto d = Open();
        // One row per id. Row 1, the telegram number, is always present, and its label is checked
        // separately.
        ASSERT_EQ(d->controls().FltZeilen.size(), c.ids.size());
        EXPECT_EQ(d->controls().FltZeilen[0].label->text().toStdString(), Txt(708));
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const TfmFlt::Row& row = d->controls().FltZeilen[i];
            EXPECT_EQ(row.id, c.ids[i]);
            // The largest value the row accepts. It comes from the structures: 261 for frame
            // length, 15 for row 7, 2^width − 1 for address parts.
            EXPECT_EQ(row.max, c.max[i]);
            if (i > 0) {
                EXPECT_EQ(row.label->text().toStdString(), c.labels[i - 1]);
            }
            // Every row offers three modes and three kinds, whatever the structure.
            EXPECT_EQ(row.mode->count(), 3);
            EXPECT_EQ(row.kind->count(), 3);
            // Rows stand one pitch apart.
            if (i > 0) {
                // The vertical step between rows must equal the gap between the two date check
                // boxes, so the rows form one grid with the date block.
                EXPECT_EQ(row.mode->y() - d->controls().FltZeilen[i - 1].mode->y(), d->controls().chbBis->y() - d->controls().chbVon->y());
            }
        }
        // The title tells which filter is edited: text 692 for the display filter and 693 for the
        // recording filter.
        EXPECT_EQ(d->windowTitle().toStdString(), Txt(692));
    }
    flt = EmptyFilter();
    auto rec = Open(kFltHelpRecording);
    EXPECT_EQ(rec->windowTitle().toStdString(), Txt(693));
}

TEST_F(FilterDialogTest, EveryTextFitsItsControlInBothLanguages) {
    // Every condition row: a two-octet link address and five parts of both addresses.
    SetStructures(2, {4, 4, 4, 2, 2}, {2, 2, 2, 1, 1});
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language == 0 ? "German" : "English");
        // Language 0 is German and 1 is English. The texts are reloaded so that every label is
        // measured in that language.
        ASSERT_TRUE(core::TxtLaden(language, true));
        flt = EmptyFilter();
        // The full layout must really give the maximum of 17 rows, or the check would miss rows.
        ASSERT_EQ(flt.anz, 17);
        auto d = Open();
        d->show();
        QApplication::processEvents();
        // Each visible label, button and combo box must be at least as wide as its size hint, or
        // its text would be cut. The text is printed on failure to name the control.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w)) continue;
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            const QString text = label ? label->text() : button ? button->text() : qobject_cast<QComboBox*>(w)->currentText();
            EXPECT_GE(w->width(), w->sizeHint().width()) << text.toStdString();
        }
        // The items of a check list stand in one line, each in a cell as wide as its text.
        for (const QListWidget* list : {d->controls().chlbStat, d->controls().chlbTKen}) {
            for (int i = 0; i < list->count(); ++i) {
                SCOPED_TRACE(list->item(i)->text().toStdString());
                const QModelIndex at = list->model()->index(i, 0);
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(at)));
                EXPECT_GE(list->gridSize().width(), list->sizeHintForIndex(at).width());
            }
        }
    }
}

TEST_F(FilterDialogTest, TabRunsFromTheSavedFilterThroughTheRowsToTheButtons) {
    auto d = Open();
    d->show();
    QApplication::setActiveWindow(d.get());
    const TfmFlt::Controls& c = d->controls();
    // The expected order runs: name list, delete button, date and time block, both check lists,
    // each row's mode, first value, kind and second value, then the four buttons. It wraps back to
    // the name list.
    std::vector<QWidget*> want = {c.cbFlt, c.btnLoe, c.chbVon, c.dtVon, c.tmVon, c.chbBis, c.dtBis, c.tmBis, c.chlbStat, c.chlbTKen};
    for (const TfmFlt::Row& row : c.FltZeilen) want.insert(want.end(), {row.mode, row.w1, row.kind, row.w2});
    want.insert(want.end(), {c.btnOK, c.btnAbbr, c.btnReset, c.btnHelp, c.cbFlt});
    // The control that has the focus, or holds the inner field that has it; a date or time edit
    // takes Tab from section to section first, so repeats are left out.
    const auto owner = [&want]() -> QWidget* {
        // Maps the focused widget to the listed control that is it or contains it, so the inner
        // editor of a combo box or date edit counts as its owner.
        QWidget* f = QApplication::focusWidget();
        for (QWidget* w : want)
            if (w == f || (f != nullptr && w->isAncestorOf(f))) return w;
        return f;
    };
    c.cbFlt->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::vector<QWidget*> seen = {owner()};
    // Capped at 200 presses, so a tab chain that loops early or gets stuck ends the test instead
    // of hanging it. It stops as soon as as many owners were seen as expected.
    for (int i = 0; i < 200 && seen.size() < want.size(); ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QApplication::processEvents();
        // Only a change of owner is recorded. A date or time edit takes several presses, one per
        // section, before focus leaves it.
        if (owner() != seen.back()) seen.push_back(owner());
    }
    EXPECT_EQ(seen, want);
}

TEST_F(FilterDialogTest, AnOpenFilterShowsTheLogsRangeAndTickingTakesItExactly) {
    auto d = Open();
    // Telegram-number row off: 1 and the number of telegrams in the log.
    EXPECT_EQ(d->controls().FltZeilen[0].mode->currentIndex(), 0);
    EXPECT_EQ(d->controls().FltZeilen[0].w1->text(), "1");
    EXPECT_EQ(d->controls().FltZeilen[0].w2->text(), "250");
    EXPECT_FALSE(d->controls().chbVon->isChecked());
    // The date fields start at the log's first and last time even with both check boxes unticked.
    EXPECT_EQ(d->controls().dtVon->date(), QDate(2026, 12, 1));
    EXPECT_EQ(d->controls().tmVon->time(), QTime(8, 15, 42, 123));
    EXPECT_EQ(d->controls().dtBis->date(), QDate(2026, 12, 14));
    // Both pass switches and all four channels after FltInit.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(d->controls().chlbStat->item(i)->checkState(), Qt::Checked);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->controls().chlbTKen->item(i)->checkState(), Qt::Checked);

    // Ticking both boxes without touching the fields must take the shown start and end.
    d->controls().chbVon->setChecked(true);
    d->controls().chbBis->setChecked(true);
    ASSERT_EQ(Ok(*d), 1);
    EXPECT_EQ(flt.vonEin, 1);
    EXPECT_EQ(flt.bisEin, 1);
    // The start must equal dta to the millisecond (123 ms), so the date and time fields may not
    // round the value.
    EXPECT_EQ(Day(flt.von), Day(log::LogVar.st.dta));
    EXPECT_EQ(Day(flt.bis), Day(log::LogVar.st.dte));
    // With a time condition ticked, the filter restricts something and aktiv becomes 1.
    EXPECT_EQ(flt.aktiv, 1);

    // A telegram-number condition that is on shows its own values.
    flt.z[0] = {5, 1, 7, 2, 9};
    // A second dialog on the changed record shows the row's own values instead of the log's range.
    auto again = Open();
    EXPECT_EQ(again->controls().FltZeilen[0].w1->text(), "7");
    EXPECT_EQ(again->controls().FltZeilen[0].w2->text(), "9");
    EXPECT_EQ(again->controls().FltZeilen[0].kind->currentIndex(), 2);
}

TEST_F(FilterDialogTest, TheRecordGoesThroughTheFormAndBackOnOk) {
    flt.z[1] = {6, 1, 24, 0, 0};
    flt.z[4] = {9, 2, 1, 1, 2};
    flt.z[9] = {17, 1, 250, 2, 5};
    flt.vonEin = 1;
    flt.von = core::EncodeDateTime(2026, 1, 2, 3, 4, 5, 6);
    flt.bisEin = 0;
    // The end switch is off, so this stored end is not expected back. Below, the end becomes the
    // log's end, which the field showed.
    flt.bis = 12345.5;
    flt.gut = 1;
    flt.fehl = 0;
    // Bits 0 and 2 set: the first and third channel items are checked, and the rest are not.
    flt.kanal = 0x5;
    core::FltInit(flt);
    const core::T_FltDef before = flt;
    auto d = Open();
    ASSERT_EQ(Ok(*d), 1);

    // Code, mode and kind of all ten rows survive the round trip through the form.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flt.z[i].code, before.z[i].code);
        EXPECT_EQ(flt.z[i].mode, before.z[i].mode);
        EXPECT_EQ(flt.z[i].art, before.z[i].art);
        // Row 1 is off, so the form shows the log's range, and OK takes those values instead of
        // the stored ones.
        if (i == 0) continue;  // row 1 is off and shows the log's range
        EXPECT_EQ(flt.z[i].w1, before.z[i].w1);
        EXPECT_EQ(flt.z[i].w2, before.z[i].w2);
    }
    EXPECT_EQ(Day(flt.von), Day(before.von));
    EXPECT_EQ(flt.bisEin, 0);
    EXPECT_EQ(Day(flt.bis), Day(log::LogVar.st.dte));
    EXPECT_EQ(flt.gut, 1);
    EXPECT_EQ(flt.fehl, 0);
    EXPECT_EQ(flt.kanal, 5);
    // 255 means no saved filter name is shown. It comes back because the name field was empty.
    EXPECT_EQ(flt.listPos, 255);
    EXPECT_EQ(flt.anz, 10);
    EXPECT_EQ(flt.aktiv, 1);
    EXPECT_EQ(flt.ab9, 1);
    EXPECT_EQ(flt.oaRow, 10);
    EXPECT_TRUE(Names(d->controls().cbFlt).isEmpty());
    // OK with an empty name writes nothing into the data folder.
    EXPECT_TRUE(fs::is_empty(data_)) << "no name, no file";
}

TEST_F(FilterDialogTest, OkOnlyWithEveryValueInItsRangeAndCancelKeepsTheRecord) {
    struct Case {
        int row;
        const char* text;
        bool ok;
    };
    // Worked limits: row 1 allows 0..261, so 262 fails. Row 2 allows 0..15, and "$F" passes as 15
    // while −1 fails. Row 3 stops at 255. Row 9 is an 8-bit IOA part. Non-numbers and empty text
    // are refused.
    const Case cases[] = {
        {1, "261", true}, {1, "262", false}, {2, "-1", false}, {2, "$F", true}, {3, "256", false},
        {9, "255", true}, {0, "2147483647", true}, {4, "x", false}, {4, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        flt = EmptyFilter();
        const std::string before = Bytes(flt);
        auto d = Open();
        d->controls().FltZeilen[static_cast<std::size_t>(c.row)].w2->setText(c.text);
        d->btnOkClick();
        // A refused OK leaves result 0 and keeps the dialog open for correction.
        EXPECT_EQ(d->result(), c.ok ? 1 : 0);
        // btnOkClick alone never writes the record, whether it accepts or refuses.
        EXPECT_EQ(Bytes(flt), before) << "nothing taken before the dialog has ended";
        if (!c.ok) {
            // After a refused OK, Cancel must still end the dialog with 2 and leave the record
            // untouched.
            d->btnAbbrClick();
            EXPECT_EQ(d->Finish(d->result()), 2);
            EXPECT_EQ(Bytes(flt), before);
        }
    }
    // Cancel, Esc and the close box end with 2 and leave the record as it was.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        flt = EmptyFilter();
        const std::string before = Bytes(flt);
        auto d = Open();
        d->controls().FltZeilen[1].mode->setCurrentIndex(1);
        d->controls().cbFlt->setEditText("never");
        if (how == 0) d->btnAbbrClick();
        if (how == 1) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.get(), &esc);
        }
        if (how == 2) {
            d->show();
            d->close();
        }
        EXPECT_EQ(d->Finish(d->result()), 2);
        EXPECT_EQ(Bytes(flt), before);
        EXPECT_FALSE(fs::exists(SavedFile("never")));
    }
}

TEST_F(FilterDialogTest, TypeAndCauseFieldsOpenThePickList) {
    core::ParAlg.fltAnz = flt;
    // Row index 4 is the type field (id 9) and index 5 the cause field (id 10). Their starting
    // values, 13 and 7, must reach the pick list.
    flt.z[4].w1 = 13;
    flt.z[5].w2 = 7;
    auto d = Open();
    // Moves the dialog so the expected list position is checked against a known place: the field's
    // left edge on screen and 12 below the dialog's top.
    d->move(100, 200);
    QLineEdit* type1 = d->controls().FltZeilen[4].w1;
    QLineEdit* cause2 = d->controls().FltZeilen[5].w2;
    ASSERT_EQ(d->controls().FltZeilen[4].id, 9);
    ASSERT_EQ(d->controls().FltZeilen[5].id, 10);

    struct Case {
        const char* what;
        QLineEdit* field;
        int how;          // 0 F12, 1 right button, 2 Shift+F12, 3 left button
        int answer;
        int value;
        bool asked;
        int kind;
        int typIn;
        int ursIn;
        const char* after;
    };
    // The cases run in order on one dialog. The cancelled list sees urs 20 from the case before
    // and leaves "20". The last case presses F12 in the frame-length field, which opens no list.
    const Case cases[] = {
        {"F12 in a type field", type1, 0, 1, 104, true, kPickTypes, 13, 0, "104"},
        {"right button in a cause field", cause2, 1, 1, 20, true, kPickCauses, 0, 7, "20"},
        {"a cancelled pick list changes nothing", cause2, 0, 2, 5, true, kPickCauses, 0, 20, "20"},
        {"F12 with Shift is no pick", type1, 2, 1, 1, false, 0, 0, 0, "104"},
        {"the left button is no pick", type1, 3, 1, 1, false, 0, 0, 0, "104"},
        {"F12 in a frame-length field", d->controls().FltZeilen[1].w1, 0, 1, 1, false, 0, 0, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picks.clear();
        pickAnswer = c.answer;
        pickValue = c.value;
        // How 0 and 2 press F12, without and with Shift. How 1 and 3 press the right and the left
        // mouse button.
        if (c.how == 0 || c.how == 2) {
            QKeyEvent k(QEvent::KeyPress, Qt::Key_F12, c.how == 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::sendEvent(c.field, &k);
        } else {
            const QPointF at(3, 3);
            QMouseEvent m(QEvent::MouseButtonPress, at, c.field->mapToGlobal(at), c.how == 1 ? Qt::RightButton : Qt::LeftButton,
                          c.how == 1 ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c.field, &m);
        }
        // Each action opens the list at most once, and a non-pick opens it not at all.
        ASSERT_EQ(picks.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(picks[0].kind, c.kind);
            // The entry count handed to the list is maxpicktyp minus 4.
            EXPECT_EQ(picks[0].count, core::AllgVar.maxpicktyp - 4);
            EXPECT_EQ(picks[0].typ, c.typIn);
            EXPECT_EQ(picks[0].urs, c.ursIn);
            EXPECT_EQ(picks[0].x, c.field->mapToGlobal(QPoint(0, 0)).x());
            EXPECT_EQ(picks[0].y, d->y() + 12);
        }
        EXPECT_EQ(c.field->text().toStdString(), c.after);
    }
    // OK takes the picked values into the record: 104 as type and 20 as cause.
    ASSERT_EQ(Ok(*d), 1);
    EXPECT_EQ(flt.z[4].w1, 104);
    EXPECT_EQ(flt.z[5].w2, 20);
}

TEST_F(FilterDialogTest, ThePickListItselfFromTheFilterRow) {
    // The real pick list on the filter's arguments: types without the raw kinds, causes of type 0.
    auto d = Open();
    // Sentinels. If the real list is never built, the values stay −1 and −2 and the checks fail.
    int listed = -1;
    int selected = -2;
    // Builds the real list on the dialog's arguments, chooses its last row with Return, and writes
    // the choice back through Apply. The result is returned as the dialog's answer.
    d->pickList = [&](int x, int y, int kind, int count, core::T_SeLiEl& el) {
        TfmTyp pick(x, y, kind, count, el);
        listed = pick.lbTyp->count();
        selected = pick.lbTyp->currentRow();
        pick.lbTyp->setCurrentRow(pick.lbTyp->count() - 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pick.lbTyp, &enter);
        pick.Apply(pick.result(), el);
        return pick.result();
    };
    QLineEdit* type = d->controls().FltZeilen[4].w1;
    type->setText("1");
    d->edTypUrsUserCommand(type);
    // The type list offers 40 entries and starts on its first row.
    EXPECT_EQ(listed, 40);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(type->text().toStdString(), std::to_string(core::TypAusIndex(40)));

    QLineEdit* cause = d->controls().FltZeilen[5].w1;
    cause->setText("3");
    d->edTypUrsUserCommand(cause);
    // A cause list of type 0 has as many entries as text list 1009 holds.
    EXPECT_EQ(listed, core::TxtLaenge(1009));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(cause->text().toStdString(), std::to_string(core::TypTabWert(0, core::TxtLaenge(1009))));
}

TEST_F(FilterDialogTest, HintsInTheStatusBar) {
    auto d = Open();
    d->show();
    QApplication::setActiveWindow(d.get());
    struct Case {
        QWidget* control;
        std::string hint;
    };
    // A value field hints its range: text 1209, the row's maximum, then a suffix (text 0 for frame
    // length, text 1227 for a cause field). Other controls show one fixed text each.
    const Case cases[] = {
        {d->controls().FltZeilen[1].w1, Txt(1209) + "261" + Txt(0)},
        {d->controls().FltZeilen[4].w2, Txt(1209) + "255" + Txt(1227)},
        {d->controls().FltZeilen[2].kind, Txt(502)},
        {d->controls().dtVon, Txt(826)},
        {d->controls().tmBis, Txt(823)},
        {d->controls().cbFlt, Txt(2020)},
        {d->controls().chlbTKen, Txt(502)},
        {d->controls().btnReset, Txt(2023)},
        {d->controls().btnAbbr, Txt(519)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        c.control->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(d->controls().stbar->currentMessage().toStdString(), c.hint);
    }
    // The check list has its first item current only while it has the focus.
    d->controls().chlbStat->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(d->controls().chlbStat->currentRow(), 0);
    d->controls().btnOK->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(d->controls().chlbStat->currentRow(), -1);

    // The control entered last is remembered in the record and has the focus at the next opening.
    d->controls().FltZeilen[3].w1->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    d->controls().btnOK->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(Ok(*d), 1);
    EXPECT_NE(flt.ilo, 0);
    auto again = Open();
    again->show();
    QApplication::setActiveWindow(again.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), again->controls().FltZeilen[3].w1);
}

TEST_F(FilterDialogTest, ANamedFilterIsSavedOnOkAndLoadedByName) {
    // One saved filter with empty conditions. Its file name becomes the only list entry.
    SaveFilter("beta", EmptyFilter());
    flt.z[2] = {7, 2, 9, 0, 0};
    auto d = Open();
    EXPECT_EQ(Names(d->controls().cbFlt), QStringList({"beta"}));
    // The fresh record points at position 0 ("beta"), but its conditions differ, since row 2 is
    // set. No name is shown, which is the rule
    // AStalePositionShowsNoNameSoOkOverwritesNoOtherFilter checks.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");
    // A typed name is saved on OK as a new file and added to the list. The record then remembers
    // its position (0) and the size word 388.
    d->controls().cbFlt->setEditText("Alpha");
    ASSERT_EQ(Ok(*d), 1);
    EXPECT_EQ(Names(d->controls().cbFlt), QStringList({"Alpha", "beta"}));
    EXPECT_EQ(flt.listPos, 0);
    EXPECT_EQ(flt.lg, 388);
    EXPECT_EQ(ReadFile(SavedFile("Alpha")), Bytes(flt));

    // The next opening shows the name at the remembered position; choosing another loads it.
    auto again = Open();
    // The remembered position with matching conditions shows the name. Choosing another entry
    // loads that file's rows into the form.
    EXPECT_EQ(again->controls().cbFlt->currentText(), "Alpha");
    EXPECT_EQ(again->controls().FltZeilen[2].mode->currentIndex(), 2);
    again->controls().cbFlt->setCurrentIndex(1);
    again->cbFltSelect();
    EXPECT_EQ(again->controls().FltZeilen[2].mode->currentIndex(), 0);
    again->controls().cbFlt->setCurrentIndex(0);
    again->cbFltSelect();
    EXPECT_EQ(again->controls().FltZeilen[2].mode->currentIndex(), 2);
    EXPECT_EQ(again->controls().FltZeilen[2].w1->text(), "9");
    // A name without a file loads nothing and says nothing.
    again->controls().cbFlt->setEditText("gamma");
    again->cbFltSelect();
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_EQ(again->controls().FltZeilen[2].w1->text(), "9");

    // A position beyond the list, or above 127, selects nothing.
    for (int pos : {2, 128, 255}) {
        flt.listPos = static_cast<std::uint8_t>(pos);
        auto none = Open();
        EXPECT_EQ(none->controls().cbFlt->currentText(), "") << pos;
    }
}

TEST_F(FilterDialogTest, AStalePositionShowsNoNameSoOkOverwritesNoOtherFilter) {
    // A fresh filter remembers position 0; the first saved filter holds other conditions.
    core::T_FltDef other = EmptyFilter();
    other.z[1] = {6, 1, 24, 0, 0};
    SaveFilter("first", other);
    const std::string file = ReadFile(SavedFile("first"));
    // A fresh record already points at position 0, the only saved filter, although its conditions
    // differ.
    ASSERT_EQ(flt.listPos, 0);
    auto d = Open();
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");
    ASSERT_EQ(Ok(*d), 1);
    // Because no name was shown, OK left the other filter's file exactly as it was and stored 255
    // as the position.
    EXPECT_EQ(ReadFile(SavedFile("first")), file);
    EXPECT_EQ(flt.listPos, 255);

    // The same conditions at that position: the name is shown (the focus index does not count).
    flt = other;
    flt.listPos = 0;
    flt.ilo = 3;
    auto same = Open();
    EXPECT_EQ(same->controls().cbFlt->currentText(), "first");
}

TEST_F(FilterDialogTest, AFilterSavedForOtherStructuresLoadsRowByRow) {
    // Saved with a link address and three common-address parts (11 rows), loaded with neither
    // link address nor a third part (8 rows): the rows are taken by position, the count stays.
    SetStructures(1, {8, 4, 4}, {8});
    core::T_FltDef wide = EmptyFilter();
    ASSERT_EQ(wide.anz, 11);
    wide.z[10] = {17, 1, 42, 0, 0};
    wide.z[7] = {12, 1, 3, 0, 0};
    SaveFilter("wide", wide);

    // No link address and two CA parts gives 9 rows: ids 5, 6, 7, 9..13 and 17.
    SetStructures(0, {8, 8}, {8});
    flt = EmptyFilter();
    ASSERT_EQ(flt.anz, 9);
    auto d = Open();
    d->controls().cbFlt->setCurrentIndex(0);
    d->cbFltSelect();
    // Loading keeps the current row count of 9, not the file's 11.
    EXPECT_EQ(flt.anz, 9);
    // The ninth-row layout shows the loaded row at index 7 (mode 1, value 3), although id 13 now
    // stands there.
    EXPECT_EQ(d->controls().FltZeilen[7].mode->currentIndex(), 1);
    EXPECT_EQ(d->controls().FltZeilen[7].w1->text(), "3");
    ASSERT_EQ(Ok(*d), 1);
    EXPECT_EQ(flt.anz, 9);
    // OK rewrites each row's code from the current layout: index 7 becomes 13 and index 8 becomes
    // 17.
    EXPECT_EQ(flt.z[7].code, 13);
    EXPECT_EQ(flt.z[8].code, 17);
    EXPECT_EQ(flt.z[10].mode, 1) << "beyond the row count the loaded row stays as it came";
}

TEST_F(FilterDialogTest, DamagedFilterFilesAreRefusedAndReported) {
    core::T_FltDef good = EmptyFilter();
    good.z[1] = {6, 1, 24, 0, 0};
    good.lg = 388;
    const std::string valid = Bytes(good);
    // Builds a file that is valid except for the one field the lambda changes.
    const auto with = [&](auto change) {
        core::T_FltDef f = good;
        change(f);
        return Bytes(f);
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Refused causes: a length other than 388 bytes, a size word other than 388, a row count
    // outside 0..17, mode 3, a negative kind, a start that is NaN, and an end past year 9999.
    const Case cases[] = {
        {"empty", ""},
        {"387 bytes", valid.substr(0, 387)},
        {"389 bytes", valid + '\0'},
        {"a large file", valid + std::string(100000, '\0')},
        {"size word 387", with([](core::T_FltDef& f) { f.lg = 387; })},
        {"size word 0", with([](core::T_FltDef& f) { f.lg = 0; })},
        {"row count 18", with([](core::T_FltDef& f) { f.anz = 18; })},
        {"negative row count", with([](core::T_FltDef& f) { f.anz = -1; })},
        {"mode 3", with([](core::T_FltDef& f) { f.z[16].mode = 3; })},
        {"negative kind", with([](core::T_FltDef& f) { f.z[3].art = -1; })},
        {"start not a number", with([](core::T_FltDef& f) { f.von = std::numeric_limits<double>::quiet_NaN(); })},
        {"end beyond year 9999", with([](core::T_FltDef& f) { f.bis = 1e12; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.prompt.shown.clear();
        WriteFile(SavedFile("bad"), c.bytes);
        core::T_FltDef out = EmptyFilter();
        const std::string outBefore = Bytes(out);
        // FltFileRead refuses the file as Damaged and leaves its output record exactly as passed
        // in.
        EXPECT_EQ(core::FltFileRead(SavedFile("bad"), out), core::FltFileStatus::Damaged);
        EXPECT_EQ(Bytes(out), outBefore);

        flt = EmptyFilter();
        const std::string before = Bytes(flt);
        auto d = Open();
        // Choosing the damaged file in the list must not touch the form or the record.
        d->controls().cbFlt->setCurrentIndex(d->controls().cbFlt->findText("bad"));
        d->cbFltSelect();
        EXPECT_EQ(Bytes(flt), before);
        EXPECT_EQ(d->controls().FltZeilen[1].mode->currentIndex(), 0);
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        // Exactly one error message, text 2024, naming the file's path.
        EXPECT_EQ(services.prompt.shown[0].message, core::TxtFormat(2024, {SavedFile("bad")}));
        EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Error);
    }
    // A folder of the name is no filter file either; the good bytes load.
    fs::remove(SavedFile("bad"));
    // A folder with the filter's name is refused as Damaged. A missing name is Missing, a separate
    // status.
    fs::create_directory(SavedFile("bad"));
    core::T_FltDef out{};
    EXPECT_EQ(core::FltFileRead(SavedFile("bad"), out), core::FltFileStatus::Damaged);
    EXPECT_EQ(core::FltFileRead(SavedFile("none"), out), core::FltFileStatus::Missing);
    WriteFile(SavedFile("good"), valid);
    EXPECT_EQ(core::FltFileRead(SavedFile("good"), out), core::FltFileStatus::Ok);
    // The unchanged bytes read back as Ok and byte for byte.
    EXPECT_EQ(Bytes(out), valid);
}

TEST_F(FilterDialogTest, DeleteOfAListedFilterEmptiesTheFilterInForceWhenTheDialogEnds) {
    core::T_FltDef active = EmptyFilter();
    active.z[1] = {6, 1, 24, 0, 0};
    core::FltInit(active);
    active.ein = 1;
    enum class End { Cancel, Ok, OkWithACondition };
    struct Case {
        const char* what;
        int help;
        // The name the case puts in the list's field. An empty string means no name at all, so
        // Delete has nothing to ask about.
        const char* shown;            // the name in the list's field
        bool listed;
        platform::Answer answer;
        End end;
        bool asked;
        bool fileGone;
        bool inForceEmptied;
    };
    const Case cases[] = {
        {"display filter", kFltHelpDisplay, "one", true, platform::Answer::Yes, End::Cancel, true, true, true},
        {"recording filter", kFltHelpRecording, "one", true, platform::Answer::Yes, End::Cancel, true, true, true},
        {"confirmed with OK", kFltHelpDisplay, "one", true, platform::Answer::Yes, End::Ok, true, true, true},
        {"a new condition, then OK", kFltHelpRecording, "one", true, platform::Answer::Yes, End::OkWithACondition, true, true, false},
        {"answered No", kFltHelpDisplay, "one", true, platform::Answer::No, End::Cancel, true, false, false},
        {"a typed name that is not listed", kFltHelpDisplay, "loose", false, platform::Answer::Yes, End::Cancel, true, true, false},
        {"no name: only Reset", kFltHelpDisplay, "", false, platform::Answer::Yes, End::Cancel, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.prompt.shown.clear();
        services.prompt.answers = {c.answer};
        // Each case writes "one" and "two" anew. The data folder is emptied at the end of each
        // case.
        for (const char* n : {"one", "two"}) SaveFilter(n, active);
        // The loose file exists on disk but is removed from the list below, so its name is only
        // typed.
        if (!c.listed && *c.shown) SaveFilter(c.shown, active);
        // Both filters in force and the dialog's copy start as the same active filter. listPos 255
        // keeps any name from showing at opening.
        core::ParAlg.fltAnz = active;
        core::ParAlg.fltLog = active;
        flt = active;
        flt.listPos = 255;
        auto d = Open(c.help);
        if (c.listed) {
            d->controls().cbFlt->setCurrentIndex(d->controls().cbFlt->findText(c.shown));
        } else if (!c.listed && *c.shown) {
            // Listed files are "one", "two" and the loose one; the loose one is typed only after
            // its entry has gone.
            d->controls().cbFlt->removeItem(d->controls().cbFlt->findText(c.shown));
            d->controls().cbFlt->setEditText(c.shown);
        }
        d->btnLoeClick();
        // Delete asks once, with a Yes/No warning (text 2019 with the name), whenever a name is
        // shown. With no name, it only resets.
        ASSERT_EQ(services.prompt.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(services.prompt.shown[0].message, core::TxtFormat(2019, {std::string(c.shown)}));
            EXPECT_EQ(services.prompt.shown[0].type, platform::DialogType::Warning);
            EXPECT_EQ(services.prompt.shown[0].buttons, platform::Buttons::YesNo);
        }
        if (*c.shown) {
            // The file goes only when the answer is Yes. "two" is never touched.
            EXPECT_EQ(!fs::exists(SavedFile(c.shown)), c.fileGone);
        }
        EXPECT_TRUE(fs::exists(SavedFile("two")));
        const bool reset = c.answer == platform::Answer::Yes;
        // Yes also resets the form: row 1 is off again and the name field empty. No keeps both.
        EXPECT_EQ(d->controls().FltZeilen[1].mode->currentIndex(), reset ? 0 : 1);
        EXPECT_EQ(d->controls().cbFlt->currentText(), reset ? "" : c.shown);
        if (c.listed) {
            // Only a Yes removes the listed entry.
            EXPECT_EQ(d->controls().cbFlt->findText(c.shown) < 0, reset);
        }

        // Nothing in force changes while the dialog is open.
        EXPECT_EQ(Bytes(core::ParAlg.fltAnz), Bytes(active));
        EXPECT_EQ(Bytes(core::ParAlg.fltLog), Bytes(active));

        // The dialog ends; its caller takes over what it left.
        if (c.end == End::OkWithACondition) d->controls().FltZeilen[2].mode->setCurrentIndex(1);
        if (c.end == End::Cancel) d->btnAbbrClick();
        else d->btnOkClick();
        const int result = d->Finish(d->result());
        EXPECT_EQ(result, c.end == End::Cancel ? 2 : 1);
        // ListedDeleted is true only when a listed name was deleted. A typed name whose file was
        // deleted does not count.
        EXPECT_EQ(d->ListedDeleted(), c.listed && reset);
        // The display help edits fltAnz and the recording help fltLog. The other filter must stay
        // as it was.
        core::T_FltDef& inForce = c.help == kFltHelpDisplay ? core::ParAlg.fltAnz : core::ParAlg.fltLog;
        core::T_FltDef& other = c.help == kFltHelpDisplay ? core::ParAlg.fltLog : core::ParAlg.fltAnz;
        FltTakeOver(inForce, flt, {result, d->ListedDeleted()});
        EXPECT_EQ(Bytes(other), Bytes(active));
        // An emptied filter is off, restricts nothing and names no saved filter, but keeps its row
        // count.
        if (c.inForceEmptied) {
            EXPECT_EQ(inForce.ein, 0);
            EXPECT_EQ(inForce.aktiv, 0);
            EXPECT_EQ(inForce.listPos, 255);
            EXPECT_EQ(inForce.z[1].mode, 0);
            EXPECT_EQ(inForce.anz, active.anz);
        } else if (c.end == End::OkWithACondition) {
            EXPECT_EQ(inForce.ein, 1);
            EXPECT_EQ(inForce.z[1].mode, 0);
            EXPECT_EQ(inForce.z[2].mode, 1);
        } else {
            EXPECT_EQ(Bytes(inForce), Bytes(active));
        }
        // Empties the data folder so the next case lists only what it writes itself.
        for (const auto& e : fs::directory_iterator(data_)) fs::remove(e.path());
    }
}

TEST_F(FilterDialogTest, TheModalRunTellsItsCallerOfADeletedListedFilter) {
    SaveFilter("one", EmptyFilter());
    services.prompt.answers = {platform::Answer::Yes};
    bool ran = false;
    // Runs inside FltExec's modal loop. It deletes the listed filter and then cancels, driving the
    // real buttons.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TfmFlt*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        ran = true;
        d->controls().cbFlt->setCurrentIndex(0);
        d->controls().btnLoe->click();
        d->controls().btnAbbr->click();
    });
    // FltExec returns both the end code and whether a listed filter was deleted. Cancel is 2.
    const FltExecResult end = FltExec(flt, kFltHelpDisplay, nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(end.result, 2);
    EXPECT_TRUE(end.listedDeleted);
    EXPECT_FALSE(fs::exists(SavedFile("one")));

    // The caller's take-over: OK takes the copy, switched on when it restricts anything.
    struct Case {
        const char* what;
        FltExecResult end;
        std::uint16_t copyRestricts;
        const char* inForce;   // "copy", "cleared" or "kept"
        std::uint8_t ein;
    };
    // OK always takes the copy, switched on (ein 1) only when the copy restricts something
    // (aktiv). Cancel after a deletion puts in the cleared filter, switched off. A plain Cancel
    // keeps the filter in force.
    const Case cases[] = {
        {"OK, restricting", {1, false}, 1, "copy", 1},
        {"OK, restricting nothing", {1, false}, 0, "copy", 0},
        {"OK after a deletion", {1, true}, 1, "copy", 1},
        {"cancelled after a deletion", {2, true}, 1, "cleared", 0},
        {"cancelled", {2, false}, 1, "kept", 1},
    };
    core::T_FltDef kept = EmptyFilter();
    kept.z[3] = {8, 1, 5, 0, 0};
    core::FltInit(kept);
    kept.ein = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::T_FltDef copy = EmptyFilter();
        copy.z[1] = {6, 2, 7, 0, 0};
        copy.aktiv = c.copyRestricts;
        // The copy starts switched off, so any ein in the result comes from the take-over rule.
        copy.ein = 0;
        core::T_FltDef inForce = kept;
        FltTakeOver(inForce, copy, c.end);
        const std::string what = c.inForce;
        // For the "kept" case, ein is set to the kept filter's own 1, which leaves it unchanged.
        core::T_FltDef want = what == "copy" ? copy : what == "cleared" ? core::ClearedFilter() : kept;
        want.ein = c.ein;
        EXPECT_EQ(Bytes(inForce), Bytes(want));
    }
}

TEST_F(FilterDialogTest, ClosingTheListTakesTheShownNameOnce) {
    // A five-byte file is damaged, so every load of it shows exactly one message. The message
    // count shows how often it was loaded.
    WriteFile(SavedFile("bad"), "short");
    auto d = Open();
    d->show();
    d->controls().cbFlt->setCurrentIndex(0);
    // Closed without a choice: the shown name is loaded (here: reported as damaged).
    d->controls().cbFlt->showPopup();
    d->controls().cbFlt->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(services.prompt.shown.size(), 1u);
    // Closed by a choice: loaded for the choice only, not again for the close.
    d->controls().cbFlt->showPopup();
    d->controls().cbFlt->hidePopup();
    // A choice that closes the list loads only for the choice, so the count rises by one, not two.
    emit d->controls().cbFlt->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(services.prompt.shown.size(), 2u);
}

TEST_F(FilterDialogTest, AFilterFileThatCannotBeDeletedIsReported) {
    // A folder holding a file cannot be removed as a file. Delete reports it with the system's
    // EISDIR text.
    fs::create_directory(SavedFile("stuck"));
    WriteFile(SavedFile("stuck") + "/inside", "x");
    services.prompt.answers = {platform::Answer::Yes};
    auto d = Open();
    d->controls().cbFlt->setEditText("stuck");
    d->btnLoeClick();
    // The first prompt is the Yes/No question. The second is error 2026 with the path and the
    // system text.
    ASSERT_EQ(services.prompt.shown.size(), 2u);
    EXPECT_EQ(services.prompt.shown[1].message, core::TxtFormat(2026, {SavedFile("stuck"), std::strerror(EISDIR)}));
    EXPECT_EQ(services.prompt.shown[1].type, platform::DialogType::Error);
    // Even a failed deletion clears the name field.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");
}

TEST_F(FilterDialogTest, LoadAndSaveThroughTheMenu) {
    // A second folder, so loads and saves from outside the data folder can be told apart.
    const std::string other = data_ + "elsewhere/";
    fs::create_directory(other);
    core::T_FltDef stored = EmptyFilter();
    stored.z[1] = {6, 1, 24, 0, 0};
    stored.lg = 388;
    WriteFile(other + "from.flt", Bytes(stored));
    WriteFile(data_ + "here.flt", Bytes(stored));

    auto d = Open();
    // Load from another folder: the filter is taken, no saved filter is selected.
    dialogFile = other + "from.flt";
    d->controls().cbFlt->setEditText("typed");
    // The open request carries text 2015 as title, text 2018 as suffix, text 2017 as filter, the
    // data folder, and the typed name as the proposed file.
    d->miLoadClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].title.toStdString(), Txt(2015));
    EXPECT_EQ(requests[0].defaultSuffix.toStdString(), Txt(2018));
    EXPECT_EQ(requests[0].nameFilter.toStdString(), Txt(2017));
    EXPECT_EQ(requests[0].folder.toStdString(), data_);
    EXPECT_EQ(requests[0].fileName, "typed");
    EXPECT_EQ(d->controls().FltZeilen[1].mode->currentIndex(), 1);
    // A filter loaded from another folder is taken, but no saved name is selected.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");

    // Load from the data folder selects the name.
    dialogFile = data_ + "here.flt";
    d->miLoadClick();
    // With no name shown, the proposed file name is "Filter".
    EXPECT_EQ(requests.back().fileName, "Filter");
    // A file from the data folder selects its name without the ".flt" suffix.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "here");

    // Save into the data folder adds and selects the name; into another folder clears it.
    d->controls().FltZeilen[2].mode->setCurrentIndex(2);
    dialogFile = data_ + "new.flt";
    d->miSaveClick();
    EXPECT_TRUE(requests.back().save);
    EXPECT_EQ(requests.back().title.toStdString(), Txt(2016));
    // Saving into the data folder adds the name, selects it and keeps the list sorted: "here",
    // "new".
    EXPECT_EQ(d->controls().cbFlt->currentText(), "new");
    EXPECT_EQ(Names(d->controls().cbFlt), QStringList({"here", "new"}));
    core::T_FltDef back{};
    ASSERT_EQ(core::FltFileRead(data_ + "new.flt", back), core::FltFileStatus::Ok);
    EXPECT_EQ(back.z[2].mode, 2);
    // The saved record holds the position shown at saving, which was "here" at 0, not the new
    // entry's.
    EXPECT_EQ(back.listPos, 0) << "the position shown when it was saved";

    dialogFile = other + "copy.flt";
    d->miSaveClick();
    EXPECT_TRUE(fs::exists(other + "copy.flt"));
    // Saving into another folder clears the shown name.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");

    // A file of another extension in the data folder is no saved filter.
    dialogFile = data_ + "plain.txt";
    d->miSaveClick();
    EXPECT_TRUE(fs::exists(data_ + "plain.txt"));
    // Any other extension is not a saved filter, so no name is selected.
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");

    // A damaged file chosen in the open dialog is reported and its name not selected.
    WriteFile(data_ + "broken.flt", "short");
    d->controls().cbFlt->setEditText("here");
    dialogFile = data_ + "broken.flt";
    d->miLoadClick();
    // Exactly one message, text 2024 for the broken file. The name shown before stays.
    EXPECT_EQ(Messages(), std::vector<std::string>({core::TxtFormat(2024, {data_ + "broken.flt"})}));
    EXPECT_EQ(d->controls().cbFlt->currentText(), "here");

    // Save stops on an invalid field; a dismissed dialog saves nothing.
    const std::size_t asked = requests.size();
    // 999 exceeds the frame-length maximum of 261, so Save stops before asking.
    d->controls().FltZeilen[1].w1->setText("999");
    d->miSaveClick();
    EXPECT_EQ(requests.size(), asked);
    d->controls().FltZeilen[1].w1->setText("9");
    dialogFile.clear();
    // A dismissed dialog still counts as one request but writes nothing.
    d->miSaveClick();
    EXPECT_EQ(requests.size(), asked + 1);
}

TEST_F(FilterDialogTest, AFilterThatCannotBeSavedOnOkIsNotTakenOver) {
    // The shown name leads into a folder that does not exist.
    auto d = Open();
    // The name leads into a subfolder that does not exist, so saving on OK must fail.
    d->controls().cbFlt->setEditText("missing/sub");
    d->controls().FltZeilen[1].mode->setCurrentIndex(1);
    d->btnOkClick();
    // btnOkClick accepts the fields with 1, but Finish returns 2 because the save failed, and the
    // record is not taken.
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->Finish(d->result()), 2);
    // One error, text 2025, with the full path and the ENOENT text.
    EXPECT_EQ(Messages(), std::vector<std::string>({core::TxtFormat(2025, {SavedFile("missing/sub"), std::strerror(ENOENT)})}));

    // A failed save through the menu says so and selects nothing.
    services.prompt.shown.clear();
    auto m = Open();
    dialogFile = data_ + "nofolder/x.flt";
    m->controls().cbFlt->setEditText("kept");
    m->miSaveClick();
    // A failed menu save reports the same way and keeps the name shown before.
    EXPECT_EQ(Messages(), std::vector<std::string>({core::TxtFormat(2025, {dialogFile, std::strerror(ENOENT)})}));
    EXPECT_EQ(m->controls().cbFlt->currentText(), "kept");
}

TEST_F(FilterDialogTest, ResetEmptiesTheFilterAndTheName) {
    // One condition and one channel bit, saved under "kept" at position 0, so the dialog opens
    // with that name shown.
    flt.z[1] = {6, 1, 24, 0, 0};
    flt.kanal = 1;
    flt.listPos = 0;
    SaveFilter("kept", flt);
    auto d = Open();
    EXPECT_EQ(d->controls().cbFlt->currentText(), "kept");
    // Reset empties the form and the name. It sets all channels again, listPos 255 and the
    // layout's 10 rows, and leaves the file on disk.
    d->btnResetClick();
    EXPECT_EQ(d->controls().cbFlt->currentText(), "");
    EXPECT_EQ(d->controls().FltZeilen[1].mode->currentIndex(), 0);
    EXPECT_EQ(d->controls().chlbTKen->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(flt.listPos, 255);
    EXPECT_EQ(flt.anz, 10);
    EXPECT_TRUE(fs::exists(SavedFile("kept")));
    EXPECT_EQ(Ok(*d), 1);
    // After Reset, OK takes a filter that restricts nothing.
    EXPECT_EQ(flt.aktiv, 0);
}

TEST(FilterBits, CheckListItemsAreBitsFromBitZero) {
    QListWidget list;
    for (int i = 0; i < 4; ++i) {
        // Items belong to the list widget, which deletes them. They are checkable, so checkState
        // holds the bit.
        auto* item = new QListWidgetItem(QString::number(i), &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    // Item i stands for bit i: 0x5 checks items 0 and 2, and 0xA checks items 1 and 3.
    for (std::uint16_t bits : {0x0, 0x1, 0x5, 0xA, 0xF}) {
        BitsToChlb(&list, bits, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(list.item(i)->checkState() == Qt::Checked, ((bits >> i) & 1) != 0);
        EXPECT_EQ(ChlbToBits(&list, 4), bits);
    }
    // Bits beyond the items are ignored; a smaller count reads fewer items.
    BitsToChlb(&list, 0xFFF0, 4);
    EXPECT_EQ(ChlbToBits(&list, 4), 0);
    BitsToChlb(&list, 0xF, 4);
    // After 0xF, reading only two items gives bits 0 and 1, which is 3.
    EXPECT_EQ(ChlbToBits(&list, 2), 3);
}

}  // namespace
}  // namespace z102::ui

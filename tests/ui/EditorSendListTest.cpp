// The send-list editor on the real main window: opening by shortcut, the width and header layout
// rules, cell entries and moves, Esc and Cancel, the clipboard, list files, sending from the
// editor with the current row following the sent cycles, and random input.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <fstream>

#include "core/Addresses.h"
#include "core/IntegratedTotals.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/Vocabulary.h"
#include "link/Scheduling.h"
#include "log/ParamFile.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/common/EntryForm.h"
#include "ui/editors/SendListEditor.h"
#include "ui/editors/SendListModel.h"

namespace z102::testing {
namespace {

using platform::Answer;

core::T_SeLiEl Row(std::uint32_t oa, std::uint32_t wert, std::uint8_t aktiv, std::uint8_t typ, std::uint8_t urs,
                   std::uint8_t quali = 0) {
    return core::T_SeLiEl{oa, wert, aktiv, typ, urs, quali};
}

bool SameRow(const core::T_SeLiEl& a, const core::T_SeLiEl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class EditorSendList : public MainWindowTest {
protected:
    // Starts the main window, shown, and opens the editor for list n.
    ui::TfmSeLi* Open(int n) {
        if (!main) {
            Start();
            main->show();
        }
        main->aPaLiClick(n);
        QApplication::processEvents();
        editor = dynamic_cast<ui::TfmSeLi*>(main->OpenEditor());
        if (editor) {
            editor->pickList = [this](int x, int y, int kind, int count, core::T_SeLiEl& el) {
                picks.push_back({x, y, kind, count});
                if (pickAnswer.typ != 0 && kind == 1) el.typ = pickAnswer.typ;
                if (pickAnswer.urs != 0 && kind == 2) el.urs = pickAnswer.urs;
                return pickResult;
            };
            editor->fileDialog = [this](bool save, const QString&, const QString&, QString& file) {
                dialogs.push_back(save);
                if (chosenFile.isEmpty()) return false;
                file = chosenFile;
                return true;
            };
        }
        return editor;
    }
    bool Open_() const { return main->OpenEditor() != nullptr; }

    // A key as the window system delivers it to the editor's focused control.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(editor->windowHandle(), key, mods);
        QApplication::processEvents();
    }
    void Type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(editor->windowHandle(), c.toLatin1());
        QApplication::processEvents();
    }
    // Makes (row, column) the table's current cell and gives the table the focus.
    void At(int row, int col) {
        editor->tbObj->setFocus();
        editor->tbObj->selectionModel()->clearSelection();
        editor->tbObj->SetActiveCell(row, col);
        QApplication::processEvents();
    }
    void SelectRows(int first, int last) {
        const QModelIndex a = editor->Model()->index(first, ui::kSeLiColAkt);
        const QModelIndex b = editor->Model()->index(last, ui::kSeLiColQua);
        editor->tbObj->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    }
    int Questions(int n) const {
        int count = 0;
        for (const auto& s : services.prompt.shown)
            if (s.message == core::TxtHolen(n)) ++count;
        return count;
    }
    core::T_SeLi& Stored(int n) { return core::SeLiTab.l[n - 1]; }

    struct Pick {
        int x, y, kind, count;
    };
    ui::TfmSeLi* editor = nullptr;
    std::vector<Pick> picks;
    core::T_SeLiEl pickAnswer{};
    int pickResult = 1;
    std::vector<bool> dialogs;
    QString chosenFile;
};

// ---------------------------------------------------------------- opening

TEST_F(EditorSendList, ShiftCtrlF1OpensListOneStopsItsSendAndAnOpenEditorOnlyComesForward) {
    core::Setup.options[core::kOptShiftCtrlFnList] = 1;
    core::Setup.options[core::kOptF12Filter] = 1;
    Stored(1).k.zustand = core::kZustDue;
    Stored(1).k.gesendet = 4;
    Start();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QTest::keyClick(main->windowHandle(), Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::processEvents();
    editor = dynamic_cast<ui::TfmSeLi*>(main->OpenEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Number(), 1);
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, ui::EditorWindow::kSendListEditor);
    EXPECT_EQ(Stored(1).k.zustand, core::kZustIdle) << "opening stops the list's send";
    EXPECT_EQ(Stored(1).k.gesendet, 0);
    EXPECT_TRUE(main->FindAction("aAFilter")->shortcut().isEmpty()) << "F12 belongs to the editor";
    EXPECT_EQ(editor->windowTitle(), QString::fromStdString(core::TxtHolen(1187) + "1" + core::TxtHolen(1189)));
    // Another list or a telegram only brings the open editor forward.
    QTest::keyClick(editor->windowHandle(), Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    main->aPaTeClick(3);
    QApplication::processEvents();
    EXPECT_EQ(main->OpenEditor(), editor);
    EXPECT_EQ(editor->Number(), 1);
    editor->btnAbbrClick();
    QApplication::processEvents();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, 0);
    EXPECT_EQ(main->FindAction("aAFilter")->shortcut(), QKeySequence(Qt::Key_F12));
}

// ---------------------------------------------------------------- width and layout

TEST_F(EditorSendList, StoredWidthRulesAndTheTypeColumnFollowingTheWindow) {
    ASSERT_NE(Open(2), nullptr);
    const int design = core::Setup.listEditorWidth;
    EXPECT_EQ(editor->width(), design);
    EXPECT_EQ(editor->tbObj->columnWidth(ui::kSeLiColTyp), 130);
    editor->close();
    QApplication::processEvents();
    struct Case {
        int stored;
        int width;  // expected form width; the type column grows by the same as the form
    };
    const Case cases[] = {{1600, 1600}, {1601, design}, {499, design}, {design + 40, design + 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        core::Setup.listEditorWidth = c.stored;
        ASSERT_NE(Open(2), nullptr);
        EXPECT_EQ(editor->width(), c.width);
        EXPECT_EQ(core::Setup.listEditorWidth, c.width);
        EXPECT_EQ(editor->tbObj->columnWidth(ui::kSeLiColTyp), 130 + c.width - design);
        editor->close();
        QApplication::processEvents();
    }
    // Widening by 50 widens the type column by 50; narrowing below a type column of 100 leaves
    // columns and the stored width as they were.
    core::Setup.listEditorWidth = design;
    ASSERT_NE(Open(2), nullptr);
    editor->resize(design + 50, editor->height());
    QApplication::processEvents();
    EXPECT_EQ(editor->tbObj->columnWidth(ui::kSeLiColTyp), 180);
    EXPECT_EQ(core::Setup.listEditorWidth, design + 50);
    const int tableWidth = editor->tbObj->width();
    editor->resize(design + 50 - 81, editor->height());
    QApplication::processEvents();
    EXPECT_EQ(editor->tbObj->columnWidth(ui::kSeLiColTyp), 180);
    EXPECT_EQ(editor->tbObj->width(), tableWidth);
    EXPECT_EQ(core::Setup.listEditorWidth, design + 50);
    // The foot follows the height: buttons 60 above the bottom, the table 16 above them.
    EXPECT_EQ(editor->btnOK->y(), editor->height() - 60);
    EXPECT_EQ(editor->tbObj->y() + editor->tbObj->height(), editor->btnOK->y() - 16);
}

TEST_F(EditorSendList, WithoutALinkAddressChoiceTheRowsBelowMoveUpOnePitch) {
    struct Layout {
        bool laVisible;
        int caTop, tableTop, laTop;
    };
    std::vector<Layout> seen;
    for (const std::int32_t lalg : {1, 0}) {
        core::ParAlg.lalg = lalg;
        if (!main) {
            Start();
            main->show();
        }
        ASSERT_NE(Open(4), nullptr);
        seen.push_back({editor->cbLA->isVisibleTo(editor), editor->sfCA->y(), editor->tbObj->y(), editor->cbLA->y()});
        editor->close();
        QApplication::processEvents();
    }
    const int pitch = 27;
    EXPECT_TRUE(seen[0].laVisible);
    EXPECT_EQ(seen[0].caTop, seen[0].laTop + pitch);
    EXPECT_FALSE(seen[1].laVisible);
    EXPECT_EQ(seen[1].caTop, seen[1].laTop) << "the common-address row takes the link-address row";
    EXPECT_EQ(seen[1].tableTop, seen[0].tableTop - pitch);
}

TEST_F(EditorSendList, TriggerChangeShowsTheWorkingCopysParameterOrMinute) {
    Stored(5).k.ausl = 3;
    Stored(5).k.auslpar = 200;
    Stored(5).k.auslmin = 17;
    ASSERT_NE(Open(5), nullptr);
    EXPECT_EQ(editor->sfTypN->text(), "200");
    editor->sfTypN->setText("100");
    editor->cbAnst->setCurrentIndex(11);
    EXPECT_EQ(editor->sfTypN->text(), "17");
    editor->sfTypN->setText("60");
    EXPECT_FALSE(editor->Controller()->CheckField(editor->sfTypN)) << "a minute is at most 59";
    editor->cbAnst->setCurrentIndex(3);
    EXPECT_EQ(editor->sfTypN->text(), "200") << "the typed parameter is not kept";
    EXPECT_TRUE(editor->Controller()->CheckField(editor->sfTypN));
}

// ---------------------------------------------------------------- cells

TEST_F(EditorSendList, ATypeEntryCorrectsValueAndCauseAndARefusedEntryStaysOpen) {
    Stored(1).el[0] = Row(7, 5000, 1, 104, 6);
    Stored(1).el[1] = Row(8, 1, 1, 1, 3);
    ASSERT_NE(Open(1), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    At(1, ui::kSeLiColTyp);
    Type("1");
    Press(Qt::Key_Return);
    const core::T_SeLiEl& r1 = editor->Buf().el[0];
    EXPECT_EQ(r1.typ, 1);
    EXPECT_EQ(r1.wert, 1u) << "5000 is out of a single point's range";
    EXPECT_EQ(r1.urs, 3) << "cause 6 is not allowed for type 1";
    EXPECT_EQ(editor->tbObj->ActiveCol(), ui::kSeLiColUrs) << "Enter moves to the right";
    EXPECT_EQ(editor->Model()->data(editor->Model()->index(1, ui::kSeLiColInf), Qt::DisplayRole).toString().toStdString(),
              " 1=" + core::TxtHolen(285));
    // A cause with the P/N bit is accepted when its base cause is allowed, and a later type change
    // keeps it.
    Type("67");
    Press(Qt::Key_Tab);
    EXPECT_EQ(r1.urs, 67);
    At(1, ui::kSeLiColTyp);
    Type("2");
    Press(Qt::Key_Return);
    EXPECT_EQ(r1.typ, 2);
    EXPECT_EQ(r1.urs, 67);
    // Refused entries: the editor stays open in error colours and nothing is stored.
    struct Case {
        int col;
        const char* text;
    };
    const Case refused[] = {{ui::kSeLiColTyp, "200"}, {ui::kSeLiColTyp, "130"}, {ui::kSeLiColUrs, "6"},
                            {ui::kSeLiColUrs, "256"}, {ui::kSeLiColQua, "256"},  {ui::kSeLiColInf, "1.5"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        At(2, c.col);
        const core::T_SeLiEl before = editor->Buf().el[1];
        Type(c.text);
        Press(Qt::Key_Return);
        QLineEdit* cell = editor->tbObj->CellEditor();
        ASSERT_NE(cell, nullptr) << "the refused entry keeps its cell open";
        EXPECT_TRUE(cell->property("entryInvalid").toBool());
        // Neither a click on another cell nor OK takes it away.
        const QRect other = editor->tbObj->visualRect(editor->Model()->index(5, ui::kSeLiColOa));
        QTest::mouseClick(editor->tbObj->viewport(), Qt::LeftButton, {}, other.center());
        EXPECT_EQ(editor->tbObj->CellEditor(), cell);
        editor->btnOKClick();
        QApplication::processEvents();
        ASSERT_TRUE(Open_());
        EXPECT_TRUE(SameRow(editor->Buf().el[1], before));
        EXPECT_TRUE(SameRow(Stored(1).el[1], before));
        EXPECT_TRUE(editor->tbObj->EndEdit(false));
    }
    // Accepted entries of the other cells; the empty qualifier counts as 0, 255 and bit strings pass.
    const Case accepted[] = {{ui::kSeLiColOa, "$1F"}, {ui::kSeLiColInf, "0"}, {ui::kSeLiColQua, "255"}, {ui::kSeLiColQua, ""}};
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        At(2, c.col);
        QTest::keyClick(editor->windowHandle(), Qt::Key_F2);
        QLineEdit* cell = editor->tbObj->CellEditor();
        ASSERT_NE(cell, nullptr);
        cell->setText(c.text);
        Press(Qt::Key_Return);
        EXPECT_EQ(editor->tbObj->CellEditor(), nullptr);
    }
    EXPECT_EQ(editor->Buf().el[1].oa, 31u);
    EXPECT_EQ(editor->Buf().el[1].wert, 0u);
    EXPECT_EQ(editor->Buf().el[1].quali, 0);
}

TEST_F(EditorSendList, ACellLeftWithTheTextItShowedKeepsItsValue) {
    // A single point shows its state by name, which is no value entry; leaving the cell as shown
    // neither refuses it nor rewrites the value.
    Stored(1).el[0] = Row(1, 1, 1, 1, 3, 0x5A);
    ASSERT_NE(Open(1), nullptr);
    for (const int col : {ui::kSeLiColInf, ui::kSeLiColTyp, ui::kSeLiColQua}) {
        SCOPED_TRACE(col);
        At(1, col);
        Press(Qt::Key_F2);
        ASSERT_NE(editor->tbObj->CellEditor(), nullptr);
        Press(Qt::Key_Tab);
        EXPECT_EQ(editor->tbObj->CellEditor(), nullptr);
        EXPECT_TRUE(SameRow(editor->Buf().el[0], Row(1, 1, 1, 1, 3, 0x5A)));
    }
    // Only the two states of a single point have names; any other value shows as its number.
    EXPECT_EQ(ui::SendListCellText(Row(1, 0, 1, 1, 3), ui::kSeLiColInf).toStdString(), " 0=" + core::TxtHolen(284));
    EXPECT_EQ(ui::SendListCellText(Row(1, 200, 1, 1, 3), ui::kSeLiColInf).toStdString(), "200");
}

TEST_F(EditorSendList, HeaderFieldsLeftAsShownKeepTheirExactValues) {
    // A time with milliseconds, a day count no date field shows, and a name the program's code
    // page cannot spell in full: shown, left alone and stored, they stay bit for bit.
    core::T_SeTeKopf& k = Stored(3).k;
    k.zeit1.datum = 9.0e6;
    k.zeit1.zeit = (3600.0 * 5 + 61.25) / 86400.0;
    const char raw[] = "caf\xE9\x81";  // 0x81 has no character in Windows-1252
    k.name.setBytes(std::string_view(raw, 5));
    const core::T_SeTeKopf before = k;
    ASSERT_NE(Open(3), nullptr);
    services.prompt.shown.clear();
    EXPECT_TRUE(editor->Unchanged());
    editor->btnOKClick();
    QApplication::processEvents();
    EXPECT_FALSE(Open_());
    EXPECT_EQ(std::memcmp(&Stored(3).k.zeit1, &before.zeit1, sizeof before.zeit1), 0);
    EXPECT_EQ(Stored(3).k.name.bytes(), before.name.bytes());
    // A date or time the user changes is taken.
    ASSERT_NE(Open(3), nullptr);
    editor->edZeit->setTime(QTime(6, 30, 15));
    editor->btnOKClick();
    const double zeit = Stored(3).k.zeit1.zeit;  // copies: the record is packed
    const double datum = Stored(3).k.zeit1.datum;
    EXPECT_DOUBLE_EQ(zeit, (6 * 3600.0 + 30 * 60 + 15) / 86400.0);
    EXPECT_EQ(datum, 9.0e6);
}

TEST_F(EditorSendList, MovingRightFromTheQualifierGoesToColumnOneOfTheNextRow) {
    ASSERT_NE(Open(1), nullptr);
    const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Tab, Qt::Key_Return};
    int row = 5;
    for (const Qt::Key k : keys) {
        SCOPED_TRACE(k);
        At(row, ui::kSeLiColQua);
        Press(k);
        EXPECT_EQ(editor->tbObj->ActiveRow(), row + 1);
        EXPECT_EQ(editor->tbObj->ActiveCol(), ui::kSeLiColAkt);
        ++row;
    }
    // In a cell editor, Tab and Enter store the cell and move the same way.
    At(9, ui::kSeLiColQua);
    Type("I");
    Press(Qt::Key_Tab);
    EXPECT_EQ(editor->tbObj->ActiveRow(), 10);
    EXPECT_EQ(editor->tbObj->ActiveCol(), ui::kSeLiColAkt);
    EXPECT_EQ(editor->Buf().el[8].quali, 0x80) << "a bit string is filled with 0 bits on the right";
    // Space toggles the active flag in place.
    Press(Qt::Key_Space);
    EXPECT_EQ(editor->Buf().el[9].aktiv, 1);
}

TEST_F(EditorSendList, PickListFromF12AndTheRightMouseButtonOnlyInTypeAndCauseWithoutSelection) {
    Stored(3).el[3] = Row(1, 5000, 1, 104, 6);
    ASSERT_NE(Open(3), nullptr);
    pickAnswer.typ = 1;
    At(4, ui::kSeLiColTyp);
    Press(Qt::Key_F12);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].kind, 1);
    int upTo127 = 0;
    for (int i = 1; i <= core::AllgVar.maxpicktyp; ++i)
        if (core::TypAusIndex(i) <= 127) ++upTo127;
    EXPECT_EQ(picks[0].count, upTo127) << "only types the type cell accepts";
    EXPECT_EQ(editor->Buf().el[3].typ, 1);
    EXPECT_EQ(editor->Buf().el[3].urs, 3);
    EXPECT_EQ(editor->Buf().el[3].wert, 1u);
    // Cancel in the pick list changes nothing.
    pickResult = 2;
    pickAnswer.urs = 5;
    At(4, ui::kSeLiColUrs);
    const QRect cause = editor->tbObj->visualRect(editor->Model()->index(4, ui::kSeLiColUrs));
    QTest::mouseClick(editor->tbObj->viewport(), Qt::RightButton, {}, cause.center());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cause.center(), editor->tbObj->viewport()->mapToGlobal(cause.center()));
    QApplication::sendEvent(editor->tbObj->viewport(), &menu);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].kind, 2);
    EXPECT_EQ(editor->Buf().el[3].urs, 3);
    // The right mouse button in an open type cell is the table's too: its entry is dropped.
    At(4, ui::kSeLiColTyp);
    Type("9");
    QLineEdit* typCell = editor->tbObj->CellEditor();
    ASSERT_NE(typCell, nullptr);
    QContextMenuEvent inCell(QContextMenuEvent::Mouse, QPoint(2, 2), typCell->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(typCell, &inCell);
    QApplication::processEvents();
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[2].kind, 1);
    EXPECT_EQ(editor->tbObj->CellEditor(), nullptr);
    EXPECT_EQ(editor->Buf().el[3].typ, 1);
    // Other columns, or a selection, give no pick list.
    At(4, ui::kSeLiColOa);
    Press(Qt::Key_F12);
    At(4, ui::kSeLiColTyp);
    SelectRows(4, 6);
    Press(Qt::Key_F12);
    EXPECT_EQ(picks.size(), 3u);
}

// ---------------------------------------------------------------- closing

TEST_F(EditorSendList, EscAsksOnlyForAChangedListCancelAndCloseBoxNeverAsk) {
    struct Case {
        const char* name;
        bool change;
        int way;  // 0 Esc, 1 Cancel, 2 close box
        Answer answer;
        bool closed;
        int questions;
    };
    const Case cases[] = {
        {"Esc unchanged", false, 0, Answer::No, true, 0},  {"Esc changed, No", true, 0, Answer::No, false, 1},
        {"Esc changed, Yes", true, 0, Answer::Yes, true, 1}, {"Cancel changed", true, 1, Answer::No, true, 0},
        {"close box changed", true, 2, Answer::No, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompt.shown.clear();
        services.prompt.answers = {c.answer};
        const core::T_SeLi before = Stored(6);
        ASSERT_NE(Open(6), nullptr);
        // Only moving around and moving the focus is no change.
        At(100, ui::kSeLiColInf);
        editor->sfAnzT->setFocus();
        if (c.change) editor->sfBez->setText("changed");
        if (c.way == 0) Press(Qt::Key_Escape);
        else if (c.way == 1) editor->btnAbbr->click();
        else editor->close();
        QApplication::processEvents();
        EXPECT_EQ(!Open_(), c.closed);
        EXPECT_EQ(Questions(1165), c.questions);
        EXPECT_EQ(std::memcmp(Stored(6).el, before.el, sizeof before.el), 0);
        EXPECT_EQ(Stored(6).k.name.str(), before.k.name.str());
        if (Open_()) {
            editor->btnAbbrClick();
            QApplication::processEvents();
        }
    }
}

TEST_F(EditorSendList, OKStoresAndMarksTheParametersChangedOnlyWhenSomethingChanged) {
    ASSERT_NE(Open(2), nullptr);
    core::AllgVar.setelisav = false;
    editor->btnOKClick();
    QApplication::processEvents();
    EXPECT_FALSE(Open_());
    EXPECT_FALSE(core::AllgVar.setelisav);
    ASSERT_NE(Open(2), nullptr);
    At(3, ui::kSeLiColAkt);
    Press(Qt::Key_Space);
    editor->sfBez->setText("Meters");
    editor->sfAnzO->setText("1000000");
    editor->btnOKClick();
    QApplication::processEvents();
    EXPECT_FALSE(Open_());
    EXPECT_TRUE(core::AllgVar.setelisav);
    EXPECT_EQ(Stored(2).k.name.str(), "Meters");
    EXPECT_EQ(Stored(2).k.zeilen, 1000000);
    EXPECT_EQ(Stored(2).aktanz, 1);
    EXPECT_EQ(Stored(2).letzte, 3);
    EXPECT_EQ(Stored(2).k.zustand, core::kZustIdle);
    // An invalid field stops OK without a message.
    ASSERT_NE(Open(2), nullptr);
    services.prompt.shown.clear();
    editor->sfSend->setText("3");
    editor->btnOKClick();
    QApplication::processEvents();
    EXPECT_TRUE(Open_());
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_TRUE(editor->Controller()->Marked(editor->sfSend));
}

TEST_F(EditorSendList, AParameterFileLoadedWhileTheEditorIsOpenClosesItFirstAndNoCancels) {
    const auto par = Root() / "home" / "other.pa1";
    Start();
    main->show();
    ASSERT_TRUE(log::ParSave(par.string()));
    const std::string before = core::AllgVar.dtSeTeLi;
    ASSERT_NE(Open(7), nullptr);
    editor->sfBez->setText("typed");
    core::Setup.startOnline = 0;
    services.prompt.answers = {Answer::No};
    EXPECT_FALSE(main->LoadSeFile(par.string()));
    EXPECT_TRUE(Open_());
    EXPECT_EQ(Questions(1165), 1);
    EXPECT_EQ(core::AllgVar.dtSeTeLi, before);
    services.prompt.answers = {Answer::Yes};
    EXPECT_TRUE(main->LoadSeFile(par.string()));
    QApplication::processEvents();
    EXPECT_FALSE(Open_());
}

// ---------------------------------------------------------------- clipboard

TEST_F(EditorSendList, CopyPasteAndCutMoveRowsThroughTheClipboard) {
    for (int i = 0; i < core::kSeLiRows; ++i) Stored(8).el[i] = Row(static_cast<std::uint32_t>(i % 256), static_cast<std::uint32_t>(i + 1), 1, 2, 3);
    const core::T_SeLi orig = Stored(8);
    ASSERT_NE(Open(8), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Dragging over rows 3..5 selects them whole; a plain click only moves the current cell.
    At(1, ui::kSeLiColAkt);
    QWidget* vp = editor->tbObj->viewport();
    const auto cell = [&](int row, int col) { return editor->tbObj->visualRect(editor->Model()->index(row, col)).center(); };
    QTest::mouseClick(vp, Qt::LeftButton, {}, cell(4, ui::kSeLiColOa));
    EXPECT_FALSE(editor->tbObj->HasSelection());
    EXPECT_EQ(editor->tbObj->ActiveRow(), 4);
    QTest::mousePress(vp, Qt::LeftButton, {}, cell(3, ui::kSeLiColTyp));
    QTest::mouseMove(vp, cell(4, ui::kSeLiColInf));
    QTest::mouseMove(vp, cell(5, ui::kSeLiColInf));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, cell(5, ui::kSeLiColInf));
    int first = 0, last = 0;
    editor->tbObj->SelRange(first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
    Press(Qt::Key_C, Qt::ControlModifier);
    const std::string clip = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(clip, core::SeLiCopyRows(orig, 3, 5));
    EXPECT_EQ(clip.substr(0, 2 + clip.find("\r\n")).substr(clip.find("\r\n")), "\r\n");
    At(10, ui::kSeLiColInf);
    Press(Qt::Key_V, Qt::ControlModifier);
    const core::T_SeLi& w = editor->Buf();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameRow(w.el[9 + i], orig.el[2 + i])) << i;
    EXPECT_TRUE(SameRow(w.el[12], orig.el[9]));
    EXPECT_TRUE(SameRow(w.el[2999], orig.el[2996]));
    EXPECT_EQ(std::memcmp(Stored(8).el, orig.el, sizeof orig.el), 0) << "nothing is stored before OK";
    // Cut rows 1..2 of the full list: the rest moves up, the last two rows are empty.
    const core::T_SeLi pasted = w;
    At(1, ui::kSeLiColAkt);
    SelectRows(1, 2);
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(SameRow(w.el[0], pasted.el[2]));
    EXPECT_TRUE(SameRow(w.el[2997], pasted.el[2999]));
    EXPECT_TRUE(SameRow(w.el[2998], core::SeLiLeer));
    EXPECT_TRUE(SameRow(w.el[2999], core::SeLiLeer));
    EXPECT_EQ(editor->tbObj->ActiveRow(), 1);
    EXPECT_FALSE(editor->tbObj->HasSelection());
    // Text with LF line ends pastes too; with row 3000 active only the first line goes in.
    QGuiApplication::clipboard()->setText("1;200;2;3;77;0;\n1;201;2;3;78;0;\n");
    At(3000, ui::kSeLiColAkt);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(SameRow(w.el[2999], Row(200, 77, 1, 2, 3)));
    EXPECT_TRUE(SameRow(w.el[2998], core::SeLiLeer));
}

TEST_F(EditorSendList, TheEditMenuOffersWhatTheTableAndClipboardAllow) {
    ASSERT_NE(Open(9), nullptr);
    struct Case {
        const char* clip;
        bool select;
        bool cutCopy, paste;
    };
    const Case cases[] = {{"no rows here\r\nnor here", false, false, false}, {"", true, true, false},
                          {"junk\n1;5;2;3;1000;0;\n", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        QGuiApplication::clipboard()->setText(c.clip);
        At(20, ui::kSeLiColOa);
        if (c.select) SelectRows(20, 22);
        editor->pmEditPopup();
        EXPECT_EQ(editor->miCut->isEnabled(), c.cutCopy);
        EXPECT_EQ(editor->miCopy->isEnabled(), c.cutCopy);
        EXPECT_EQ(editor->miPaste->isEnabled(), c.paste);
    }
    // Text in which no line reads changes nothing when pasted all the same.
    const core::T_SeLi before = editor->Buf();
    QGuiApplication::clipboard()->setText("no rows here\r\n");
    editor->tbObjClipboardPaste();
    EXPECT_EQ(std::memcmp(editor->Buf().el, before.el, sizeof before.el), 0);
    EXPECT_EQ(editor->Buf().k.ca, before.k.ca);
}

TEST_F(EditorSendList, PastedExportLinesSetTheCommonAddressShown) {
    Stored(10).k.ca = 1;
    ASSERT_NE(Open(10), nullptr);
    // Export lines with the link-address field: common address in field 15, object address 17.
    const auto line = [](int ca, int oa) {
        std::string s = "1;2;3;4;5;6;7;8;9;1;M_IT_TA_2;2;1;3;" + std::to_string(ca) + ";0;" + std::to_string(oa) +
                        ";1234;0;0;";
        return s;
    };
    QGuiApplication::clipboard()->setText(QString::fromStdString(line(5, 10) + "\r\n" + line(5, 11) + "\r\n" + line(7, 12) + "\r\n"));
    At(1, ui::kSeLiColAkt);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->Buf().k.ca, 5);
    EXPECT_EQ(editor->Buf().el[0].oa, 10u);
    EXPECT_EQ(editor->Buf().el[1].oa, 11u);
    EXPECT_TRUE(SameRow(editor->Buf().el[2], core::SeLiLeer));
    std::uint32_t shown = 0;
    EXPECT_TRUE(core::CaAusStr(editor->sfCA->text().toStdString(), shown));
    EXPECT_EQ(shown, 5u);
    editor->btnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(Stored(10).k.ca, 5);
}

// ---------------------------------------------------------------- list files

TEST_F(EditorSendList, SaveAndLoadAListFileAndReportFailuresWithTheFileAndReason) {
    Stored(11).el[6] = Row(9, 42, 1, 2, 3, 5);
    ASSERT_NE(Open(11), nullptr);
    const std::string file = (Data() / "list11.txt").string();
    chosenFile = QString::fromStdString(file);
    editor->miSaveClick();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, core::SeLiFileBytes(Stored(11)));
    int lines = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 2 + 7);
    // Loading replaces the working copy and marks the parameters changed; the list table waits.
    At(7, ui::kSeLiColAkt);
    Press(Qt::Key_Space);
    editor->sfBez->setText("other");
    core::AllgVar.setelisav = false;
    editor->miLoadClick();
    EXPECT_TRUE(SameRow(editor->Buf().el[6], Row(9, 42, 1, 2, 3, 5)));
    EXPECT_EQ(editor->sfBez->text().toStdString(), Stored(11).k.name.str());
    EXPECT_EQ(editor->tbObj->ActiveRow(), 1);
    EXPECT_TRUE(core::AllgVar.setelisav);
    // A file that cannot be written or read: a message naming it and the reason, nothing changed.
    services.prompt.shown.clear();
    const std::string missing = (Data() / "no-such-folder" / "x.txt").string();
    chosenFile = QString::fromStdString(missing);
    editor->miSaveClick();
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find(missing), std::string::npos);
    EXPECT_NE(services.prompt.shown[0].message.find(std::strerror(ENOENT)), std::string::npos);
    const core::T_SeLi before = editor->Buf();
    editor->miLoadClick();
    ASSERT_EQ(services.prompt.shown.size(), 2u);
    EXPECT_NE(services.prompt.shown[1].message.find(missing), std::string::npos);
    EXPECT_EQ(std::memcmp(&editor->Buf(), &before, sizeof before), 0);
}

// ---------------------------------------------------------------- sending

TEST_F(EditorSendList, SendStoresStartsAtTheCursorAndTheCurrentRowFollowsTheCycles) {
    core::T_SeLi& l = Stored(1);
    l.k.kanal = 2;
    l.k.zeilen = 2;
    l.k.anzahl = 0;
    for (const int r : {1, 4, 5, 9}) l.el[r - 1] = Row(static_cast<std::uint32_t>(r), 1, 1, 1, 3);
    core::ListeZaehlen(l);
    ASSERT_NE(Open(1), nullptr);
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    core::AllgVar.setelisav = false;
    At(1, ui::kSeLiColAkt);
    editor->btnSendClick();
    EXPECT_TRUE(Open_());
    EXPECT_EQ(l.k.zustand, core::kZustDue);
    EXPECT_EQ(l.k.hwnd, editor->Token());
    EXPECT_EQ(l.sendidx, 1);
    EXPECT_FALSE(core::AllgVar.setelisav) << "an unchanged list is no change, the token aside";
    // Each completed cycle moves the current row over the rows just sent: 1, 4 -> 5; 5, 9 -> 1.
    const auto cycle = [&](int expectRow) {
        const std::int32_t start = l.k.gesendet;
        for (int i = 0; i < 400 && l.k.gesendet == start; ++i) {
            Ticks(1);
            QApplication::processEvents();
        }
        QApplication::processEvents();
        EXPECT_EQ(editor->tbObj->ActiveRow(), expectRow);
    };
    cycle(5);
    cycle(1);
    EXPECT_FALSE(Port(1).writes.empty());
    // Esc now closes without a question: the token and the counters are no change.
    services.prompt.shown.clear();
    Press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(Open_());
    EXPECT_EQ(Questions(1165), 0);
    EXPECT_EQ(l.k.hwnd, 0u) << "a closed editor is never posted to";
    Ticks(100);
    QApplication::processEvents();
}

TEST_F(EditorSendList, SendStartsAtTheRowUnderTheCursorAndAStaleTokenIsForgotten) {
    core::T_SeLi& l = Stored(12);
    l.k.kanal = 2;
    for (const int r : {3, 50, 70}) l.el[r - 1] = Row(static_cast<std::uint32_t>(r), 0, 1, 1, 3);
    ASSERT_NE(Open(12), nullptr);
    At(50, ui::kSeLiColOa);
    editor->btnSendClick();
    EXPECT_EQ(l.sendidx, 50);
    EXPECT_EQ(l.aktanz, 3);
    // A token no open editor holds (a list of another editor, or one read back from a file) is
    // dropped at the next progress message and never reaches an editor.
    Stored(4).k.hwnd = editor->Token() + 1000;
    main->WMSeLiStep();
    EXPECT_EQ(Stored(4).k.hwnd, 0u);
    EXPECT_EQ(l.k.hwnd, editor->Token());
    // OK stores the list with no token: the editor follows no more.
    editor->btnOKClick();
    EXPECT_EQ(l.k.hwnd, 0u);
}

// Rows of a type no frame can be built of, as a list file gives them: the type cell shows them
// refused with the reason, and Send names the first such active row and sends nothing.
TEST_F(EditorSendList, ARowOfATypeThatCannotBeSentIsShownRefusedAndSendNamesIt) {
    const struct {
        int row;
        std::uint8_t typ;
    } cases[] = {{2, 0}, {3, 133}, {1, 200}, {2, 128}};
    ASSERT_NE(Open(1), nullptr);
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    editor->close();
    QApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.typ));
        core::T_SeLi& l = Stored(2);
        l = core::T_SeLi{};
        core::ListeDefault(l, 2);
        l.k.kanal = 2;
        for (int r = 1; r <= 3; ++r) l.el[r - 1] = Row(static_cast<std::uint32_t>(r), 1000, 1, 2, 3);
        l.el[c.row - 1].typ = c.typ;
        ASSERT_NE(Open(2), nullptr);
        ui::SendListModel* m = editor->Model();
        for (int r = 1; r <= 3; ++r) {
            const QModelIndex typ = m->index(r, ui::kSeLiColTyp);
            EXPECT_EQ(typ.data(Qt::BackgroundRole).isValid(), r == c.row) << "row " << r;
            EXPECT_EQ(typ.data(Qt::ToolTipRole).toString().toStdString(),
                      r == c.row ? core::TxtHolen(core::kTxtSeLiTypUnsendbar) : std::string()) << "row " << r;
            EXPECT_FALSE(m->index(r, ui::kSeLiColUrs).data(Qt::BackgroundRole).isValid());
        }
        EXPECT_EQ(ui::SeLiSpaltenHinweis(ui::kSeLiColTyp, l.el[c.row - 1]), core::TxtHolen(core::kTxtSeLiTypUnsendbar));
        services.prompt.shown.clear();
        Port(1).writes.clear();
        At(1, ui::kSeLiColAkt);
        editor->btnSendClick();
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        EXPECT_EQ(services.prompt.shown[0].message,
                  core::TxtFormat(core::kTxtSeLiSendUnsendbar, {c.row, static_cast<int>(c.typ)}));
        EXPECT_NE(services.prompt.shown[0].message.find(std::to_string(c.row)), std::string::npos);
        EXPECT_EQ(l.k.zustand, core::kZustIdle);
        Ticks(20);
        EXPECT_TRUE(Port(1).writes.empty()) << "nothing of the list is sent";
        editor->close();
        QApplication::processEvents();
    }
}

// Send starts the first cycle at the row under the cursor and packs the rows that follow it, on
// from row 1 after the last active row: with the cursor on row 2, rows 2 and 1 of one type and
// cause go out in one frame in that order. Every later cycle starts at row 1.
TEST_F(EditorSendList, SendFromTheSecondRowPacksRowsTwoAndOneIntoOneFrame) {
    core::T_SeLi& l = Stored(3);
    l.k.kanal = 2;
    l.k.anzahl = 1;
    l.el[0] = Row(1, 1000, 1, 2, 3);
    l.el[1] = Row(2, 2000, 1, 2, 3);
    ASSERT_NE(Open(3), nullptr);
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    // The object addresses of the one frame a send gives (TI 2: address, 4 value octets, sequence).
    const auto sentObjects = [&] {
        for (int i = 0; i < 400 && l.k.zustand != core::kZustIdle; ++i) Ticks(1);
        QApplication::processEvents();
        std::vector<int> oas;
        for (const auto& w : Port(1).writes) {
            const auto& b = w.bytes;
            if (b.size() <= static_cast<std::size_t>(core::AllgVar.OaI) || b[0] != 0x68) continue;
            const int n = b[static_cast<std::size_t>(core::AllgVar.TypI) + 1];
            const int objLg = core::TypLow(2) + (core::TeleMitSig(2) ? 1 : 0);
            for (int k = 0; k < n; ++k) oas.push_back(b[static_cast<std::size_t>(core::AllgVar.OaI + k * objLg)]);
        }
        Port(1).writes.clear();
        return oas;
    };
    At(1, ui::kSeLiColAkt);
    editor->btnSendClick();
    EXPECT_EQ(sentObjects(), (std::vector<int>{1, 2}));
    At(2, ui::kSeLiColInf);
    editor->btnSendClick();
    EXPECT_EQ(sentObjects(), (std::vector<int>{2, 1}));
}

// ---------------------------------------------------------------- random input

TEST_F(EditorSendList, RandomKeysTextAndClipboardNeverBreakTheEditor) {
    QRandomGenerator rng(102);
    for (int i = 0; i < core::kSeLiRows; i += 7) Stored(1).el[i] = Row(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i), 1, 2, 3);
    ASSERT_NE(Open(1), nullptr);
    const Qt::Key keys[] = {Qt::Key_Tab,      Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Up,    Qt::Key_Down,
                            Qt::Key_Left,     Qt::Key_Right,   Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                            Qt::Key_End,      Qt::Key_Space,   Qt::Key_F2,     Qt::Key_F12,   Qt::Key_Escape,
                            Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Menu};
    const char chars[] = "0123456789$-;. IABCDEF=xyz";
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
    const std::string lineSamples[] = {"1;5;2;3;1000;0;", "0;$FF;200;6;-1;255;", ";;;;;;;;;;;;;;;;;;;;;", "1;2;3;4;5;6;7;8;9;1;X;1;1;3;5;0;9;1;0;0;"};
    for (int step = 0; step < 1500; ++step) {
        if (!Open_()) {
            ASSERT_NE(Open(1), nullptr);
        }
        services.prompt.answers = {Answer::No};
        const int what = rng.bounded(10);
        if (what < 4) {
            QTest::keyClick(editor->windowHandle(), keys[rng.bounded(static_cast<int>(std::size(keys)))],
                            mods[rng.bounded(3)]);
        } else if (what < 7) {
            QTest::keyClick(editor->windowHandle(), chars[rng.bounded(static_cast<int>(sizeof chars - 1))]);
        } else if (what < 8) {
            std::string clip;
            for (int n = rng.bounded(6); n > 0; --n) {
                if (rng.bounded(3) == 0) {
                    for (int k = rng.bounded(40); k > 0; --k) clip += static_cast<char>(rng.bounded(1, 256));
                } else {
                    clip += lineSamples[rng.bounded(static_cast<int>(std::size(lineSamples)))];
                }
                clip += rng.bounded(2) ? "\r\n" : "\n";
            }
            QGuiApplication::clipboard()->setText(QString::fromUtf8(clip.data(), static_cast<qsizetype>(clip.size())));
            QTest::keyClick(editor->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        } else if (what < 9) {
            const int r = 1 + rng.bounded(core::kSeLiRows);
            SelectRows(r, std::min(core::kSeLiRows, r + rng.bounded(5)));
            QTest::keyClick(editor->windowHandle(), rng.bounded(2) ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        } else {
            editor->tbObj->setFocus();
            editor->tbObj->scrollTo(editor->Model()->index(1 + rng.bounded(core::kSeLiRows), 1 + rng.bounded(6)));
        }
        QApplication::processEvents();
        if (!Open_()) continue;
        // The working copy keeps its place in the record and the grid a cell of the list.
        ASSERT_EQ(editor->Buf().id, core::kSeLiTabSize);
        ASSERT_GE(editor->tbObj->ActiveRow(), 1);
        ASSERT_LE(editor->tbObj->ActiveRow(), core::kSeLiRows);
    }
}

}  // namespace
}  // namespace z102::testing

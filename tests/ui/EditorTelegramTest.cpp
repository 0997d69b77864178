// The telegram editor on the real main window: opening and routing, the rows of each layout class,
// the changes that act at once, storing and sending, the keys, telegram files, and the editor
// closing before the records under it are replaced.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "core/SendFiles.h"
#include "core/SendRecords.h"
#include "core/TimeBase.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "link/Frames.h"
#include "link/RawTelegram.h"
#include "link/Scheduling.h"
#include "log/ParamFile.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "ui/dialogs/TypePickList.h"
#include "ui/editors/TelegramEditor.h"

namespace z102::testing {
namespace {

using platform::Answer;
using ui::TfmSeTe;

int Pos(int typ) { return core::TypIndex(typ) - 1; }

class TelegramEditorTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        core::Setup.options[core::kOptShiftFnTel] = 1;
        core::Setup.options[core::kOptF12Filter] = 1;
        core::Setup.options[core::kOptAltFnTel] = 1;
    }
    void TearDown() override {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        MainWindowTest::TearDown();
    }

    // The window started, shown and active.
    void Show() {
        Start();
        main->show();
        QApplication::setActiveWindow(main.get());
        Pump(10);
    }
    core::T_SeTe& Stored(int n) { return core::SeTeTab.t[n - 1]; }
    TfmSeTe* Editor() const { return dynamic_cast<TfmSeTe*>(main->OpenEditor()); }
    // Opens the editor on telegram n through its action and returns it.
    TfmSeTe* Open(int n) {
        main->FindAction(QStringLiteral("aPaTe%1").arg(n))->trigger();
        if (Editor() != nullptr) QApplication::setActiveWindow(Editor());
        Pump(5);
        return Editor();
    }
    // Chooses type typ in the type list and leaves it.
    static void ChooseType(TfmSeTe* e, int typ) {
        e->cbTyp->setCurrentIndex(Pos(typ));
        e->cbTypExit();
    }
    int PromptsWith(int n) const {
        int count = 0;
        for (const auto& s : services.prompt.shown)
            if (s.message.find(core::TxtHolen(n)) != std::string::npos) ++count;
        return count;
    }
};

// ---------------------------------------------------------------- opening, routing, F12

TEST_F(TelegramEditorTest, ShiftF1OpensTelegramOneAndAnOpenEditorOnlyComesForward) {
    Show();
    Stored(1).k.zustand = core::kZustDue;
    QAction* filter = main->FindAction(QStringLiteral("aAFilter"));
    EXPECT_EQ(filter->shortcut(), QKeySequence(Qt::Key_F12));
    QTest::keyClick(main.get(), Qt::Key_F1, Qt::ShiftModifier);
    Pump(5);
    TfmSeTe* e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Number(), 1);
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, 1);
    EXPECT_EQ(Stored(1).k.zustand, core::kZustIdle) << "opening cancels a pending send";
    EXPECT_TRUE(filter->shortcut().isEmpty()) << "F12 is the editor's while it is open";
    EXPECT_EQ(e->windowTitle(), QString::fromStdString(core::TxtHolen(1188) + "1" + core::TxtHolen(1189)));

    // Asking for telegram 5 brings the same editor forward, its working copy as it was.
    e->sfBez->setText(QStringLiteral("typed"));
    main->FindAction(QStringLiteral("aPaTe5"))->trigger();
    EXPECT_EQ(Editor(), e);
    EXPECT_EQ(e->Number(), 1);
    EXPECT_EQ(ui::SeTeNr, 1);
    EXPECT_EQ(e->sfBez->text(), QStringLiteral("typed"));

    e->btnAbbrClick();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, 0);
    EXPECT_EQ(filter->shortcut(), QKeySequence(Qt::Key_F12));
    Pump(5);

    // Without its option, the display filter does not get F12 back either.
    core::Setup.options[core::kOptF12Filter] = 0;
    ASSERT_NE(Open(2), nullptr);
    Editor()->close();
    EXPECT_TRUE(filter->shortcut().isEmpty());
}

// ---------------------------------------------------------------- rows of the layout classes

TEST_F(TelegramEditorTest, EachLayoutClassShowsExactlyItsRows) {
    Show();
    Stored(1).k.el.typ = 1;
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    // Row of each part of the variable rows (-1: hidden), by class.
    struct Rows {
        int typ;
        int oa, data, qua, flagsQua, zeit1, zeit2;
        bool memo;
    };
    const Rows rows[] = {
        {1, 0, 1, 2, -1, 3, -1, false},     // class 1
        {5, 0, 1, 2, 2, 3, -1, false},      // class 2: flags and sequence number
        {70, 0, 1, -1, -1, -1, -1, false},  // class 3
        {71, 0, 1, 2, -1, -1, -1, false},   // class 4
        {72, -1, -1, -1, -1, 0, -1, false}, // class 5
        {100, -1, -1, -1, -1, -1, -1, false},  // class 0
        {102, -1, -1, -1, -1, 0, 2, false},    // class 6
        {106, -1, -1, -1, -1, 0, -1, false},   // class 7
        {107, 0, 1, -1, -1, 2, -1, false},     // class 8
        {105, 0, 1, -1, -1, -1, -1, false},    // class 9
        {120, 0, 1, -1, -1, 2, 4, false},      // class 10
        {131, -1, -1, -1, -1, -1, -1, true},   // class 11
        {2, 0, 1, 2, 2, 3, -1, false},         // back from the raw layout
    };
    const int step = e->RowStep();
    auto rowOf = [&](QWidget* w, int below) { return w->isHidden() ? -1 : (w->y() - below - e->FirstRowTop()) / step; };
    for (const Rows& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.typ));
        ChooseType(e, r.typ);
        EXPECT_EQ(rowOf(e->sfOA, 0), r.oa);
        EXPECT_EQ(e->udOA->isHidden(), r.oa < 0);
        EXPECT_EQ(rowOf(e->sfData, 0), r.data);
        EXPECT_EQ(e->lblData->isHidden(), r.data < 0);
        EXPECT_EQ(rowOf(e->sfQua, 0), r.qua);
        EXPECT_EQ(e->lblQua->isHidden(), r.qua < 0);
        EXPECT_EQ(rowOf(e->chlbQua, 3), r.flagsQua);
        EXPECT_EQ(rowOf(e->edDatum, 0), r.zeit1);
        EXPECT_EQ(rowOf(e->chlbTisIv, 3), r.zeit1 < 0 ? -1 : r.zeit1 + 1);
        EXPECT_EQ(rowOf(e->sfPti, 0), r.zeit1 < 0 ? -1 : r.zeit1 + 1);
        EXPECT_EQ(rowOf(e->edDatum2, 0), r.zeit2);
        EXPECT_EQ(rowOf(e->chlbTisIv2, 3), r.zeit2 < 0 ? -1 : r.zeit2 + 1);
        EXPECT_EQ(!e->Memo->isHidden(), r.memo);
        // The raw layout puts the memo in place of the cause row and everything below it.
        EXPECT_EQ(e->cbUrs->isHidden(), r.memo);
        EXPECT_EQ(e->sfCA->isHidden(), r.memo);
        EXPECT_EQ(e->chlbTestNeg->isHidden(), r.memo);
        EXPECT_EQ(e->sfListN->isHidden(), r.memo) << "one link-address octet: the record address is shown";
        if (r.memo) {
            EXPECT_EQ(e->Memo->y(), e->cbUrs->y());
            Pump(5);
            EXPECT_EQ(e->focusWidget(), e->Memo);
        }
        EXPECT_LT(e->btnSend->y() - 1, e->height());
        EXPECT_GE(e->btnSend->y(), e->FirstRowTop() + 6 * step) << "the buttons lie below the last row";
    }
}

// A type no frame can be built of (from a damaged or foreign parameter file) is shown as it is,
// after the list and refused, with no rows of another type; Send stores it unchanged and is
// refused with the message that names the telegram; a type from the list ends the refusal.
TEST_F(TelegramEditorTest, ATypeThatCannotBeSentIsShownAsItIsAndRefused) {
    Show();
    for (const std::uint8_t typ : {0, 200}) {
        SCOPED_TRACE("type " + std::to_string(typ));
        Stored(4).k.el.typ = typ;
        Stored(4).k.el.urs = 7;
        Stored(4).k.name.set("Foreign");
        TfmSeTe* e = Open(4);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->cbTyp->currentText().toStdString(), core::NrGleichText(typ, core::TypText(typ, 3)));
        EXPECT_EQ(e->cbTyp->currentIndex(), core::AllgVar.maxpicktyp) << "after the types of the list";
        EXPECT_TRUE(e->cbTyp->property("typRefused").toBool());
        EXPECT_EQ(e->cbTyp->toolTip().toStdString(), core::TxtHolen(link::kTxtSeTeTypUnsendbar));
        EXPECT_EQ(ui::CtrlTag(e->cbTyp), link::kTxtSeTeTypUnsendbar) << "the status bar says why";
        const std::pair<const char*, QWidget*> rows[] = {{"sfOA", e->sfOA},         {"sfData", e->sfData},
                                                         {"sfQua", e->sfQua},       {"edDatum", e->edDatum},
                                                         {"edDatum2", e->edDatum2}, {"Memo", e->Memo}};
        for (const auto& [name, w] : rows) EXPECT_TRUE(w->isHidden()) << name;
        EXPECT_EQ(e->cbUrs->currentText().toStdString(), core::UrsName(7)) << "its own cause";

        services.prompt.shown.clear();
        e->btnSendClick();
        EXPECT_EQ(Stored(4).k.el.typ, typ) << "stored as it is";
        EXPECT_EQ(Stored(4).k.el.urs, 7);
        EXPECT_EQ(Stored(4).k.zustand, core::kZustIdle);
        ASSERT_EQ(services.prompt.shown.size(), 1u);
        EXPECT_EQ(services.prompt.shown[0].message,
                  core::TxtFormat(link::kTxtSeTeSendUnsendbar, {4, "Foreign", static_cast<int>(typ)}));

        ChooseType(e, 2);
        EXPECT_EQ(ui::SeTeBuf.k.el.typ, 2);
        EXPECT_EQ(e->cbTyp->count(), core::AllgVar.maxpicktyp) << "the refused entry is gone";
        EXPECT_FALSE(e->cbTyp->property("typRefused").toBool());
        EXPECT_TRUE(e->cbTyp->toolTip().isEmpty());
        EXPECT_FALSE(e->sfOA->isHidden());
        e->btnAbbrClick();
        Pump(5);
    }
}

// A text line (132) and a telegram of frames from a file (133), which the type list does not
// offer, show as what they are: their kind after the list, not refused, with the line or the
// file's name and no rows of another type. Storing keeps their cause and content; a file of such a
// telegram loads as what it is; any type of the list, type 1 included, turns them into that type,
// and Send then puts that type's frame on the line, not their own bytes.
TEST_F(TelegramEditorTest, ATextLineOrFrameFileTelegramShowsAsWhatItIsAndTurnsIntoAnyListedType) {
    Show();
    Ticks(8);
    ASSERT_TRUE(Port(1).IsOpen());
    std::ofstream(Data() / "frames.txt", std::ios::binary) << "104;1;5;1;0;\r\n";
    const std::string line = "HELLO\r\n";
    const struct {
        std::uint8_t typ;
        const char* memo;  // the memo's text; nullptr: the memo is hidden
        const char* file;  // the frame file's name shown; nullptr: none
    } cases[] = {{132, "HELLO\n", nullptr}, {133, nullptr, "frames.txt"}};
    // The visible line field that shows text, if any.
    const auto fieldShowing = [](TfmSeTe* e, const QString& text) -> QLineEdit* {
        for (QLineEdit* f : e->findChildren<QLineEdit*>())
            if (f->isVisible() && f->text() == text) return f;
        return nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.typ));
        core::T_SeTe& t = Stored(5);
        t.k.el.typ = c.typ;
        t.k.el.urs = 6;
        t.k.el.oa = 5;
        t.k.kanal = 2;
        t.k.name.set("own kind");
        t.rohanz = static_cast<std::int32_t>(line.size());
        std::memcpy(t.roh, line.data(), line.size());
        t.datei.set(c.typ == 133 ? "frames.txt" : "");
        core::TelDateiLaden(5);
        const core::T_SeTe before = t;
        core::AllgVar.setelisav = false;
        TfmSeTe* e = Open(5);
        ASSERT_NE(e, nullptr);
        const std::string entry = core::TxtHolen(1203 + c.typ);
        EXPECT_EQ(e->cbTyp->currentIndex(), core::AllgVar.maxpicktyp) << "after the types of the list";
        EXPECT_EQ(e->cbTyp->currentText().toStdString(), entry);
        EXPECT_FALSE(e->cbTyp->property("typRefused").toBool()) << "it can be sent";
        EXPECT_NE(e->cbTyp->toolTip().toStdString(), core::TxtHolen(link::kTxtSeTeTypUnsendbar));
        EXPECT_EQ(ui::CtrlTag(e->cbTyp), 2080);
        const std::pair<const char*, QWidget*> rows[] = {{"sfOA", e->sfOA},   {"sfData", e->sfData},
                                                         {"sfQua", e->sfQua}, {"edDatum", e->edDatum},
                                                         {"cbUrs", e->cbUrs}, {"sfCA", e->sfCA}};
        for (const auto& [name, w] : rows) EXPECT_TRUE(w->isHidden()) << name << " belongs to another type";
        EXPECT_EQ(e->Memo->isVisible(), c.memo != nullptr);
        if (c.memo != nullptr) {
            EXPECT_EQ(e->Memo->toPlainText(), QString::fromLatin1(c.memo));
        }
        if (c.file != nullptr) {
            EXPECT_NE(fieldShowing(e, QString::fromLatin1(c.file)), nullptr) << "the frame file's name";
        }

        // OK changes nothing: the cause, the bytes and the file stay.
        e->btnOKClick();
        EXPECT_EQ(main->OpenEditor(), nullptr);
        EXPECT_EQ(t.k.el.typ, c.typ);
        EXPECT_EQ(t.k.el.urs, 6) << "its cause is kept";
        EXPECT_TRUE(ui::SeTeGleich(t, before));
        EXPECT_FALSE(core::AllgVar.setelisav);
        Pump(5);

        // Saved to a file and loaded into a telegram of type 1, it shows as what it is there too.
        const std::string file = (Data() / ("own" + std::to_string(c.typ) + ".txt")).string();
        e = Open(5);
        ASSERT_NE(e, nullptr);
        e->fileDialog = [&](bool) { return QString::fromStdString(file); };
        e->miSaveClick();
        EXPECT_EQ(t.k.el.urs, 6);
        e->close();
        Pump(5);
        Stored(1).k.el.typ = 1;
        e = Open(1);
        ASSERT_NE(e, nullptr);
        e->fileDialog = [&](bool) { return QString::fromStdString(file); };
        e->miLoadClick();
        EXPECT_EQ(ui::SeTeBuf.k.el.typ, c.typ);
        EXPECT_EQ(ui::SeTeBuf.k.el.urs, 6);
        EXPECT_EQ(e->cbTyp->currentText().toStdString(), entry);
        EXPECT_TRUE(e->sfOA->isHidden());
        EXPECT_EQ(e->Memo->isVisible(), c.memo != nullptr);
        e->close();
        Pump(5);

        // Type 1 from the list turns it into a single point, which Send puts on the line.
        e = Open(5);
        ASSERT_NE(e, nullptr);
        ChooseType(e, 1);
        EXPECT_EQ(ui::SeTeBuf.k.el.typ, 1);
        EXPECT_EQ(e->cbTyp->count(), core::AllgVar.maxpicktyp) << "its own entry is gone";
        EXPECT_FALSE(e->sfOA->isHidden());
        EXPECT_FALSE(e->Memo->isVisible());
        EXPECT_EQ(fieldShowing(e, QStringLiteral("frames.txt")), nullptr);
        Port(1).writes.clear();
        e->btnSendClick();
        for (int i = 0; i < 400 && t.k.zustand != core::kZustIdle; ++i) Ticks(1);
        QApplication::processEvents();
        EXPECT_EQ(t.k.el.typ, 1);
        std::string sent;
        for (const auto& w : Port(1).writes) sent += ToHex(w.bytes) + "|";
        bool singlePoint = false;
        for (const auto& w : Port(1).writes) {
            const auto& b = w.bytes;
            const auto ti = static_cast<std::size_t>(core::AllgVar.TypI);
            if (b.size() > ti && b[0] == 0x68 && b[ti] == 1) singlePoint = true;
        }
        EXPECT_TRUE(singlePoint) << sent;
        EXPECT_EQ(sent.find("48 45 4C 4C 4F"), std::string::npos) << sent;
        e->close();
        Pump(5);
    }
}

// A telegram of frames from a file is sent once per frame of its file, which it names. Turned into
// a listed type it is sent as often as a new telegram of that type, and names no file: the repeat
// count of the file's frames goes with the file. The user can then set the count anew.
TEST_F(TelegramEditorTest, AFrameFileTelegramTurnedIntoAListedTypeRepeatsLikeANewOne) {
    Show();
    Ticks(8);
    ASSERT_TRUE(Port(1).IsOpen());
    std::ofstream(Data() / "frames.txt", std::ios::binary) << "104;1;5;1;0;\r\n104;1;5;1;0;\r\n";
    core::T_SeTe fresh{};
    core::TelDefault(fresh.k);  // a new telegram
    const auto framesOfType = [&](int typ) {
        int n = 0;
        const auto ti = static_cast<std::size_t>(core::AllgVar.TypI);
        for (const auto& w : Port(1).writes)
            if (w.bytes.size() > ti && w.bytes[0] == 0x68 && w.bytes[ti] == typ) ++n;
        return n;
    };
    for (const int typ : {1, 100}) {
        SCOPED_TRACE("type " + std::to_string(typ));
        core::T_SeTe& t = Stored(5);
        t.k.el.typ = 133;
        t.k.el.urs = 6;
        t.k.kanal = 2;
        t.datei.set("frames.txt");
        core::TelDateiLaden(5);
        ASSERT_EQ(t.k.anzahl, 2) << "one send per frame of the file";
        TfmSeTe* e = Open(5);
        ASSERT_NE(e, nullptr);
        ChooseType(e, typ);
        EXPECT_EQ(e->sfAnzT->text(), QString::number(fresh.k.anzahl));
        Port(1).writes.clear();
        e->btnSendClick();
        for (int i = 0; i < 400 && t.k.zustand != core::kZustIdle; ++i) Ticks(1);
        QApplication::processEvents();
        EXPECT_EQ(t.k.el.typ, typ);
        EXPECT_EQ(framesOfType(typ), fresh.k.anzahl);
        EXPECT_EQ(t.k.anzahl, fresh.k.anzahl);
        EXPECT_EQ(t.datei.str(), "") << "no frame file";
        // The count is the user's again.
        e->sfAnzT->setText(QStringLiteral("3"));
        e->btnOKClick();
        EXPECT_EQ(t.k.anzahl, 3);
        Pump(5);
    }
}

// The lists drop down their number of lines below the box: the type list 14, with a scroll bar
// for the rest, the trigger list its 13 entries; every line shown is whole, in both languages.
TEST_F(TelegramEditorTest, TheListsDropDownTheirLinesWholeAndTheTypeListFourteen) {
    Show();
    for (const int language : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        ASSERT_TRUE(core::TxtLaden(language, true));
        TfmSeTe* e = Open(1);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->cbTyp->count(), core::AllgVar.maxpicktyp);
        const struct {
            const char* name;
            QComboBox* combo;
            int lines;
            bool scrolls;
        } cases[] = {{"type list", e->cbTyp, 14, true}, {"trigger list", e->cbAnst, 13, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Each part of the list in turn: the first entry, then the last.
            for (const int current : {0, c.combo->count() - 1}) {
                c.combo->setCurrentIndex(current);
                c.combo->showPopup();
                QAbstractItemView* v = c.combo->view();
                ASSERT_TRUE(v->isVisible());
                const QRect area = v->viewport()->rect();
                int lines = 0;
                for (int i = 0; i < c.combo->count(); ++i) {
                    const QRect r = v->visualRect(v->model()->index(i, 0));
                    if (r.top() < area.top() || r.bottom() > area.bottom()) continue;
                    ++lines;
                    // The text with the item's margins on both sides.
                    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
                    const int need = v->fontMetrics().horizontalAdvance(c.combo->itemText(i)) + 2 * margin;
                    EXPECT_TRUE(area.contains(r) && need <= r.width()) << c.combo->itemText(i).toStdString();
                }
                EXPECT_EQ(lines, c.lines) << "lines shown whole";
                EXPECT_EQ(v->verticalScrollBar()->isVisible(), c.scrolls);
                c.combo->hidePopup();
            }
        }
        e->close();
        Pump(5);
    }
}

// The hints in the editor's status bar show their whole text in both languages at the default
// font: the reason a type is refused, and the hint of every control of a few layouts.
TEST_F(TelegramEditorTest, TheStatusBarShowsEveryHintWhole) {
    Show();
    // The hint shows whole: on a wrapping label of the bar within its lines, or, drawn by the bar
    // itself on one line, within the bar's width.
    const auto shownWhole = [](QStatusBar* bar) {
        const QString text = bar->currentMessage();
        for (QLabel* l : bar->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text() != text || !l->wordWrap()) continue;
            const QRect need = l->fontMetrics().boundingRect(l->contentsRect(), Qt::TextWordWrap, text);
            return need.height() <= l->contentsRect().height() && need.width() <= l->contentsRect().width();
        }
        // The bar draws its message 15 pixels in from either side.
        return bar->fontMetrics().horizontalAdvance(text) <= bar->width() - 30;
    };
    for (const int language : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        ASSERT_TRUE(core::TxtLaden(language, true));
        Stored(4).k.el.typ = 200;
        TfmSeTe* e = Open(4);
        ASSERT_NE(e, nullptr);
        e->cbTyp->setFocus();
        ASSERT_EQ(e->stbrSeTe->currentMessage().toStdString(), core::TxtHolen(link::kTxtSeTeTypUnsendbar));
        EXPECT_TRUE(shownWhole(e->stbrSeTe)) << "the refusal's reason";
        for (const int typ : {1, 2, 71, 120, 131}) {
            ChooseType(e, typ);
            for (QWidget* w : e->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->window() != e) continue;
                w->setFocus();
                if (!w->hasFocus()) continue;
                EXPECT_TRUE(shownWhole(e->stbrSeTe))
                    << "type " << typ << ", " << w->metaObject()->className() << ": "
                    << e->stbrSeTe->currentMessage().toStdString();
            }
        }
        e->close();
        Pump(5);
    }
}

TEST_F(TelegramEditorTest, WithoutLinkAddressOctetsTheTypeListMovesUp) {
    core::ParAlg.lalg = 1;
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    const int typTop = e->cbTyp->y();
    const int row0 = e->FirstRowTop();
    EXPECT_FALSE(e->cbLA->isHidden());
    e->close();
    Pump(5);
    core::ParAlg.lalg = 0;
    e = Open(1);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->cbLA->isHidden());
    EXPECT_TRUE(e->sfListN->isHidden());
    EXPECT_EQ(e->cbTyp->y(), typTop - e->RowStep());
    EXPECT_EQ(e->FirstRowTop(), row0 - e->RowStep()) << "the record address row is kept although hidden";
}

// ---------------------------------------------------------------- changes that act at once

TEST_F(TelegramEditorTest, TriggerChangeRelabelsAndBoundsTheParameter) {
    Show();
    Stored(1).k.ausl = 3;
    Stored(1).k.auslpar = 100;
    Stored(1).k.auslmin = 7;
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    QLabel* label = ui::AttachedLabel(e->sfTypN);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), core::TxtHolen(848));
    EXPECT_EQ(e->sfTypN->text(), QStringLiteral("100"));
    const struct {
        int trigger;
        int label;
        const char* shown;
        const char* highest;
        const char* tooHigh;
    } cases[] = {{11, 934, "7", "59", "60"}, {5, 848, "100", "272", "273"}, {12, 934, "7", "59", "60"}};
    for (const auto& c : cases) {
        e->sfTypN->setText(QStringLiteral("42"));  // typed before the change: not kept
        e->cbAnst->setCurrentIndex(c.trigger);
        EXPECT_EQ(label->text().toStdString(), core::TxtHolen(c.label)) << c.trigger;
        EXPECT_EQ(e->sfTypN->text(), QString::fromLatin1(c.shown)) << c.trigger;
        e->sfTypN->setText(QString::fromLatin1(c.highest));
        EXPECT_TRUE(e->entry->CheckField(e->sfTypN)) << c.trigger;
        e->sfTypN->setText(QString::fromLatin1(c.tooHigh));
        EXPECT_FALSE(e->entry->CheckField(e->sfTypN)) << c.trigger;
        e->sfTypN->setText(QString::fromLatin1(c.shown));
    }
}

TEST_F(TelegramEditorTest, TypeChangeRenamesRefillsCausesAndCorrectsTheValue) {
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    // Causes allowed: type 1 and 2: 3, 5; type 70: 4; type 100: 5, 13, 14.
    const struct {
        int from, cause, value;
        int to, causeAfter, valueAfter;
    } cases[] = {
        {2, 5, 500, 1, 5, 1},      // the cause stays; 500 is out of 0..1: 1
        {1, 5, 1, 70, 4, 1},       // neither 5 nor 3: the first allowed
        {70, 4, 200, 100, 5, 200}, // the first allowed; no value range
        {100, 13, 7, 2, 3, 7},     // 13 not allowed, 3 is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.from) + " to " + std::to_string(c.to));
        ChooseType(e, c.from);
        ui::SeTeBuf.k.el.urs = static_cast<std::uint8_t>(c.cause);
        ui::SeTeBuf.k.el.wert = static_cast<std::uint32_t>(c.value);
        ChooseType(e, c.to);
        EXPECT_EQ(ui::SeTeBuf.k.el.typ, c.to);
        EXPECT_EQ(ui::SeTeTypPos, Pos(c.to));
        EXPECT_EQ(ui::SeTeBuf.k.el.urs, c.causeAfter);
        ASSERT_GE(e->cbUrs->currentIndex(), 0);
        EXPECT_EQ(e->cbUrs->currentText().toStdString(), core::UrsName(c.causeAfter));
        EXPECT_EQ(ui::SeTeBuf.k.el.wert, static_cast<std::uint32_t>(c.valueAfter));
        EXPECT_EQ(e->sfData->text().toStdString(), core::WertZuStr(ui::SeTeBuf.k.el.wert, Pos(c.to) + 1));
        const std::string entryText = core::TypNameIdx(Pos(c.to) + 1);
        EXPECT_EQ(e->sfBez->text().toStdString(), entryText.substr(entryText.find('=') + 1));
    }
}

TEST_F(TelegramEditorTest, UpAndDownStepTheValueAndWrapAtTheTypesBounds) {
    // Type 4 written as a floating-point value for this test.
    core::TxtSetzen(936 + core::TypIndex(4), "5  floating point");
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    auto bits = [](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    const struct {
        int typ;
        std::uint32_t value;
        Qt::Key key;
        std::uint32_t after;
    } cases[] = {
        {1, 1, Qt::Key_Up, 0},       // 0..1: above the maximum is the minimum
        {1, 0, Qt::Key_Down, 1},
        {70, 255, Qt::Key_Up, 0},
        {70, 0, Qt::Key_Down, 255},
        {70, 9, Qt::Key_Up, 10},
        {3, 8388607, Qt::Key_Up, static_cast<std::uint32_t>(-8388608)},
        {4, bits(2.5f), Qt::Key_Up, bits(3.5f)},  // floats step by 1.0 without bounds
        {4, bits(1e19f), Qt::Key_Down, bits(1e19f - 1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.typ) + " value " + std::to_string(c.value));
        ChooseType(e, c.typ);
        ui::SeTeBuf.k.el.wert = c.value;
        e->sfData->setFocus();
        QTest::keyClick(e->sfData, c.key);
        EXPECT_EQ(ui::SeTeBuf.k.el.wert, c.after);
        EXPECT_EQ(e->sfData->text().toStdString(), core::WertZuStr(c.after, Pos(c.typ) + 1)) << "the key is used";
    }
    // The up-down buttons step the same way; the object address field steps without wrapping.
    ChooseType(e, 1);
    ui::SeTeBuf.k.el.wert = 1;
    e->udData->up->click();
    EXPECT_EQ(ui::SeTeBuf.k.el.wert, 0U);
    e->sfOA->setText(QStringLiteral("255"));
    e->udOA->up->click();
    EXPECT_EQ(e->sfOA->text(), QStringLiteral("256"));
    EXPECT_FALSE(e->entry->CheckField(e->sfOA)) << "its range is checked when it is validated";
}

TEST_F(TelegramEditorTest, QualifierRowByClassAndTheHintsOfTheFields) {
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    // The qualifier: 0..127 for a single point, the sequence number 0..31 beside the flags of
    // integrated totals, a signed 32-bit product code.
    const struct {
        int typ;
        const char* highest;
        const char* tooHigh;
    } ranges[] = {{1, "127", "128"}, {5, "31", "32"}, {71, "2147483647", "2147483648"}};
    for (const auto& r : ranges) {
        ChooseType(e, r.typ);
        e->sfQua->setText(QString::fromLatin1(r.highest));
        EXPECT_TRUE(e->entry->CheckField(e->sfQua)) << r.typ;
        e->sfQua->setText(QString::fromLatin1(r.tooHigh));
        EXPECT_FALSE(e->entry->CheckField(e->sfQua)) << r.typ;
        e->sfQua->setText(QStringLiteral("0"));
    }
    // Leaving the flags of integrated totals sets bits 7, 6 and 5 of the qualifier byte, no other.
    ChooseType(e, 5);
    ui::SeTeBuf.k.el.quali = 0x1F;
    e->chlbQua->item(0)->setCheckState(Qt::Checked);
    e->chlbQua->item(2)->setCheckState(Qt::Checked);
    e->chlbQua->setFocus();
    e->sfQua->setFocus();
    EXPECT_EQ(ui::SeTeBuf.k.el.quali, 0xA0);
    // The value field's hint is the value format of the type without its format digit; the type
    // list's names its pick list.
    e->sfData->setFocus();
    const std::string format = core::TxtHolen(936 + core::TypIndex(5));
    EXPECT_EQ(e->stbrSeTe->currentMessage().toStdString(), format.substr(1));
    e->cbTyp->setFocus();
    EXPECT_EQ(e->stbrSeTe->currentMessage().toStdString(), core::TxtHolen(2080));
    // Help and F1 show the editor's page.
    e->btnHelpClick();
    EXPECT_EQ(ui::HelpShownContext(main.get()), 5100);
}

// The label texts the editor shows, each with how often: its labels (a label laid out in columns,
// its parts two or more blanks apart, counts each part), the items of its check lists and the
// captions of its buttons; not its status bar's hint nor what its fields and lists hold.
std::map<std::string, int> ShownLabelTexts(TfmSeTe* e) {
    std::map<std::string, int> shown;
    const auto add = [&](QString text) {
        text.remove(QLatin1Char('&'));
        for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty()) ++shown[part.trimmed().toStdString()];
    };
    for (QWidget* w : e->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != e || e->stbrSeTe->isAncestorOf(w)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        else if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
    }
    return shown;
}

// Every type's rows show each label once, in both languages. Where the rows show two things of the
// same name, the name is shown twice: the IV flag of the qualifier and the IV flag of the time tag
// of integrated totals, the flags of the two time tags, and the product code, named beside its
// field and after it.
TEST_F(TelegramEditorTest, EveryTypesRowsShowEachLabelOnce) {
    Show();
    std::ofstream(Data() / "frames.txt", std::ios::binary) << "104;1;5;1;0;\r\n";
    for (const int language : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        ASSERT_TRUE(core::TxtLaden(language, true));
        const std::vector<std::string> timeFlags = core::TxtCommaList(370);
        std::set<std::string> quaAndTimeFlags;
        for (const std::string& f : core::TxtCommaList(1087))
            if (std::find(timeFlags.begin(), timeFlags.end(), f) != timeFlags.end()) quaAndTimeFlags.insert(f);
        // The names shown twice by layout class: integrated totals, the product code, two time tags.
        const std::map<int, std::set<std::string>> twiceByClass = {
            {2, quaAndTimeFlags},
            {4, {core::TxtHolen(335)}},
            {6, {timeFlags.begin(), timeFlags.end()}},
            {10, {timeFlags.begin(), timeFlags.end()}},
        };
        std::vector<int> types;
        for (int pos = 1; pos <= core::AllgVar.maxpicktyp; ++pos) types.push_back(core::TypAusIndex(pos));
        types.push_back(132);
        types.push_back(133);
        for (const int typ : types) {
            SCOPED_TRACE("type " + std::to_string(typ));
            core::T_SeTe& t = Stored(5);
            t.k.el.typ = static_cast<std::uint8_t>(typ);
            t.datei.set(typ == 133 ? "frames.txt" : "");
            core::TelDateiLaden(5);
            TfmSeTe* e = Open(5);
            ASSERT_NE(e, nullptr);
            const auto twice = twiceByClass.find(ui::SeTeTypKl(Pos(typ)));
            for (const auto& [text, count] : ShownLabelTexts(e)) {
                const bool layout = typ < 128 && twice != twiceByClass.end() && twice->second.count(text) > 0;
                EXPECT_EQ(count, layout ? 2 : 1) << '"' << text << '"';
            }
            e->btnAbbrClick();
            Pump(5);
        }
    }
}

// ---------------------------------------------------------------- Esc, OK, Send

TEST_F(TelegramEditorTest, EscClosesSilentlyWithoutChangesAndAsksAfterOne) {
    Show();
    // Values the form shows only rounded, or not at all for this type (time tag 2 of a single
    // point), are no change either.
    Stored(1).k.zeit2.su = 1;
    Stored(1).k.zeit2.tis = 1;
    Stored(1).k.zeit1.zeit = 0.5 + 1e-9;
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    // Only moving the focus changes nothing that counts.
    e->sfWZt->setFocus();
    e->cbAnst->setFocus();
    QTest::keyClick(e->cbAnst, Qt::Key_Escape);
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(PromptsWith(1165), 0);
    Pump(5);

    const core::T_SeTe before = Stored(1);
    e = Open(1);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("changed"));
    services.prompt.answers = {Answer::No};
    QTest::keyClick(e->sfBez, Qt::Key_Escape);
    EXPECT_EQ(PromptsWith(1165), 1);
    ASSERT_EQ(main->OpenEditor(), e) << "No keeps the editor open";
    EXPECT_EQ(e->sfBez->text(), QStringLiteral("changed"));
    services.prompt.answers = {Answer::Yes};
    QTest::keyClick(e->sfBez, Qt::Key_Escape);
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(std::memcmp(&Stored(1), &before, sizeof before), 0) << "nothing stored";
}

TEST_F(TelegramEditorTest, OkStoresAndMarksTheParameterFileOnlyWhenSomethingChanged) {
    Show();
    core::AllgVar.setelisav = false;
    TfmSeTe* e = Open(3);
    ASSERT_NE(e, nullptr);
    e->sfBez->setFocus();  // the focus index alone is no change
    e->btnOKClick();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_FALSE(core::AllgVar.setelisav);
    Pump(5);

    e = Open(3);
    ASSERT_NE(e, nullptr);
    e->sfAnzT->setText(QStringLiteral("100001"));  // out of range: nothing happens
    e->btnOKClick();
    ASSERT_EQ(main->OpenEditor(), e);
    EXPECT_FALSE(core::AllgVar.setelisav);
    EXPECT_TRUE(e->entry->Marked(e->sfAnzT));
    e->sfAnzT->setText(QStringLiteral("25"));
    e->sfBez->setText(QStringLiteral("stored name"));
    e->cbAnst->setCurrentIndex(11);
    e->sfTypN->setText(QStringLiteral("30"));
    core::AllgVar.anstzeit = false;
    e->btnOKClick();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_TRUE(core::AllgVar.setelisav);
    EXPECT_TRUE(core::AllgVar.anstzeit) << "a timed trigger exists";
    EXPECT_EQ(Stored(3).k.name.str(), "stored name");
    EXPECT_EQ(Stored(3).k.anzahl, 25);
    EXPECT_EQ(Stored(3).k.ausl, 11);
    EXPECT_EQ(Stored(3).k.auslmin, 30);
}

TEST_F(TelegramEditorTest, SendStoresAndRequestsThroughTheOperatorsRequest) {
    Start();
    core::Setup.startOnline = 0;  // offline: the request is refused with its message
    main->show();
    Pump(5);
    TfmSeTe* e = Open(2);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("sent"));
    core::AllgVar.setelisav = false;
    e->btnSendClick();
    EXPECT_TRUE(Shown(870));
    EXPECT_EQ(Stored(2).k.name.str(), "sent") << "stored before the request";
    EXPECT_TRUE(core::AllgVar.setelisav);
    EXPECT_EQ(Stored(2).k.zustand, core::kZustIdle);
    EXPECT_EQ(main->OpenEditor(), e) << "Send keeps the editor open";
    // Online with the ports open, the request makes the telegram due.
    main->aGoOnlClick();
    Ticks(8);
    ASSERT_TRUE(Port(1).IsOpen());
    core::AllgVar.setelisav = false;
    e->btnSendClick();
    EXPECT_FALSE(core::AllgVar.setelisav) << "an unchanged telegram stores nothing new";
    EXPECT_EQ(Stored(2).k.zustand, core::kZustDue);
}

// ---------------------------------------------------------------- the stored telegram under the editor

TEST_F(TelegramEditorTest, StoringKeepsWhatTheLinkEngineDidMeanwhile) {
    core::Setup.options[core::kOptTotalsReload] = 1;
    Show();
    Stored(2).k.el.typ = 2;
    Stored(2).k.el.wert = 100;
    Stored(2).k.qwert = 4;
    TfmSeTe* e = Open(2);
    ASSERT_NE(e, nullptr);
    // The engine sends the telegram twice: sends counted, value and sequence number stepped.
    Stored(2).k.gesendet = 2;
    Stored(2).k.el.wert = 130;
    Stored(2).k.qwert = 6;
    Stored(2).k.faellig = 1234;
    Stored(2).k.zustand = core::kZustIntervalRunning;
    EXPECT_TRUE(e->SeTeUnveraendert()) << "what the engine did is no change of the user";
    e->sfBez->setText(QStringLiteral("renamed"));
    e->btnOKClick();
    EXPECT_EQ(Stored(2).k.name.str(), "renamed");
    EXPECT_EQ(Stored(2).k.gesendet, 2);
    EXPECT_EQ(Stored(2).k.el.wert, 130U) << "not set back: the next send would repeat a value";
    EXPECT_EQ(Stored(2).k.qwert, 6U) << "not set back: the next send would repeat a sequence number";
    EXPECT_EQ(Stored(2).k.faellig, 1234U);
    EXPECT_EQ(Stored(2).k.zustand, core::kZustIntervalRunning);
    Pump(5);

    // A value the user typed wins over the engine's.
    e = Open(2);
    ASSERT_NE(e, nullptr);
    Stored(2).k.el.wert = 145;
    e->sfData->setText(QStringLiteral("77"));
    e->btnOKClick();
    EXPECT_EQ(Stored(2).k.el.wert, 77U);
}

TEST_F(TelegramEditorTest, SendOfAnIntegratedTotalShowsTheSteppedTelegramLater) {
    core::Setup.options[core::kOptTotalsReload] = 1;
    Show();
    Ticks(8);
    Stored(2).k.el.typ = 2;
    Stored(2).k.el.wert = 100;
    Stored(2).k.kanal = 2;
    TfmSeTe* e = Open(2);
    ASSERT_NE(e, nullptr);
    e->btnSendClick();
    ASSERT_EQ(Stored(2).k.zustand, core::kZustDue);
    Ticks(3);  // the engine sends it and steps the stored value
    ASSERT_EQ(Stored(2).k.el.wert, 115U);
    EXPECT_EQ(e->sfData->text(), QStringLiteral("100")) << "not before the wait";
    Pump(450);
    EXPECT_EQ(e->sfData->text(), QStringLiteral("115"));
    EXPECT_EQ(ui::SeTeBuf.k.el.wert, 115U);

    // An editor closed during the wait is left alone.
    e->btnSendClick();
    e->close();
    Pump(450);
    EXPECT_EQ(main->OpenEditor(), nullptr);
}

// ---------------------------------------------------------------- channel codes, text lines, names

TEST_F(TelegramEditorTest, ReceiveCodesShowTheirChannelsSenderAndStoreItsSendCode) {
    Show();
    const struct {
        std::int32_t code;
        const char* sender;
        std::int32_t stored;  // after OK; -1: OK is refused
    } cases[] = {{1, "1", 2}, {2, "1", 2}, {3, "2", 4}, {4, "2", 4}, {0, "0", -1}, {7, "0", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        Stored(4).k.kanal = c.code;
        TfmSeTe* e = Open(4);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->sfSend->text(), QString::fromLatin1(c.sender));
        if (c.stored < 0) {
            EXPECT_EQ(e->cbLA->count(), 0) << "sender 0 names no channel";
        }
        e->btnOKClick();
        if (c.stored < 0) {
            EXPECT_EQ(main->OpenEditor(), e);
            EXPECT_EQ(Stored(4).k.kanal, c.code);
            e->close();
        } else {
            EXPECT_EQ(Stored(4).k.kanal, c.stored);
        }
        Pump(5);
    }
}

TEST_F(TelegramEditorTest, ATextLineKeepsItsBytesAndTheNameFieldRefusesTheSeparator) {
    Show();
    Stored(5).k.el.typ = 132;
    Stored(5).rohanz = 3;
    std::memcpy(Stored(5).roh, "AB\r", 3);
    TfmSeTe* e = Open(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Memo->toPlainText(), QStringLiteral("AB\n")) << "a lone CR shows as a line break";
    // The separator cannot be typed, and a name holding it is refused.
    e->sfBez->clear();
    e->sfBez->setFocus();
    QTest::keyClicks(e->sfBez, QStringLiteral("a;b"));
    EXPECT_EQ(e->sfBez->text(), QStringLiteral("ab"));
    e->sfBez->setText(QStringLiteral("a;b"));
    e->btnOKClick();
    ASSERT_EQ(main->OpenEditor(), e);
    EXPECT_TRUE(e->entry->Marked(e->sfBez));
    e->sfBez->setText(QStringLiteral("text line"));
    e->btnOKClick();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(Stored(5).k.el.typ, 132);
    ASSERT_EQ(Stored(5).rohanz, 3) << "the line was not edited: its octets stay as they were";
    EXPECT_EQ(std::memcmp(Stored(5).roh, "AB\r", 3), 0);
    Pump(5);

    // An edited line is taken character by character, each line break as CR LF.
    e = Open(5);
    ASSERT_NE(e, nullptr);
    e->Memo->setPlainText(QStringLiteral("AT\n\u00e9Z"));
    e->btnOKClick();
    EXPECT_EQ(main->OpenEditor(), nullptr);
    ASSERT_EQ(Stored(5).rohanz, 6);
    EXPECT_EQ(std::memcmp(Stored(5).roh, "AT\r\n\xe9Z", 6), 0);
}

TEST_F(TelegramEditorTest, RawKindsTakeTheMemoAndConvertFromTheStructuredTelegram) {
    Show();
    Stored(6).k.kanal = 2;
    TfmSeTe* e = Open(6);  // type 70, no time tag
    ASSERT_NE(e, nullptr);
    const core::T_Telegramm frame = link::TelegramPreview(core::ComVar1, Stored(6));
    ChooseType(e, 131);
    std::string expected;
    for (int i = 0; i < frame.lg; ++i) expected += core::HexByteStr(frame.b[i]) + " ";
    EXPECT_EQ(e->Memo->toPlainText().remove(QLatin1Char('\n')).toStdString(), expected);
    EXPECT_EQ(e->sfBez->text().toStdString(), core::TxtHolen(1334).substr(core::TxtHolen(1334).find('=') + 1));
    e->Memo->setPlainText(QStringLiteral("10 49\n\"A\"1"));
    e->btnOKClick();
    EXPECT_EQ(Stored(6).k.el.typ, 131);
    ASSERT_EQ(Stored(6).rohanz, 4);
    EXPECT_EQ(std::memcmp(Stored(6).roh, "\x10\x49\x41\x01", 4), 0);
}

// ---------------------------------------------------------------- keys and shortcuts

TEST_F(TelegramEditorTest, MainWindowShortcutsActWhileTheEditorIsActive) {
    Show();
    Ticks(8);
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    QApplication::setActiveWindow(e);
    Pump(5);
    EXPECT_FALSE(main->FindAction(QStringLiteral("aZeit"))->isEnabled()) << "the view actions follow the main window";
    EXPECT_TRUE(main->FindAction(QStringLiteral("aAusgOnl"))->isEnabled());
    Stored(2).k.kanal = 2;
    e->sfBez->setFocus();
    QTest::keyClick(e->sfBez, Qt::Key_F2, Qt::AltModifier);
    EXPECT_EQ(Stored(2).k.zustand, core::kZustDue) << "Alt+F2 sends telegram 2";
    const int format = core::Setup.displayFormat;
    QTest::keyClick(e->sfBez, Qt::Key_5);
    EXPECT_EQ(core::Setup.displayFormat, format) << "a digit is typed, not a view key";
    EXPECT_TRUE(e->sfBez->text().endsWith(QLatin1Char('5')));
    QTest::keyClick(e->sfBez, Qt::Key_F8);
    EXPECT_EQ(core::Setup.startOnline, 0) << "F8 goes offline from the editor";
    // Shift+F3 brings the open editor forward instead of opening another one.
    QTest::keyClick(e->sfBez, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Editor(), e);
    EXPECT_EQ(e->Number(), 1);
    QApplication::setActiveWindow(main.get());
    Pump(5);
    EXPECT_TRUE(main->FindAction(QStringLiteral("aZeit"))->isEnabled());

    // The same from the link test window.
    e->close();
    ui::LnkOpen(1, main.get());
    ASSERT_NE(ui::fmLnk(), nullptr);
    QApplication::setActiveWindow(ui::fmLnk());
    Pump(5);
    QTest::keyClick(ui::fmLnk()->chlbLnk, Qt::Key_F8);
    EXPECT_EQ(core::Setup.startOnline, 1) << "F8 goes online again from the link test window";
    ui::fmLnk()->close();
}

TEST_F(TelegramEditorTest, ShiftF10ShowsTheFileMenuOnceTheOpeningKeysAreUp) {
    Show();
    QTest::keyClick(main.get(), Qt::Key_F1, Qt::ShiftModifier);
    TfmSeTe* e = Editor();
    ASSERT_NE(e, nullptr);
    e->sfBez->setFocus();
    QTest::keyClick(e->sfBez, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(e->pmLoadSave->isVisible()) << "the keys that opened the editor";
    Ticks(4);
    QTest::keyClick(e->sfBez, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(e->pmLoadSave->isVisible());
    e->pmLoadSave->close();
}

TEST_F(TelegramEditorTest, F12OnTheTypeListPicksATypeAndEnterMovesOn) {
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    bool picked = false;
    QTimer::singleShot(0, e, [&] {
        auto* pick = dynamic_cast<ui::TfmTyp*>(QApplication::activeModalWidget());
        if (pick == nullptr) return;
        picked = true;
        pick->lbTyp->setCurrentRow(Pos(72));
        pick->FormKeyPress(Qt::Key_Return);
    });
    e->cbTyp->setFocus();
    QTest::keyClick(e->cbTyp, Qt::Key_F12);
    EXPECT_TRUE(picked);
    EXPECT_EQ(ui::SeTeBuf.k.el.typ, 72);
    EXPECT_FALSE(e->edDatum->isHidden());
    EXPECT_EQ(e->focusWidget(), e->cbUrs) << "a type picked: the focus moves on from the type list";
    // Enter moves to the next control; in the memo it starts a new line.
    e->sfBez->setFocus();
    QTest::keyClick(e->sfBez, Qt::Key_Return);
    EXPECT_EQ(e->focusWidget(), e->cbAnst);
    ChooseType(e, 128);
    Pump(5);
    QTest::keyClick(e->Memo, Qt::Key_Return);
    EXPECT_EQ(e->focusWidget(), e->Memo);
}

// Leaving the type list after another type was chosen puts the focus on the first control after
// the type list in the new type's rows, with its hint in the status bar, as the user sees it: with
// Tab or Enter, from every raw kind (the text line and the frames of a file among them) to a type
// with rows, from such a type to a raw kind, between two raw kinds and two types with rows; and
// with a click on the control of the raw kind, which the new type hides. The focus never stays on a
// control the change hid, nor goes on from there to Send.
TEST_F(TelegramEditorTest, AfterATypeChangeTheFocusIsOnTheFirstControlAfterTheTypeList) {
    Show();
    std::ofstream(Data() / "frames.txt", std::ios::binary) << "104;1;5;1;0;\r\n104;1;5;1;0;\r\n";
    using Target = QWidget* (*)(TfmSeTe*);
    const Target cause = [](TfmSeTe* e) -> QWidget* { return e->cbUrs; };
    const Target memo = [](TfmSeTe* e) -> QWidget* { return e->Memo; };
    const struct {
        int from, to;
        Target first;
    } cases[] = {
        {128, 1, cause},  {129, 1, cause},  {130, 2, cause},   {131, 5, cause},  {132, 1, cause},
        {133, 1, cause},  {131, 100, cause}, {1, 131, memo},    {1, 129, memo},   {100, 128, memo},
        {128, 130, memo}, {1, 2, cause},    {72, 102, cause},
    };
    enum class Way { Tab, Enter, Click };
    const std::string line = "HELLO\r\n";
    for (const auto& c : cases) {
        for (const Way way : {Way::Tab, Way::Enter, Way::Click}) {
            // A click goes to the control of the raw kind shown before: the memo or the frame file.
            if (way == Way::Click && c.from < 128) continue;
            SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) +
                         (way == Way::Tab ? " by Tab" : way == Way::Enter ? " by Enter" : " by a click"));
            core::T_SeTe& t = Stored(5);
            t.k.el.typ = static_cast<std::uint8_t>(c.from);
            t.k.el.urs = 6;
            t.rohanz = static_cast<std::int32_t>(line.size());
            std::memcpy(t.roh, line.data(), line.size());
            t.datei.set(c.from == 133 ? "frames.txt" : "");
            core::TelDateiLaden(5);
            TfmSeTe* e = Open(5);
            ASSERT_NE(e, nullptr);
            e->cbTyp->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->cbTyp; }, 60000));
            e->cbTyp->setCurrentIndex(Pos(c.to));
            if (way == Way::Click) {
                QWidget* raw = c.from == 133 ? static_cast<QWidget*>(e->sfDatei) : e->Memo->viewport();
                ASSERT_TRUE(raw->isVisible());
                QTest::mouseClick(raw, Qt::LeftButton);
            } else {
                QTest::keyClick(e->cbTyp, way == Way::Tab ? Qt::Key_Tab : Qt::Key_Return);
            }
            QWidget* first = c.first(e);
            EXPECT_EQ(ui::SeTeBuf.k.el.typ, c.to);
            EXPECT_EQ(QApplication::focusWidget(), first) << "at once";
            QApplication::processEvents();
            QWidget* f = QApplication::focusWidget();
            EXPECT_EQ(f, first) << (f == nullptr            ? "no control"
                                    : f->isVisibleTo(e) ? f->metaObject()->className()
                                                        : "a hidden control");
            EXPECT_EQ(e->stbrSeTe->currentMessage().toStdString(), core::TxtHolen(ui::CtrlTag(first))) << "its hint";
            if (f == e->cbUrs) {
                QTest::keyClick(f, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), e->chlbTestNeg) << "the next Tab goes on in the rows";
            }
            e->btnAbbrClick();
            Pump(5);
        }
    }
}

// ---------------------------------------------------------------- telegram files

TEST_F(TelegramEditorTest, SaveAndLoadATelegramFile) {
    Show();
    const std::string file = (Data() / "tel.txt").string();
    TfmSeTe* e = Open(7);
    ASSERT_NE(e, nullptr);
    e->fileDialog = [&](bool) { return QString::fromStdString(file); };
    e->sfBez->setText(QStringLiteral("to file"));
    e->miSaveClick();
    EXPECT_EQ(Stored(7).k.name.str(), "to file");
    ASSERT_TRUE(std::filesystem::exists(file));
    e->close();
    Pump(5);

    // Loading into another telegram takes the file's type and name.
    core::AllgVar.setelisav = false;
    e = Open(8);
    ASSERT_NE(e, nullptr);
    e->fileDialog = [&](bool) { return QString::fromStdString(file); };
    e->miLoadClick();
    EXPECT_EQ(e->sfBez->text(), QStringLiteral("to file"));
    EXPECT_EQ(ui::SeTeBuf.k.el.typ, Stored(7).k.el.typ);
    EXPECT_EQ(e->cbTyp->currentIndex(), Pos(Stored(7).k.el.typ));
    EXPECT_TRUE(core::AllgVar.setelisav);
    EXPECT_NE(Stored(8).k.name.str(), "to file") << "the table changes only on storing";

    // A file whose header line 1 does not read changes nothing, and the user is told.
    const std::string bad = (Data() / "bad.txt").string();
    std::ofstream(bad, std::ios::binary) << "name;13;0;1;2;0;0;0;1;1;3;0;1;1;1;0;\r\n0;0;\r\n";
    e->sfBez->setText(QStringLiteral("kept"));
    e->fileDialog = [&](bool) { return QString::fromStdString(bad); };
    services.prompt.shown.clear();
    e->miLoadClick();
    EXPECT_EQ(e->sfBez->text(), QStringLiteral("kept"));
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find("bad.txt"), std::string::npos);

    // A file that cannot be written: the message names it and the system's reason.
    const std::string folder = (Data() / "a folder").string();
    std::filesystem::create_directories(folder);
    e->fileDialog = [&](bool) { return QString::fromStdString(folder); };
    services.prompt.shown.clear();
    e->miSaveClick();
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find("a folder"), std::string::npos);
}

// ---------------------------------------------------------------- records replaced under the editor

TEST_F(TelegramEditorTest, ParameterLoadAndDataFolderChangeCloseTheEditorFirst) {
    const auto par = Root() / "home" / "other.pa1";
    Show();
    ASSERT_TRUE(log::ParSave(par.string()));
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("unsaved"));
    const std::string current = core::AllgVar.dtSeTeLi;
    services.prompt.answers = {Answer::No};
    EXPECT_FALSE(main->LoadSeFile(par.string()));
    EXPECT_EQ(PromptsWith(1165), 1);
    EXPECT_EQ(main->OpenEditor(), e) << "No keeps the editor and cancels the load";
    EXPECT_EQ(core::AllgVar.dtSeTeLi, current);

    // Yes closes it; then the load goes on (online: its own question first).
    services.prompt.answers = {Answer::Yes, Answer::Yes};
    EXPECT_TRUE(main->LoadSeFile(par.string()));
    EXPECT_EQ(main->OpenEditor(), nullptr);
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, 0);
    Pump(5);

    // The data folder: No keeps the editor and the folder.
    e = Open(1);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("unsaved"));
    const std::string oldDir = core::AllgVar.DataDir;
    const auto newDir = Root() / "home" / "newdata";
    std::filesystem::create_directories(newDir);
    core::AllgVar.DataDir = newDir.string() + "/";
    core::Setup.startOnline = 0;
    services.prompt.answers = {Answer::No};
    main->ApplyGeneralParams(core::ParAlg, oldDir);
    EXPECT_EQ(main->OpenEditor(), e);
    EXPECT_EQ(core::AllgVar.DataDir, oldDir);
    e->close();
}

TEST_F(TelegramEditorTest, ClosingTheProgramAsksAboutAChangedWorkingCopy) {
    Show();
    TfmSeTe* e = Open(1);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("unsaved"));
    services.prompt.answers = {Answer::No};
    EXPECT_FALSE(main->FormCloseQuery(true));
    EXPECT_EQ(main->OpenEditor(), e);
    services.prompt.answers = {Answer::Yes, Answer::No};
    EXPECT_TRUE(main->FormCloseQuery(true));
    EXPECT_EQ(main->OpenEditor(), nullptr);
}

TEST_F(TelegramEditorTest, AFrameListIsReadAgainOnlyWhenTheTelegramChanged) {
    Show();
    const std::string name = "frames.txt";
    std::ofstream(Data() / name, std::ios::binary) << "104;1;5;1;0;\r\n104;1;5;1;0;\r\n";
    auto& t = Stored(9);
    t.k.el.typ = 133;
    t.k.el.urs = 3;  // a cause the first type list entry allows: opening changes nothing
    t.datei.set(name);
    core::TelDateiLaden(9);
    ASSERT_EQ(core::SeTeFrameLines[8].size(), 2u);
    std::ofstream(Data() / name, std::ios::binary) << "104;1;5;1;0;\r\n104;1;5;1;0;\r\n104;1;5;1;0;\r\n";
    TfmSeTe* e = Open(9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ui::SeTeBuf.k.zeilenliste, 0u) << "the working copy refers to no frame list";
    e->btnOKClick();
    EXPECT_EQ(core::SeTeFrameLines[8].size(), 2u) << "unchanged: the list stays";
    Pump(5);
    e = Open(9);
    ASSERT_NE(e, nullptr);
    e->sfBez->setText(QStringLiteral("three frames"));
    e->btnOKClick();
    EXPECT_EQ(core::SeTeFrameLines[8].size(), 3u);
    EXPECT_EQ(Stored(9).k.anzahl, 3);
    EXPECT_EQ(Stored(9).datei.str(), name) << "the editor keeps the frame file name";
}

// ---------------------------------------------------------------- any input

TEST_F(TelegramEditorTest, RandomKeysTextAndClicksNeverBreakTheEditor) {
    Show();
    Ticks(8);
    QRandomGenerator rng(13);
    const std::string good = (Data() / "good.txt").string();
    std::ofstream(Data() / "garbage.txt", std::ios::binary) << "\xFF\xFE;;\r\n\x01;300;\r\n264;1;2;";
    std::filesystem::create_directories(Data() / "folder");
    const std::string files[] = {good, (Data() / "garbage.txt").string(), (Data() / "missing.txt").string(),
                                 (Data() / "folder").string(), ""};
    // Pick lists, questions and menus that open on the way are closed unanswered.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
    });
    closer.start();
    const Qt::Key keys[] = {Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Up,       Qt::Key_Down,
                            Qt::Key_Home, Qt::Key_End,     Qt::Key_PageUp, Qt::Key_Space,    Qt::Key_F12,
                            Qt::Key_F10,  Qt::Key_Escape,  Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_S,
                            Qt::Key_F1,   Qt::Key_F3,      Qt::Key_F9};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier};
    const char chars[] = "0123456789$-;.\" IABCDEFxyz,+";
    for (int step = 0; step < 1200; ++step) {
        TfmSeTe* e = Editor();
        if (e == nullptr) {
            e = Open(1 + rng.bounded(12));
            ASSERT_NE(e, nullptr);
        }
        e->fileDialog = [&](bool) { return QString::fromStdString(files[rng.bounded(5)]); };
        services.prompt.answers = {rng.bounded(2) ? Answer::Yes : Answer::No};
        const int what = rng.bounded(12);
        if (what < 4) {
            const Qt::Key key = keys[rng.bounded(static_cast<int>(std::size(keys)))];
            QTest::keyClick(e->windowHandle(), key, mods[rng.bounded(4)]);
        } else if (what < 7) {
            QTest::keyClick(e->windowHandle(), chars[rng.bounded(static_cast<int>(sizeof chars - 1))]);
        } else if (what < 8) {
            const auto fields = e->findChildren<QLineEdit*>();
            QString text;
            for (int n = rng.bounded(40); n > 0; --n) text += QChar(static_cast<char16_t>(rng.bounded(1, 0x250)));
            if (rng.bounded(2)) text = QString::number(static_cast<qint64>(rng.generate64()) >> rng.bounded(64));
            fields[rng.bounded(static_cast<int>(fields.size()))]->setText(text);
        } else if (what < 9) {
            ChooseType(e, core::TypAusIndex(1 + rng.bounded(core::AllgVar.maxpicktyp)));
            if (!e->Memo->isHidden()) {
                QString memo;
                for (int n = rng.bounded(900); n > 0; --n) memo += QChar(static_cast<char16_t>(rng.bounded(1, 0x250)));
                e->Memo->setPlainText(memo);
            }
        } else if (what < 10) {
            QPushButton* buttons[] = {e->btnSend, e->btnOK, e->btnAbbr, e->btnSend};
            buttons[rng.bounded(4)]->click();
        } else if (what < 11) {
            if (rng.bounded(2)) e->miLoadClick();
            else e->miSaveClick();
        } else {
            e->udData->up->click();
            e->udOA->down->click();
        }
        QApplication::processEvents();
        // The records stay within their fields, and the open editor is the one the state names.
        ASSERT_GE(ui::SeTeBuf.rohanz, 0);
        ASSERT_LE(ui::SeTeBuf.rohanz, 264);
        for (const auto& t : core::SeTeTab.t) ASSERT_LE(t.rohanz, 264);
        ASSERT_EQ(core::AllgVar.ParaSeTeLi, main->OpenEditor() != nullptr ? 1 : 0);
    }
    closer.stop();
}

}  // namespace
}  // namespace z102::testing

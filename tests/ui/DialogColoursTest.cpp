// The telegram colours dialog and the colours by type and cause: each control to its field, the
// ranges of the gap, the font size and the stored colour indexes, OK against Cancel/Esc/close
// box through the exec functions, the list texts by type and cause, and the colours that the
// samples, the colour lists and the code list are really painted in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "platform/qt/FormHelpers.h"
#include "platform/qt/QtCanvas.h"
#include "tests/fakes/Fakes.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/dialogs/ColoursDialog.h"
#include "ui/dialogs/TypeCauseColours.h"
#include "tests/ui/UiTestSupport.h"

namespace z102::ui {
namespace {


QString Txt(int n) { return QString::fromStdString(core::TxtHolen(n)); }

// The colour a palette index stands for, mapped independently of the dialogs: FarbTab by hand,
// system colours by the canvas mapping with the dialog's palette.
QColor Expected(const QWidget* w, std::uint32_t tcolor) { return platform::QtCanvas(QSize(1, 1), w->palette()).ToColor(tcolor); }

// Paints one entry of a view through its delegate into an image; returns the image.
QImage PaintEntry(QAbstractItemDelegate* delegate, const QModelIndex& index, bool selected = false) {
    // The image is filled with magenta before painting, so any pixel the delegate leaves unpainted
    // stays magenta and makes a Fill check fail rather than pass by chance.
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = img.rect();
    if (selected) opt.state |= QStyle::State_Selected;
    delegate->paint(&p, opt, index);
    return img;
}

// Colours as an RGB32 image stores them.
QRgb Rgb(const QColor& c) { return c.rgb() & 0xFFFFFFu; }
// The fill of a painted entry: the right end, where no text is written.
QRgb Fill(const QImage& img) { return Rgb(img.pixelColor(img.width() - 3, img.height() / 2)); }
// True when some pixel of the image is close to the colour (the written text; its edges are
// smoothed).
bool Has(const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // A pixel counts as close when each of red, green and blue is within 47 of the colour;
            // for black, a smoothed edge pixel (30,30,30) matches but (60,20,20) does not.
            if (std::abs(p.red() - c.red()) < 48 && std::abs(p.green() - c.green()) < 48 && std::abs(p.blue() - c.blue()) < 48)
                return true;
        }
    }
    return false;
}

class ColoursDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::FreshStartEnglish();
        // If the fresh English start reported a fatal failure, SetUp stops before the palette copy
        // and the test body does not run.
        if (HasFatalFailure()) return;
        // Plain colours everywhere, so that a system colour never equals a plain one by chance.
        FarbTab = core::FarbTab;
    }
    // Z2DatInit runs after every test, so a dialog that touched core data does not carry over into
    // the next test.
    void TearDown() override { core::Z2DatInit(); }

    // Filled from core::FarbTab in SetUp; the tests index it with palette indexes 0 to 19 to build
    // every expected colour.
    std::array<core::TColor, 20> FarbTab{};
    fakes::FakeServices services;
};

// Runs an exec function whose dialog is answered, once its modal loop runs, by act (never waits
// on a person).
template <typename Dialog>
int RunModal(const std::function<int()>& exec, const std::function<void(Dialog&)>& act) {
    bool acted = false;
    // singleShot(0) queues the answer as an event, so it runs only once exec's modal loop is
    // processing events and the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        // A failed ASSERT here leaves only the lambda, so acted stays false and the check after
        // exec reports that the dialog was never answered.
        ASSERT_NE(d, nullptr);
        acted = true;
        act(*d);
    });
    const int r = exec();
    EXPECT_TRUE(acted);
    return r;
}

// ---------------------------------------------------------------- telegram colours

struct RowDefault {
    int row;
    int fg;
    int hg;
};
// Row number and palette indexes for text and background; the colour lists start at palette index
// 1, so row 5's text colour 16 is list entry 15.
constexpr RowDefault kRowDefaults[] = {{1, 2, 15}, {2, 1, 15}, {3, 4, 15}, {4, 7, 15}, {5, 16, 15}, {6, 3, 15}};

TEST_F(ColoursDialogTest, TelegramColoursShowTheDefaultsAndPaintEachSampleInItsPair) {
    TfmFarb dlg(core::Setup.telFarb, nullptr);
    EXPECT_EQ(dlg.windowTitle(), Txt(1400));
    EXPECT_EQ(dlg.cbSize->currentText(), "9");
    EXPECT_EQ(dlg.cbSize->count(), 9);
    EXPECT_EQ(dlg.sfLeerZl->text(), "50");
    EXPECT_EQ(dlg.lblLeerZl->text(), Txt(1406));
    EXPECT_EQ(CtrlTag(dlg.sfLeerZl), 1407);
    for (const RowDefault& d : kRowDefaults) {
        SCOPED_TRACE(d.row);
        // Rows are counted from 1 and the widget arrays from 0.
        const auto i = static_cast<std::size_t>(d.row - 1);
        EXPECT_EQ(dlg.cbFgRow[i]->currentIndex(), d.fg - 1);
        EXPECT_EQ(dlg.cbHgRow[i]->currentIndex(), d.hg - 1);
        EXPECT_EQ(dlg.cbFgRow[i]->count(), 19);
        EXPECT_EQ(dlg.cbFgRow[i]->itemText(0), " " + Txt(1416));
        // The 19 entries run from palette index 1 (text 1416) to 19 (text 1434), each text behind
        // one space.
        EXPECT_EQ(dlg.cbFgRow[i]->itemText(18), " " + Txt(1434));
        const QColor bg = Expected(&dlg, FarbTab[static_cast<std::size_t>(d.hg)]);
        const QColor fg = Expected(&dlg, FarbTab[static_cast<std::size_t>(d.fg)]);
        EXPECT_EQ(dlg.SampleLook(d.row).fill, bg);
        EXPECT_EQ(dlg.SampleLook(d.row).text, fg);
        // The sample as painted: filled with the background, its name in the text colour.
        const QImage img = dlg.lbSamples[i]->grab().toImage();
        // The pixel two in from the bottom right corner lies outside the written name, so it must
        // be the background.
        EXPECT_EQ(Rgb(img.pixelColor(img.width() - 2, img.height() - 2)), Rgb(bg));
        EXPECT_TRUE(Has(img, fg));
    }
}

TEST_F(ColoursDialogTest, EachColourListChangesItsByteAndRepaintsItsSampleAtOnce) {
    core::T_TelFarb copy = core::Setup.telFarb;
    for (int row = 1; row <= TfmFarb::kRows; ++row) {
        for (const bool background : {false, true}) {
            // Trace value row*10+background, for example 31 for the background list of row 3.
            SCOPED_TRACE(row * 10 + background);
            TfmFarb dlg(copy, nullptr);
            const auto i = static_cast<std::size_t>(row - 1);
            QComboBox* combo = background ? dlg.cbHgRow[i] : dlg.cbFgRow[i];
            // Row 1 selects entry 11, which is palette index 12; across rows 1 to 6 this gives
            // indexes 12 to 17.
            const int entry = 10 + row;  // palette index entry + 1
            combo->setCurrentIndex(entry);
            // Read without pressing OK: the byte changes as soon as the list's selection changes.
            const core::T_FarbIndex now = dlg.FarbEdit().fi[i];
            EXPECT_EQ(background ? now.hg : now.fg, entry + 1);
            // The other byte of the same row keeps the value from the copy.
            EXPECT_EQ(background ? now.fg : now.hg, background ? copy.fi[i].fg : copy.fi[i].hg);
            const QColor want = Expected(&dlg, FarbTab[static_cast<std::size_t>(entry + 1)]);
            EXPECT_EQ(background ? dlg.SampleLook(row).fill : dlg.SampleLook(row).text, want);
            const QImage img = dlg.lbSamples[i]->grab().toImage();
            if (background) {
                EXPECT_EQ(Rgb(img.pixelColor(img.width() - 2, img.height() - 2)), Rgb(want));
            } else {
                EXPECT_TRUE(Has(img, want));
            }
            // The other rows keep their bytes.
            for (std::size_t j = 0; j < 6; ++j) {
                if (j != i) {
                    // The whole pair of every other row is compared through wd().
                    EXPECT_EQ(dlg.FarbEdit().fi[j].wd(), copy.fi[j].wd());
                }
            }
        }
    }
}

TEST_F(ColoursDialogTest, OkTakesSizeGapColoursAndFocusIndexCancelChangesNothing) {
    core::T_TelFarb copy = core::Setup.telFarb;
    TfmFarb dlg(copy, nullptr);
    dlg.cbSize->setCurrentIndex(dlg.cbSize->findText("12"));
    dlg.sfLeerZl->setText("120");
    // Entry 4 in a list that starts at palette index 1 is stored as byte 5; index -1 on row 6's
    // background list is stored as 0.
    dlg.cbFgRow[4]->setCurrentIndex(4);
    dlg.cbHgRow[5]->setCurrentIndex(-1);
    dlg.SetHinweis(dlg.sfLeerZl);
    // After SetHinweis on the gap field the form tag is that field's, above 1, and OK must store
    // it in ilo.
    const int focus = platform::FormTag(&dlg);
    ASSERT_GT(focus, 1);
    // Size and gap are taken on OK only.
    EXPECT_EQ(dlg.FarbEdit().fontSize, 9);
    EXPECT_EQ(dlg.FarbEdit().gapPercent, 50);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), 1);
    const core::T_TelFarb& r = dlg.FarbEdit();
    EXPECT_EQ(r.fontSize, 12);
    EXPECT_EQ(r.gapPercent, 120);
    EXPECT_EQ(r.ilo, focus);
    EXPECT_EQ(r.fi[4].fg, 5);
    EXPECT_EQ(r.fi[5].hg, 0);
    // Fields the dialog has no control for, blankLines and res, stay as in the copy.
    EXPECT_EQ(r.blankLines, copy.blankLines);
    EXPECT_EQ(std::memcmp(r.res, copy.res, sizeof r.res), 0);

    // The exec function: the copy changes on OK only.
    struct Case {
        const char* how;
        std::function<void(TfmFarb&)> act;
        int result;
    };
    // Every case first selects size entry 8, which is 16; only OK (result 1) keeps it, while
    // Cancel, Esc and the close box all return 2.
    const Case cases[] = {
        {"OK", [](TfmFarb& d) { d.cbSize->setCurrentIndex(8); d.btnOK->click(); }, 1},
        {"Cancel", [](TfmFarb& d) { d.cbSize->setCurrentIndex(8); d.btnAbbr->click(); }, 2},
        {"Esc", [](TfmFarb& d) { d.cbSize->setCurrentIndex(8); QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                 QApplication::sendEvent(&d, &esc); }, 2},
        {"close box", [](TfmFarb& d) { d.cbSize->setCurrentIndex(8); d.close(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        core::T_TelFarb edited = copy;
        EXPECT_EQ(RunModal<TfmFarb>([&] { return FarbExec(edited, nullptr); }, c.act), c.result);
        EXPECT_EQ(edited.fontSize, c.result == 1 ? 16 : 9);
        if (c.result != 1) {
            // On every way out but OK the caller's struct must match the copy byte for byte.
            EXPECT_EQ(std::memcmp(&edited, &copy, sizeof copy), 0);
        }
    }
}

TEST_F(ColoursDialogTest, GapOutsideItsRangeIsRefusedOnOk) {
    struct Case {
        std::int32_t stored;
        const char* typed;  // nullptr: left as shown
        bool accepted;
        std::int32_t gap;
    };
    // The accepted range is 0 to 200: 201 and an empty field are refused, and so are stored values
    // outside the range left as shown, while typing 7 over 100000 is accepted.
    const Case cases[] = {
        {50, "0", true, 0},        {50, "200", true, 200}, {50, "201", false, 50},
        {50, "", false, 50},       {-5, nullptr, false, -5}, {100000, nullptr, false, 100000},
        {100000, "7", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + (c.typed ? c.typed : "-"));
        core::T_TelFarb copy = core::Setup.telFarb;
        copy.gapPercent = c.stored;
        TfmFarb dlg(copy, nullptr);
        if (c.typed) dlg.sfLeerZl->setText(c.typed);
        dlg.btnOKClick();
        // A refused OK leaves the result at 0, marks the gap field and keeps the stored gap.
        EXPECT_EQ(dlg.result(), c.accepted ? 1 : 0);
        EXPECT_EQ(dlg.ctrlFarb->Marked(dlg.sfLeerZl), !c.accepted);
        EXPECT_EQ(dlg.FarbEdit().gapPercent, c.gap);
    }
    // Only digits can be typed.
    core::T_TelFarb copy = core::Setup.telFarb;
    TfmFarb dlg(copy, nullptr);
    dlg.sfLeerZl->clear();
    dlg.sfLeerZl->setFocus();
    for (const char* k : {"1", "-", "$", "A", "2"}) {
        // Key code 0 with only a text, so the field's own input check decides what is kept; of
        // "1", "-", "$", "A", "2" only the digits remain.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, k);
        QApplication::sendEvent(dlg.sfLeerZl, &key);
    }
    EXPECT_EQ(dlg.sfLeerZl->text(), "12");
}

TEST_F(ColoursDialogTest, FontSizeAndStoredIndexesAreCheckedBeforeUse) {
    const std::string sizes = core::TxtHolen(1402);
    struct SizeCase {
        int size;
        int entry;
    };
    // With the list from text 1402, 8 to 16 map to entries 0 to 8, and sizes not in the list (7,
    // 100, -3) fall back to entry 0.
    for (const SizeCase c : {SizeCase{8, 0}, {9, 1}, {12, 4}, {16, 8}, {7, 0}, {100, 0}, {-3, 0}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FontSizeEntry(sizes, c.size, 9), c.entry);
    }
    // A list text whose positions point past its entries selects the first.
    EXPECT_EQ(FontSizeEntry("8 9 10 11 12 13 14 15 16", 16, 9), 3);
    EXPECT_EQ(FontSizeEntry("8                  16", 16, 2), 0);
    // The same list and size give entry 1 with 9 as the third argument but entry 0 with 0.
    EXPECT_EQ(FontSizeEntry(sizes, 9, 0), 0);

    // Colour bytes 0 and beyond the palette select no entry, are stored as 0 on OK and their
    // samples are drawn in the window colours instead of reading past the palette.
    core::T_TelFarb copy = core::Setup.telFarb;
    copy.fi[0] = {0, 0};
    copy.fi[1] = {20, 255};
    // Row 1 has both bytes 0, row 2 both beyond the palette (20 and 255), row 3 both valid (19 and
    // 1).
    copy.fi[2] = {19, 1};
    copy.ilo = 100000;  // not a component: no focus is set
    TfmFarb dlg(copy, nullptr);
    EXPECT_EQ(dlg.cbFgRow[0]->currentIndex(), -1);
    EXPECT_EQ(dlg.cbHgRow[0]->currentIndex(), -1);
    EXPECT_EQ(dlg.cbFgRow[1]->currentIndex(), -1);
    EXPECT_EQ(dlg.cbHgRow[1]->currentIndex(), -1);
    // Valid bytes 19 and 1 select entries 18 and 0, one below the palette index.
    EXPECT_EQ(dlg.cbFgRow[2]->currentIndex(), 18);
    EXPECT_EQ(dlg.cbHgRow[2]->currentIndex(), 0);
    // Row 1's bytes of 0 paint both fill and text in FarbTab[0], while row 2's out-of-range bytes
    // paint FarbTab[15] and FarbTab[16].
    EXPECT_EQ(dlg.SampleLook(1).fill, Expected(&dlg, FarbTab[0]));
    EXPECT_EQ(dlg.SampleLook(1).text, Expected(&dlg, FarbTab[0]));
    EXPECT_EQ(dlg.SampleLook(2).fill, Expected(&dlg, FarbTab[15]));
    EXPECT_EQ(dlg.SampleLook(2).text, Expected(&dlg, FarbTab[16]));
    EXPECT_EQ(dlg.focusWidget(), nullptr);
    dlg.btnOKClick();
    ASSERT_EQ(dlg.result(), 1);
    // The invalid pairs come back as 0 after OK, and the untouched size stays 9.
    EXPECT_EQ(dlg.FarbEdit().fi[0].wd(), 0);
    EXPECT_EQ(dlg.FarbEdit().fi[1].wd(), 0);
    EXPECT_EQ(dlg.FarbEdit().fi[2].fg, 19);
    EXPECT_EQ(dlg.FarbEdit().fi[2].hg, 1);
    EXPECT_EQ(dlg.FarbEdit().fontSize, 9);
}

TEST_F(ColoursDialogTest, FocusIndexAndHints) {
    core::T_TelFarb copy = core::Setup.telFarb;
    {
        TfmFarb dlg(copy, nullptr);
        // With the stored focus index 1 the size list gets the focus.
        EXPECT_EQ(dlg.focusWidget(), dlg.cbSize);  // the default focus index 1
        dlg.SetHinweis(dlg.sfLeerZl);
        // The gap field's hint is text 1407, the same number as its control tag; the colour lists
        // show text 502.
        EXPECT_EQ(dlg.stbarAlg->currentMessage(), Txt(1407));
        dlg.SetHinweis(dlg.cbHgRow[3]);
        EXPECT_EQ(dlg.stbarAlg->currentMessage(), Txt(502));
        copy.ilo = platform::FormTag(&dlg);
        // The help button changes neither the status text nor the form tag.
        dlg.SetHinweis(dlg.btnHelp);  // buttons are not remembered
        EXPECT_EQ(dlg.stbarAlg->currentMessage(), Txt(502));
        EXPECT_EQ(platform::FormTag(&dlg), copy.ilo);
    }
    TfmFarb again(copy, nullptr);
    // A dialog opened with the recorded ilo gives the focus back to row 4's background list.
    EXPECT_EQ(again.focusWidget(), again.cbHgRow[3]);
}

TEST_F(ColoursDialogTest, ColourEntriesArePaintedInTheirColourWithReadableWriting) {
    core::T_TelFarb copy = core::Setup.telFarb;
    TfmFarb dlg(copy, nullptr);
    ColourCombo* combo = dlg.cbFgRow[0];
    for (int entry = 0; entry < TfmFarb::kColourEntries; ++entry) {
        SCOPED_TRACE(entry);
        // Entries of these lists are one below their palette index, so entry 0 is palette index 1.
        const int index = entry + 1;
        // Palette indexes 1, 16, 18 and 19 are written in white, the others in black.
        const bool white = index == 1 || index == 16 || index == 18 || index == 19;
        const QImage img = PaintEntry(combo->itemDelegate(), combo->model()->index(entry, 0));
        EXPECT_EQ(Fill(img), Rgb(Expected(&dlg, FarbTab[static_cast<std::size_t>(index)])));
        EXPECT_TRUE(Has(img, white ? QColor(Qt::white) : QColor(Qt::black)));
    }
}

// ---------------------------------------------------------------- colours by type and cause

TEST_F(ColoursDialogTest, CodeListTextsByTypeAndByCause) {
    struct Case {
        int k;
        bool types;
        std::string text;
    };
    const std::string cause3 = core::UrsText(3, 3);
    const std::string test = core::TxtHolen(199);
    const std::string neg = core::TxtHolen(267);
    ASSERT_FALSE(cause3.empty());
    ASSERT_FALSE(test.empty());
    ASSERT_FALSE(neg.empty());
    // The code is right aligned in four places and followed by four spaces; a cause adds 64 for
    // the negative text and 128 for the test text, so 195 = 128+64+3 gives both before cause 3's
    // name, and 192 leaves cause 0, which has no name.
    const Case cases[] = {
        {1, true, "   1    " + core::TypText(1, 3)},
        {104, true, " 104    " + core::TypText(104, 3)},
        {14, true, "  14    "},   // not supported
        {128, true, " 128    "},  // a raw telegram kind has no type name here
        {255, true, " 255    "},
        {3, false, "   3    " + cause3},
        {0, false, "   0    "},
        {67, false, "  67    " + neg + cause3},
        {131, false, " 131    " + test + cause3},
        {195, false, " 195    " + test + neg + cause3},
        {192, false, " 192    " + test + neg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(FrbSelItemText(c.k, c.types), c.text);
    }
}

TEST_F(ColoursDialogTest, ColourTableDialogOpensOnTheStoredCodeAndChecksIt) {
    struct Case {
        bool types;
        std::int32_t itu;
        core::T_FarbIndex pair;
        int row, fg, hg;
    };
    // Codes beyond 255 or below 0 open on row 0; pair bytes 0 and 19 are valid here, while 25 and
    // 255 select no entry.
    const Case cases[] = {
        {true, 104, {2, 8}, 104, 2, 8},
        {false, 195, {0, 19}, 195, 0, 19},
        {false, 7, {25, 255}, 7, -1, -1},
        {true, 999, {5, 6}, 0, 5, 6},
        {true, -1, {5, 6}, 0, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itu);
        core::T_TypUrsFarben copy = core::Setup.pft;
        copy.frb[c.row] = c.pair;
        copy.itu = c.itu;
        TfmFrbSel dlg(copy, c.types, nullptr);
        EXPECT_EQ(dlg.windowTitle(), Txt(c.types ? 1458 : 1457));
        EXPECT_EQ(dlg.lblTyp->text(), Txt(c.types ? 1460 : 1459));
        // One row for each code 0 to 255.
        EXPECT_EQ(dlg.lbTyp->count(), 256);
        EXPECT_EQ(dlg.lbTyp->item(c.row)->text().toStdString(), FrbSelItemText(c.row, c.types));
        EXPECT_EQ(dlg.lbTyp->currentRow(), c.row);
        // The stored code is replaced by the row actually selected, so 999 and -1 read back as 0.
        EXPECT_EQ(dlg.FrbSelEdit().itu, c.row);
        EXPECT_EQ(dlg.cbFg->currentIndex(), c.fg);
        EXPECT_EQ(dlg.cbHg->currentIndex(), c.hg);
        EXPECT_EQ(dlg.lbTyp->hasFocus() || dlg.focusWidget() == dlg.lbTyp, true);
        EXPECT_EQ(dlg.stbarAlg->currentMessage(), Txt(502));
        // Opening changes no pair.
        EXPECT_EQ(std::memcmp(dlg.FrbSelEdit().frb, copy.frb, sizeof copy.frb), 0);
    }
}

TEST_F(ColoursDialogTest, ColourListsWriteThePairOfTheSelectedCode) {
    core::T_TypUrsFarben copy = core::Setup.pfu;
    copy.frb[10] = {3, 8};
    copy.frb[11] = {30, 8};
    TfmFrbSel dlg(copy, false, nullptr);
    EXPECT_EQ(dlg.cbFg->count(), 20);
    // This list has 20 entries from palette index 0, each numbered right aligned in three places
    // before its text.
    EXPECT_EQ(dlg.cbFg->itemText(0), "  0" + Txt(1415));
    EXPECT_EQ(dlg.cbFg->itemText(19), " 19" + Txt(1434));

    struct Step {
        int row;          // code selected first
        int fgEntry;      // -2: leave
        int hgEntry;
        core::T_FarbIndex want;
    };
    // Row 11's text byte 30 selects no entry, so setting only the background writes 255 for the
    // text; choosing entry -1 on row 12 writes 255 and 0.
    const Step steps[] = {
        {10, 5, -2, {5, 8}},
        {10, -2, 0, {5, 0}},
        {11, -2, 4, {255, 4}},  // the text colour list had no choice
        {12, -1, -2, {255, 0}},  // no text colour chosen
        {12, 19, 1, {19, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        dlg.lbTyp->setCurrentRow(s.row);
        EXPECT_EQ(dlg.FrbSelEdit().itu, s.row);
        if (s.fgEntry != -2) dlg.cbFg->setCurrentIndex(s.fgEntry);
        if (s.hgEntry != -2) dlg.cbHg->setCurrentIndex(s.hgEntry);
        EXPECT_EQ(dlg.FrbSelEdit().frb[s.row].wd(), s.want.wd());
    }
    // Selecting a code shows its pair without writing anything.
    const core::T_TypUrsFarben before = dlg.FrbSelEdit();
    dlg.lbTyp->setCurrentRow(10);
    // Row 10 still shows the pair 5 and 0 written by the first two steps.
    EXPECT_EQ(dlg.cbFg->currentIndex(), 5);
    EXPECT_EQ(dlg.cbHg->currentIndex(), 0);
    EXPECT_EQ(std::memcmp(dlg.FrbSelEdit().frb, before.frb, sizeof before.frb), 0);
    // The length field stays 536 and res stays as in the copy through all the steps.
    EXPECT_EQ(dlg.FrbSelEdit().lg, 536);
    EXPECT_EQ(std::memcmp(dlg.FrbSelEdit().res, copy.res, sizeof copy.res), 0);
}

TEST_F(ColoursDialogTest, CodeListPaintsEachPairWithDefaultsForMissingColours) {
    struct Case {
        core::T_FarbIndex pair;
        int fg, hg;  // palette indexes painted
    };
    // A text byte of 0 or beyond 19 is painted as 1 and such a background byte as 15; a background
    // of 0 is painted as 15 too, as {19,0} and {0,0} show.
    const Case cases[] = {
        {{0, 0}, 1, 15},     {{2, 8}, 2, 8},        {{255, 255}, 1, 15}, {{20, 254}, 1, 15},
        {{19, 0}, 19, 15},   {{0, 12}, 1, 12},      {{8, 1}, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair.wd());
        // The indexes are checked on their own first, then as the colours of row 40 in the dialog
        // and in the painted entry.
        const FrbSelIndexes i = FrbSelDrawIndexes(c.pair);
        EXPECT_EQ(i.fg, c.fg);
        EXPECT_EQ(i.hg, c.hg);
        core::T_TypUrsFarben copy = core::Setup.pft;
        copy.frb[40] = c.pair;
        TfmFrbSel dlg(copy, true, nullptr);
        const QColor fill = Expected(&dlg, FarbTab[static_cast<std::size_t>(c.hg)]);
        const QColor text = Expected(&dlg, FarbTab[static_cast<std::size_t>(c.fg)]);
        EXPECT_EQ(dlg.ItemLook(40).fill, fill);
        EXPECT_EQ(dlg.ItemLook(40).text, text);
        const QImage img = PaintEntry(dlg.lbTyp->itemDelegate(), dlg.lbTyp->model()->index(40, 0));
        EXPECT_EQ(Fill(img), Rgb(fill));
        EXPECT_TRUE(Has(img, text));
    }
    // The colour lists: entry i in palette colour i, white writing on the dark ones.
    TfmFrbSel dlg(core::Setup.pft, true, nullptr);
    for (int entry = 0; entry < TfmFrbSel::kColourEntries; ++entry) {
        SCOPED_TRACE(entry);
        // Here the list entry is the palette index itself, so the white entries are 1, 16, 18 and
        // 19 without the offset of the telegram lists.
        const bool white = entry == 1 || entry == 16 || entry == 18 || entry == 19;
        const QImage img = PaintEntry(dlg.cbHg->itemDelegate(), dlg.cbHg->model()->index(entry, 0));
        EXPECT_EQ(Fill(img), Rgb(Expected(&dlg, FarbTab[static_cast<std::size_t>(entry)])));
        EXPECT_TRUE(Has(img, white ? QColor(Qt::white) : QColor(Qt::black)));
    }
}

TEST_F(ColoursDialogTest, ColourTableExecTakesTheCopyOnOkOnly) {
    core::T_TypUrsFarben table = core::Setup.pft;
    table.itu = 5;
    struct Case {
        const char* how;
        std::function<void(TfmFrbSel&)> act;
        int result;
    };
    // Every case selects code 9 first; the cancelling cases also change the text colour.
    const auto change = [](TfmFrbSel& d) { d.lbTyp->setCurrentRow(9); };
    const Case cases[] = {
        {"OK after selecting another code", [&](TfmFrbSel& d) { change(d); d.SetHinweis(d.cbHg); d.btnOK->click(); }, 1},
        {"Cancel", [&](TfmFrbSel& d) { change(d); d.cbFg->setCurrentIndex(3); d.btnAbbr->click(); }, 2},
        {"Esc", [&](TfmFrbSel& d) { change(d); d.cbFg->setCurrentIndex(3);
                                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                    QApplication::sendEvent(&d, &esc); }, 2},
        {"close box", [&](TfmFrbSel& d) { change(d); d.cbFg->setCurrentIndex(3); d.close(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        core::T_TypUrsFarben copy = table;
        EXPECT_EQ(RunModal<TfmFrbSel>([&] { return FrbSelExec(copy, 1, nullptr); }, c.act), c.result);
        if (c.result == 1) {
            // On OK the caller's copy gets the selected code 9 and the focus tag from the
            // background list.
            EXPECT_EQ(copy.itu, 9);
            EXPECT_GT(copy.ilo, 0);
            EXPECT_NE(std::memcmp(&copy, &table, sizeof table), 0);
        } else {
            // On Cancel, Esc or the close box neither the new code nor the colour change reaches
            // the caller's copy.
            EXPECT_EQ(std::memcmp(&copy, &table, sizeof table), 0);
        }
    }
}

}  // namespace
}  // namespace z102::ui

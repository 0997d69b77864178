// The colours by type identification or by cause of transmission, one pair per code.
#include "ui/dialogs/TypeCauseColours.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

// The caption and the list label take their text by offset: kind is 0 for causes and 1 for types,
// so causes use 1457 and types 1458.
constexpr int kTxtCaption = 1457;   // + kind: causes, types
constexpr int kTxtListLabel = 1459;  // + kind
constexpr int kTxtText = 1461;
constexpr int kTxtBackground = 1462;
constexpr int kTxtColourNames = 1415;  // + palette index 0..19
constexpr int kTxtTestBit = 199;
constexpr int kTxtNegBit = 267;
constexpr int kHelpTypes = 5800;
constexpr int kHelpCauses = 5850;
using platform::kBelowMainWindowTop;
constexpr int kNameLong = 3;
constexpr int kGeneralCauses = 0;  // type index of the general table of allowed causes
constexpr int kDefaultText = 1;
constexpr int kDefaultBackground = 15;
constexpr int kLastColour = 19;
// A pair side gets this byte when its colour box has no entry selected. FrbSelDrawIndexes draws it
// in the default colour, and lbTypClick shows it as no selection because it is not below
// kColourEntries.
constexpr std::uint8_t kNoChoice = 255;


}  // namespace

std::string FrbSelItemText(int k, bool types) {
    std::string name;
    if (types) {
        if (core::TypBekannt(k)) name = core::TypText(k, kNameLong);
    } else {
        // Only the masked cause is looked up for a name; the code shown in the list is still the
        // whole k with its bits.
        const int c = k & core::kCauseMask;
        if (core::UrsErlaubt(kGeneralCauses, c)) name = core::UrsText(c, kNameLong);
        // The bits read as the cause line of the telegram output reads them: test, then negative.
        if ((k & core::kCauseNeg) != 0) name = core::TxtHolen(kTxtNegBit) + name;
        // Each text goes in front of what is already there, so the result reads test text, then
        // negative text, then the name. The name stays empty for an unknown type or a disallowed
        // cause, but the bit texts are still added.
        if ((k & core::kCauseT) != 0) name = core::TxtHolen(kTxtTestBit) + name;
    }
    // Code 7, for example, gives "   7", then four blanks and the name.
    return core::IntStrBr(k, 4) + "    " + name;
}

FrbSelIndexes FrbSelDrawIndexes(core::T_FarbIndex pair) {
    // Each side falls back on its own. For example, the pair {fg 0, hg 3} draws as text 1 on
    // background 3.
    const auto own = [](int i) { return i >= 1 && i <= kLastColour; };
    return {own(pair.fg) ? pair.fg : kDefaultText, own(pair.hg) ? pair.hg : kDefaultBackground};
}

TfmFrbSel::TfmFrbSel(const core::T_TypUrsFarben& copy, bool types, QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), FrbSelEdit_(copy), FrbSelArt_(types), mapping_(QSize(1, 1), palette()) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, FrbSelArt_ ? kHelpTypes : kHelpCauses, mainWindow);
    const int kind = types ? 1 : 0;
    SetCtrlText(kTxtCaption + kind, this);

    lblTyp = new QLabel(this);
    lbTyp = new QListWidget(this);
    lblTyp->setBuddy(lbTyp);
    SetCtrlText(kTxtListLabel + kind, lblTyp);
    SetCtrlTag(lbTyp, kTagHintChoose);
    // The delegate asks ItemLook for each row it paints, so every code shows its current pair.
    lbTyp->setItemDelegate(new LookDelegate(this, [this](int row) { return ItemLook(row); }));
    lbTyp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lbTyp->setSelectionMode(QAbstractItemView::SingleSelection);
    lbTyp->setMinimumSize(480, 320);

    lblFg = new QLabel(this);
    // Each colour entry is drawn on its own colour, with white or black writing as WhiteWriting
    // chooses for that entry.
    cbFg = new ColourCombo(this, [this](int entry) { return ColourCombo::Look{PaletteColour(mapping_, entry, kDefaultBackground), WhiteWriting(entry) ? QColor(Qt::white) : QColor(Qt::black)}; });
    lblFg->setBuddy(cbFg);
    SetCtrlText(kTxtText, lblFg);
    SetCtrlTag(cbFg, kTagHintChoose);
    lblHg = new QLabel(this);
    cbHg = new ColourCombo(this, [this](int entry) { return ColourCombo::Look{PaletteColour(mapping_, entry, kDefaultBackground), WhiteWriting(entry) ? QColor(Qt::white) : QColor(Qt::black)}; });
    lblHg->setBuddy(cbHg);
    SetCtrlText(kTxtBackground, lblHg);
    SetCtrlTag(cbHg, kTagHintChoose);

    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;

    stbarAlg = new HintStatusBar(this);
    stbarAlg->setSizeGripEnabled(false);

    auto* colours = new QGridLayout;
    colours->addWidget(lblFg, 0, 0);
    colours->addWidget(cbFg, 0, 1);
    colours->addWidget(lblHg, 1, 0);
    colours->addWidget(cbHg, 1, 1);
    colours->setRowStretch(2, 1);
    auto* body = new QHBoxLayout;
    auto* list = new QVBoxLayout;
    list->addWidget(lblTyp);
    list->addWidget(lbTyp);
    body->addLayout(list);
    body->addLayout(colours);
    QHBoxLayout* buttons = foot.row;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    layout->addWidget(stbarAlg);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FillFrbSelList();
    WidenToWidestEntry(lbTyp);
    FillFrbCombo(cbFg);
    FillFrbCombo(cbHg);

    connect(lbTyp, &QListWidget::currentRowChanged, this, [this](int) { lbTypClick(); });
    connect(cbFg, &QComboBox::currentIndexChanged, this, [this](int) { cbOnChange(); });
    connect(cbHg, &QComboBox::currentIndexChanged, this, [this](int) { cbOnChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { SetHinweis(now); });
    InstallKeyEnterNext(this);

    // The first row was set under a signal blocker before the connections existed. This call fills
    // the two colour boxes with that code's pair.
    lbTyp->setFocus(Qt::OtherFocusReason);
    lbTypClick();
    // This shows the hint at once, before any focus change reaches SetHinweis.
    SetHinweis(btnOK);
    if (mainWindow_) {
        adjustSize();
        move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    }
}

void TfmFrbSel::FillFrbCombo(QComboBox* combo) {
    // Refilling the box changes its current index. Without the blocker that would run cbOnChange
    // and overwrite the chosen code's pair.
    const QSignalBlocker block(combo);
    combo->clear();
    // The entry index equals the palette index 0..19; each entry is its number in 3 columns
    // followed by its colour name.
    for (int i = 0; i < kColourEntries; ++i)
        combo->addItem(QString::fromStdString(core::IntStrBr(i, 3)) + Txt(kTxtColourNames + i));
    combo->setCurrentIndex(-1);
}

void TfmFrbSel::FillFrbSelList() {
    const QSignalBlocker block(lbTyp);
    lbTyp->clear();
    for (int k = 0; k < kCodes; ++k) lbTyp->addItem(QString::fromStdString(FrbSelItemText(k, FrbSelArt_)));
    // A selected code from a foreign file that is not a code selects the first entry.
    const int itu = FrbSelEdit_.itu >= 0 && FrbSelEdit_.itu < kCodes ? FrbSelEdit_.itu : 0;
    lbTyp->setCurrentRow(itu);
}

ColourCombo::Look TfmFrbSel::ItemLook(int k) const {
    // A row out of range is drawn as code 0.
    if (k < 0 || k >= kCodes) k = 0;
    const FrbSelIndexes i = FrbSelDrawIndexes(FrbSelEdit_.frb[k]);
    return {PaletteColour(mapping_, i.hg, kDefaultBackground), PaletteColour(mapping_, i.fg, kDefaultText)};
}

void TfmFrbSel::lbTypClick() {
    const int row = lbTyp->currentRow();
    // The row is -1 while the list is empty or has no current row; nothing changes then.
    if (row < 0 || row >= kCodes) return;
    FrbSelEdit_.itu = row;
    const core::T_FarbIndex pair = FrbSelEdit_.frb[row];
    // Without these blockers, setting the boxes would run cbOnChange and write both back at once.
    // A byte such as 30 would then turn into 255 just by selecting the code.
    const QSignalBlocker blockFg(cbFg);
    const QSignalBlocker blockHg(cbHg);
    cbFg->setCurrentIndex(pair.fg < kColourEntries ? pair.fg : -1);
    cbHg->setCurrentIndex(pair.hg < kColourEntries ? pair.hg : -1);
}

void TfmFrbSel::cbOnChange() {
    const int itu = FrbSelEdit_.itu;
    if (itu < 0 || itu >= kCodes) return;
    // An empty box (-1) becomes 255; the entries 0..19 are stored as they are.
    const auto byte = [](int entry) { return entry < 0 ? kNoChoice : static_cast<std::uint8_t>(entry); };
    // Both sides are rewritten on any change, so choosing only a text colour also stores the
    // background box's present state.
    FrbSelEdit_.frb[itu].fg = byte(cbFg->currentIndex());
    FrbSelEdit_.frb[itu].hg = byte(cbHg->currentIndex());
    // The repaint makes the delegate redraw the row in its new pair.
    lbTyp->viewport()->update();
}

TfmFrbSel::~TfmFrbSel() {
    // Focus moves while the children go: no hint may reach the half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
}

void TfmFrbSel::btnOKClick() { done(1); }

void TfmFrbSel::btnAbbrClick() { done(2); }

void TfmFrbSel::reject() { done(2); }

void TfmFrbSel::btnHelpClick() { ShowWindowHelp(this); }

void TfmFrbSel::done(int r) {
    // The pairs and the selected code are already in the table. Cancel drops them only because
    // FrbSelExec copies the table back on result 1 alone.
    if (r == 1) FrbSelEdit_.ilo = platform::FormTag(this);
    QDialog::done(r);
}

void TfmFrbSel::SetHinweis(QWidget* now) {
    // The focus connection is application-wide, so focus in any other window is ignored here.
    if (!now || now->window() != this) return;
    // The control is remembered for the form; every control here shows the same choose hint.
    platform::FokusMerken(this, now);
    SetStatusTextNr(stbarAlg, kTagHintChoose);
}

int FrbSelExec(core::T_TypUrsFarben& copy, int kind, QWidget* mainWindow) {
    // Any kind other than 0 edits the table by type identification.
    TfmFrbSel dialog(copy, kind != 0, mainWindow);
    const int result = dialog.exec();
    // Only OK replaces the caller's copy; Cancel and Esc leave it as it was.
    if (result == 1) copy = dialog.FrbSelEdit();
    return result;
}

}  // namespace z102::ui

// The telegram colours dialog, and the owner-drawn colour list it shares.
#include "ui/dialogs/ColoursDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "platform/qt/FormHelpers.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/EntryForm.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/WholeTexts.h"

namespace z102::ui {
namespace {

// Program text numbers of the captions; row names and colour names are read at these bases plus an
// offset, so rows 1..6 use 1408..1413 and colour entry i uses 1416 + i.
constexpr int kTxtCaption = 1400;
constexpr int kTxtSize = 1401;
constexpr int kTxtSizes = 1402;
constexpr int kTxtSample = 1403;
constexpr int kTxtText = 1404;
constexpr int kTxtBackground = 1405;
constexpr int kTxtGap = 1406;
constexpr int kTxtRowNames = 1407;     // + row 1..6
constexpr int kTxtColourNames = 1416;  // + entry 0..18
constexpr int kHelpContext = 5550;
using platform::kBelowMainWindowTop;
// Each size entry is taken to occupy six characters of the size list text; FontSizeEntry divides a
// text position by this to get the entry.
constexpr int kPositionsPerSize = 6;
constexpr int kGapMin = 0;
constexpr int kGapMax = 200;
// Foreground combos are tagged with their row k, background combos with 256 + k; masking the tag
// with kRowMask gives the row back in both cases.
constexpr int kBackgroundTagBase = 256;
constexpr int kRowMask = 255;
constexpr int kFallbackText = 16;        // window text
constexpr int kFallbackBackground = 15;  // window background
constexpr int kVisibleColours = 20;
constexpr int kSampleMinWidth = 180;
constexpr int kSampleMinHeight = 20;
constexpr int kSampleTextLeft = 2;

// The height a sample needs to show its text centred and whole: the line's height, and the
// letters' own extent where it reaches beyond the line above or below, on both sides.
int SampleHeightFor(const QFontMetrics& fm, const QString& text) {
    // Ink above the ascent or below the descent is added twice, on both sides, so text centred
    // vertically stays whole; e.g. height 16, ascent 13 and ink top -15 give above 2, so 16 + 4 +
    // 2 = 22.
    const QRect ink = fm.tightBoundingRect(text);
    const int above = std::max(-ink.top() - fm.ascent(), 0);
    const int below = std::max(ink.bottom() + 1 - fm.descent(), 0);
    return fm.height() + 2 * std::max(above, below) + 2;
}


}  // namespace

// Each list entry is filled with its own colour pair; selection shows only as a dotted frame in
// the text colour, so the entry's colour stays visible while highlighted.
void LookDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ColourCombo::Look look = look_(index.row());
    p->save();
    p->fillRect(option.rect, look.fill);
    p->setFont(option.font);
    p->setPen(look.text);
    p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    if (option.state & QStyle::State_Selected) {
        p->setPen(QPen(look.text, 1, Qt::DotLine));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

// ---------------------------------------------------------------- shared pieces

bool WhiteWriting(int paletteIndex) { return paletteIndex == 1 || paletteIndex == 16 || paletteIndex == 18 || paletteIndex == 19; }

// FarbTabAt is given fallbackIndex for an index it does not take; the result is turned into a
// QColor through the canvas's mapping.
QColor PaletteColour(const platform::QtCanvas& mapping, int index, int fallbackIndex) {
    return mapping.ToColor(core::FarbTabAt(index, fallbackIndex));
}

// Finds the first place the size's digits occur in the list text and turns that position into an
// entry number, e.g. position 11 gives (11 + 1) / 6 = 2; a size not found, or an entry at or
// beyond count, gives entry 0.
int FontSizeEntry(const std::string& sizeListText, int size, int count) {
    const std::size_t pos = sizeListText.find(std::to_string(size));
    if (pos == std::string::npos) return 0;
    const std::size_t entry = (pos + 1) / kPositionsPerSize;
    return entry < static_cast<std::size_t>(std::max(count, 0)) ? static_cast<int>(entry) : 0;
}

// The delegate gets the same look function, so the open list and the closed box draw an entry
// alike.
ColourCombo::ColourCombo(QWidget* parent, LookOf look) : QComboBox(parent), look_(std::move(look)) {
    setItemDelegate(new LookDelegate(this, look_));
    setMaxVisibleItems(kVisibleColours);
}

void ColourCombo::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws frame and arrow without text; the edit field is then painted over with the
    // current entry's colours. With no entry selected (-1) only the empty frame is left.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const int i = currentIndex();
    if (i < 0) return;
    const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const Look look = look_(i);
    p.fillRect(r, look.fill);
    p.setPen(look.text);
    p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, itemText(i));
}

ColourSample::ColourSample(QWidget* parent, std::function<ColourCombo::Look()> look, QString text)
    : QWidget(parent), look_(std::move(look)), text_(std::move(text)) {
    // A sample is display only: it takes no focus and is disabled, so clicks and the tab order
    // pass it by.
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    // High enough for its letters with their accents above and their descenders below.
    setMinimumSize(kSampleMinWidth, std::max(kSampleMinHeight, SampleHeightFor(fontMetrics(), text_)));
}

void ColourSample::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const ColourCombo::Look look = look_();
    p.fillRect(rect(), look.fill);
    p.setPen(look.text);
    // Centred in the box's height, as the colour lists beside it write their entries, so that the
    // letters stand whole with what rises above their line (the dots of "Ü").
    p.drawText(rect().adjusted(kSampleTextLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---------------------------------------------------------------- the dialog

TfmFarb::TfmFarb(const core::T_TelFarb& copy, QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), FarbEdit_(copy), mapping_(QSize(1, 1), palette()) {
    // Help comes from the Help button and the help context, not from the title bar's question
    // mark.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, kHelpContext, mainWindow);
    SetCtrlText(kTxtCaption, this);

    // Creation order is the order of the focus index: label first, then the size list (index 1,
    // the default focus index).
    lblSize = new QLabel(this);
    cbSize = new QComboBox(this);
    lblSize->setBuddy(cbSize);
    SetCtrlText(kTxtSize, lblSize);
    const std::vector<std::string> sizes = core::TxtCommaList(kTxtSizes);
    for (const std::string& s : sizes) cbSize->addItem(QString::fromStdString(s));
    // An empty size list leaves no entry selected; otherwise the stored font size picks its entry,
    // with entry 0 when it is not found.
    cbSize->setCurrentIndex(sizes.empty() ? -1
                                          : FontSizeEntry(core::TxtHolen(kTxtSizes), FarbEdit_.fontSize, static_cast<int>(sizes.size())));
    SetCtrlTag(cbSize, kTagHintChoose);

    lblBsp = new QLabel(this);
    lblFg = new QLabel(this);
    lblHG = new QLabel(this);
    SetCtrlText(kTxtSample, lblBsp);
    SetCtrlText(kTxtText, lblFg);
    SetCtrlText(kTxtBackground, lblHG);

    // Rows run from 1; each sample's lambda holds its own k, so it always asks SampleLook for its
    // own row.
    for (int k = 1; k <= kRows; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        lbSamples[i] = new ColourSample(this, [this, k] { return SampleLook(k); }, Txt(kTxtRowNames + k));
        SetCtrlTag(lbSamples[i], k);
        cbFgRow[i] = NewColourCombo();
        SetCtrlTag(cbFgRow[i], k);
        cbHgRow[i] = NewColourCombo();
        SetCtrlTag(cbHgRow[i], kBackgroundTagBase + k);
        // The combos are filled before the change handlers are connected further down, so setting
        // their stored entries cannot write back into the record.
        FillFarbCombo(cbFgRow[i], FarbEdit_.fi[i].fg);
        FillFarbCombo(cbHgRow[i], FarbEdit_.fi[i].hg);
    }

    lblLeerZl = new QLabel(this);
    sfLeerZl = new QLineEdit(this);
    lblLeerZl->setBuddy(sfLeerZl);
    SetFieldLabel(kTxtGap, sfLeerZl);
    ctrlFarb = new EntryController(this);
    // The entry controller checks the range 0..200 before OK; the validator below only keeps the
    // field to digits, and still lets it be empty.
    ctrlFarb->AddField(sfLeerZl, [](const QString& text) {
        std::int32_t v = 0;
        return core::StrZuIntBer(text.toStdString(), kGapMin, kGapMax, v);
    });
    sfLeerZl->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sfLeerZl));
    sfLeerZl->setText(QString::number(FarbEdit_.gapPercent));

    const DialogButtons foot = MakeDialogButtons(this);
    btnOK = foot.ok;
    btnAbbr = foot.cancel;
    btnHelp = foot.help;

    stbarAlg = new HintStatusBar(this);
    stbarAlg->setSizeGripEnabled(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblSize, 0, 0);
    grid->addWidget(cbSize, 0, 1);
    grid->addWidget(lblBsp, 1, 0);
    grid->addWidget(lblFg, 1, 1);
    grid->addWidget(lblHG, 1, 2);
    for (int k = 0; k < kRows; ++k) {
        const auto i = static_cast<std::size_t>(k);
        grid->addWidget(lbSamples[i], 2 + k, 0);
        grid->addWidget(cbFgRow[i], 2 + k, 1);
        grid->addWidget(cbHgRow[i], 2 + k, 2);
    }
    grid->addWidget(lblLeerZl, 2 + kRows, 0);
    grid->addWidget(sfLeerZl, 2 + kRows, 1);
    QHBoxLayout* buttons = foot.row;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(stbarAlg);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each handler is handed its combo, whose tag tells cbOnChange the row and whether it is the
    // text or the background colour.
    for (ColourCombo* c : cbFgRow) connect(c, &QComboBox::currentIndexChanged, this, [this, c](int) { cbOnChange(c); });
    for (ColourCombo* c : cbHgRow) connect(c, &QComboBox::currentIndexChanged, this, [this, c](int) { cbOnChange(c); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbr, &QPushButton::clicked, this, [this] { btnAbbrClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // Focus changes anywhere in the application arrive here; SetHinweis ignores widgets of other
    // windows, and the destructor disconnects this.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { SetHinweis(now); });
    InstallKeyEnterNext(this);

    // The control that had focus last time, kept in ilo, gets the focus again; done stores the
    // current one back into ilo.
    platform::FokusSetzen(this, FarbEdit_.ilo);
    if (mainWindow_) {
        // The size is fixed before placing, so RechterRand works with the dialog's final width.
        adjustSize();
        move(platform::RechterRand(mainWindow_, width()), mainWindow_->y() + kBelowMainWindowTop);
    }
}

ColourCombo* TfmFarb::NewColourCombo() {
    // Entry i shows palette colour i + 1.
    return new ColourCombo(this, [this](int entry) {
        // Entry 0 shows palette colour 1; four palette indexes are written in white, every other
        // in black.
        const int index = entry + 1;
        return ColourCombo::Look{PaletteColour(mapping_, index, kFallbackBackground), WhiteWriting(index) ? QColor(Qt::white) : QColor(Qt::black)};
    });
}

void TfmFarb::FillFarbCombo(QComboBox* combo, int storedIndex) {
    // Blocked signals keep clearing and refilling from calling cbOnChange and writing into the
    // record.
    const QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; i < kColourEntries; ++i) combo->addItem(QStringLiteral(" ") + Txt(kTxtColourNames + i));
    // Index 0 (and anything beyond the palette) selects no entry.
    combo->setCurrentIndex(storedIndex >= 1 && storedIndex <= kColourEntries ? storedIndex - 1 : -1);
}

// A row outside 1..6 is drawn in the window's colours.
ColourCombo::Look TfmFarb::SampleLook(int row) const {
    if (row < 1 || row > kRows) return {PaletteColour(mapping_, kFallbackBackground, kFallbackBackground),
                                        PaletteColour(mapping_, kFallbackText, kFallbackText)};
    const core::T_FarbIndex pair = FarbEdit_.fi[row - 1];
    // Indexes beyond the palette are drawn as the telegram views draw them: window colours.
    return {PaletteColour(mapping_, pair.hg, kFallbackBackground), PaletteColour(mapping_, pair.fg, kFallbackText)};
}

void TfmFarb::cbOnChange(QComboBox* combo) {
    const int tag = CtrlTag(combo);
    const int row = tag & kRowMask;
    if (row < 1 || row > kRows) return;
    // No selection (-1) is stored as 0, which FillFarbCombo shows again as no entry; e.g. entry 4
    // stores colour 5.
    const auto index = static_cast<std::uint8_t>(combo->currentIndex() + 1);
    core::T_FarbIndex& pair = FarbEdit_.fi[row - 1];
    // Tag 3 is the foreground of row 3; tag 259 masks to row 3 and, being above 256, is its
    // background.
    if (tag <= kBackgroundTagBase) {
        pair.fg = index;
    } else {
        pair.hg = index;
    }
    // The sample is repainted at once so it shows the new pair while the list is still in use.
    lbSamples[static_cast<std::size_t>(row - 1)]->repaint();
}

TfmFarb::~TfmFarb() {
    // Focus moves while the children go: no hint may reach the half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
}

void TfmFarb::btnOKClick() { done(1); }

void TfmFarb::btnAbbrClick() { done(2); }

// Esc ends with 2 like Cancel, not with QDialog's 0.
void TfmFarb::reject() { done(2); }

void TfmFarb::btnHelpClick() { ShowWindowHelp(this); }

// Only result 1 writes the fields into the working copy; any other result closes without touching
// it.
void TfmFarb::done(int r) {
    if (r == 1) {
        // A gap outside 0..200 (typed, or brought by the settings file) is refused: the field stays
        // marked and focused and the dialog stays open.
        if (!ctrlFarb->ValidateAll()) return;
        std::int32_t v = 0;
        FarbEdit_.ilo = platform::FormTag(this);
        // A size entry that is not a number keeps the size the record had.
        if (cbSize->currentIndex() >= 0 && core::StrToInt(cbSize->currentText().toStdString(), v)) FarbEdit_.fontSize = v;
        if (core::StrToInt(sfLeerZl->text().toStdString(), v)) FarbEdit_.gapPercent = v;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRows); ++i) {
            // An unselected combo writes 0, the same value it was shown from.
            FarbEdit_.fi[i].fg = static_cast<std::uint8_t>(cbFgRow[i]->currentIndex() + 1);
            FarbEdit_.fi[i].hg = static_cast<std::uint8_t>(cbHgRow[i]->currentIndex() + 1);
        }
    }
    QDialog::done(r);
}

void TfmFarb::SetHinweis(QWidget* now) {
    // Only widgets of this dialog change the remembered focus and the hint; the gap field has its
    // own hint, all other controls share the choose hint.
    if (!now || now->window() != this) return;
    platform::FokusMerken(this, now);
    SetStatusTextNr(stbarAlg, now == sfLeerZl ? CtrlTag(sfLeerZl) : kTagHintChoose);
}

// The dialog edits its own copy; the caller's record takes the edited values only when the result
// is 1.
int FarbExec(core::T_TelFarb& copy, QWidget* mainWindow) {
    TfmFarb dialog(copy, mainWindow);
    const int result = dialog.exec();
    if (result == 1) copy = dialog.FarbEdit();
    return result;
}

}  // namespace z102::ui

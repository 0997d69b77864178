#pragma once
// The telegram colours dialog: font size of the telegram views, gap between telegrams and the six
// colour pairs (receive and send of both channels, heading, error message), edited on a copy of
// the settings' T_TelFarb. Also the owner-drawn colour list that both colour dialogs use.
//
// Colour values are shown with the mapping of the telegram views (platform::QtCanvas::ToColor):
// system colours take the dialog's palette roles.

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/Records.h"
#include "platform/qt/QtCanvas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace z102::ui {

class EntryController;

// A drop-down list of colours whose entries (and the closed box) are filled with their colour.
class ColourCombo final : public QComboBox {
public:
    struct Look {
        QColor fill;  // background
        QColor text;  // writing
    };
    using LookOf = std::function<Look(int entry)>;
    ColourCombo(QWidget* parent, LookOf look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LookOf look_;
};

// Draws list entries in their own colours; a selected entry keeps them and gets a dotted frame.
class LookDelegate final : public QStyledItemDelegate {
public:
    LookDelegate(QObject* parent, ColourCombo::LookOf look) : QStyledItemDelegate(parent), look_(std::move(look)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ColourCombo::LookOf look_;
};

// The colour of a palette index, mapped as the telegram views map it; an index outside the
// palette gives the colour of fallbackIndex.
QColor PaletteColour(const platform::QtCanvas& mapping, int index, int fallbackIndex);

// A colour entry of palette index i is written in white (black, window text, active and inactive
// caption: 1, 16, 18, 19), every other in black.
bool WhiteWriting(int paletteIndex);

// Entry of the font-size list for a size: the 1-based position of the first occurrence of the
// size's decimal text in the list text, divided by 6; 0 when the size does not occur or the
// result is not an entry of a list of count entries.
int FontSizeEntry(const std::string& sizeListText, int size, int count);

// One colour sample: filled with the row's background, its name written in the row's text colour.
class ColourSample final : public QWidget {
public:
    ColourSample(QWidget* parent, std::function<ColourCombo::Look()> look, QString text);
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<ColourCombo::Look()> look_;
    QString text_;
};

class TfmFarb final : public QDialog {
public:
    static constexpr int kRows = 6;
    static constexpr int kColourEntries = 19;  // palette indexes 1..19
    // Sets the dialog up from the record (the caller's copy stays untouched until OK); mainWindow
    // places it (may be nullptr).
    TfmFarb(const core::T_TelFarb& copy, QWidget* mainWindow);
    ~TfmFarb() override;
    TfmFarb(const TfmFarb&) = delete;
    TfmFarb& operator=(const TfmFarb&) = delete;

    // The record being edited: colour changes go in at once, size, gap and focus index on OK.
    const core::T_TelFarb& FarbEdit() const { return FarbEdit_; }
    // The colours a row's sample is drawn in (row 1..6).
    ColourCombo::Look SampleLook(int row) const;

    // OK (result 1), Cancel (result 2), the help page.
    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();
    // A colour chosen: it goes into its row's pair at once and the sample follows.
    void cbOnChange(QComboBox* combo);
    // The status bar shows the hint of the control entered.
    void SetHinweis(QWidget* now);

    QLabel* lblSize = nullptr;                     // caption of the font size
    QComboBox* cbSize = nullptr;                   // font size of the telegram views
    QLabel* lblBsp = nullptr;                      // caption of the samples column
    QLabel* lblFg = nullptr;                       // caption of the text colours
    QLabel* lblHG = nullptr;                       // caption of the background colours
    std::array<ColourSample*, kRows> lbSamples{};  // lbE1, lbS1, lbE2, lbS2, lbUeb, lbErr
    std::array<ColourCombo*, kRows> cbFgRow{};     // cbFgE1 ... cbFgErr
    std::array<ColourCombo*, kRows> cbHgRow{};     // cbHgE1 ... cbHgErr
    QLabel* lblLeerZl = nullptr;                   // caption of the gap
    QLineEdit* sfLeerZl = nullptr;                 // gap between telegrams in percent of a line, 0..200
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbarAlg = nullptr;                // hint of the control that has the focus
    EntryController* ctrlFarb = nullptr;           // checks the gap field before OK

protected:
    // Result 1 takes focus index, font size, gap and the twelve colour bytes into FarbEdit.
    void done(int r) override;
    // Esc and the window's close box: as Cancel (result 2).
    void reject() override;

private:
    ColourCombo* NewColourCombo();
    void FillFarbCombo(QComboBox* combo, int storedIndex);

    QWidget* mainWindow_;
    core::T_TelFarb FarbEdit_;    // the record being edited
    platform::QtCanvas mapping_;  // maps palette indexes to colours as the telegram views do
};

// Runs the dialog modally on the copy; on OK (result 1) the copy holds the edited record.
// Returns the modal result (1 OK, 2 cancel).
int FarbExec(core::T_TelFarb& copy, QWidget* mainWindow);

}  // namespace z102::ui

#pragma once
// The colours by type identification or by cause of transmission: a colour pair per code 0..255,
// edited on a copy of one of the two colour tables of the settings.

#include <QDialog>
#include <string>

#include "core/Records.h"
#include "platform/qt/QtCanvas.h"
#include "ui/dialogs/ColoursDialog.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace z102::ui {

// The list text of code k: the code in 4 columns, four blanks, then the name of the type (types)
// or of the cause with the texts of its test and negative bits in front (causes).
std::string FrbSelItemText(int k, bool types);

// The palette indexes a pair is drawn in: a byte outside 1..19 (0: no colour of its own, 255: no
// choice, 20..254 only from a foreign parameter file) gives text 1 and background 15.
struct FrbSelIndexes {
    int fg;  // text
    int hg;  // background
};
FrbSelIndexes FrbSelDrawIndexes(core::T_FarbIndex pair);

class TfmFrbSel final : public QDialog {
public:
    static constexpr int kCodes = 256;
    static constexpr int kColourEntries = 20;  // palette indexes 0..19
    // Sets the dialog up from the table (the caller's copy stays untouched until OK); types
    // chooses the table by type identification, else by cause; mainWindow places it (may be
    // nullptr).
    TfmFrbSel(const core::T_TypUrsFarben& copy, bool types, QWidget* mainWindow);
    ~TfmFrbSel() override;
    TfmFrbSel(const TfmFrbSel&) = delete;
    TfmFrbSel& operator=(const TfmFrbSel&) = delete;

    // The table being edited: pairs and the selected code go in at once, the focus index on OK.
    const core::T_TypUrsFarben& FrbSelEdit() const { return FrbSelEdit_; }
    // The colours the list draws code k in.
    ColourCombo::Look ItemLook(int k) const;

    // A code chosen: the two colour lists show its pair.
    void lbTypClick();
    // A colour chosen: it goes into the chosen code's pair at once.
    void cbOnChange();
    // OK (result 1), Cancel (result 2), the help page.
    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();
    // The status bar shows the hint of the control entered.
    void SetHinweis(QWidget* now);

    QLabel* lblTyp = nullptr;
    QListWidget* lbTyp = nullptr;    // the 256 codes, each in its colours
    QLabel* lblFg = nullptr;
    ColourCombo* cbFg = nullptr;     // text colour of the chosen code
    QLabel* lblHg = nullptr;
    ColourCombo* cbHg = nullptr;     // background colour of the chosen code
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbarAlg = nullptr;  // hint of the control that has the focus

protected:
    // Result 1 stores the focus index.
    void done(int r) override;
    // Esc and the window's close box: as Cancel (result 2).
    void reject() override;

private:
    void FillFrbCombo(QComboBox* combo);
    void FillFrbSelList();

    QWidget* mainWindow_;
    core::T_TypUrsFarben FrbSelEdit_;  // the table being edited
    bool FrbSelArt_;                   // true: by type identification
    platform::QtCanvas mapping_;       // maps palette indexes to colours as the telegram views do
};

// Runs the dialog modally on the copy of a colour table; kind 1 (any value but 0) edits the table
// by type identification, 0 the one by cause. On OK (result 1) the copy holds the edited table.
// Returns the modal result (1 OK, 2 cancel).
int FrbSelExec(core::T_TypUrsFarben& copy, int kind, QWidget* mainWindow);

}  // namespace z102::ui

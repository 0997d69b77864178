#pragma once
// The options dialog: the program's on/off options as one check list, stored in the option
// bytes of the settings on OK. Applying the function-key options is the caller's.

#include <QDialog>

class QListWidget;
class QPushButton;
class QStatusBar;

namespace z102::ui {

// How many options the list shows: the count of the program texts, limited to the option bytes
// of the settings (a count that is not a number shows none).
int OptionCount();

class TfmOpt final : public QDialog {
public:
    // Shows the option bytes; mainWindow places the dialog (may be nullptr).
    explicit TfmOpt(QWidget* mainWindow);

    // OK (result 1), Cancel (result 2), the help page.
    void btnOKClick();
    void btnAbbrClick();
    void btnHelpClick();

    QListWidget* chlbOpt = nullptr;  // one check box per option byte
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbr = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrOpt = nullptr;   // hint of the control that has the focus

protected:
    // Result 1 writes the list's states into the option bytes.
    void done(int r) override;
    // Esc: as Cancel (result 2).
    void reject() override;

private:
    QWidget* mainWindow_;
};

// Runs the dialog modally; returns 1 (OK, the option bytes hold the list's states) or 2.
int OptExec(QWidget* mainWindow);

}  // namespace z102::ui

#pragma once
// The modem dial window of a channel: edits the channel's modem record wm, sends its command
// lines, starts the hang-up or a DTR toggle, shows the program state and carrier detect, and
// loads and saves the modem record as a modem file (the raw 192-byte record).
//
// It acts on the channel record directly: the check boxes, the connect answer, the send buttons,
// hang-up and DTR toggle take effect at once; the other fields when the window closes or a modem
// file is saved. A changed record on closing asks whether the parameter file (which holds channel
// 1's modem record) is to be saved.
//
// Command lines go to the modem as they are, with CR LF after them: they hold printable ASCII
// only (blank to '~', at most 27 characters), so that no line can carry a second command or a
// control character. The edit fields refuse anything else, and a modem file holding anything else
// is refused as damaged.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "core/ModemFile.h"
#include "core/Records.h"

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QAction;

namespace z102::ui {

class EntryController;

// A command line as stored: the allowed characters of text (others are left out), at most 27.
std::string AtText(const QString& text);
// The modem file's checks and image (core/ModemFile.h).
using core::ModemAusBild;
using core::ModemDateiBild;
using core::ModemSatzGueltig;

class TfmWahl final : public QWidget {
public:
    // mainWindow places the window and owns it (may be nullptr in tests).
    TfmWahl(core::T_ComVar& ch, QWidget* mainWindow);
    ~TfmWahl() override;
    TfmWahl(const TfmWahl&) = delete;
    TfmWahl& operator=(const TfmWahl&) = delete;

    // wm into the controls, and back (ask: a changed record asks to save the parameter file).
    void WahlParZeigen();
    void WahlParHolen(bool ask = true);
    // The state texts: program state and carrier detect.
    void StatusAnz();

    // The click of the modem box and of the auto-answer box.
    void cbModemClick();
    void edConnectChange();
    void btnSendClick(int i);  // i = 0..3
    void btnBreakClick();
    void btnDTRClick();
    void btnOKClick();
    void btnHelpClick();
    void miLoadClick();
    void miSaveClick();
    // The file work of the two menu items, after the file dialog. False when nothing was loaded
    // or written (a message says why).
    bool LoadModemFile(const std::string& name);
    bool SaveModemFile(const std::string& name);

    core::T_ComVar& Channel() const { return ch_; }
    const core::T_Modem& ModemAlt() const { return wahlModemAlt_; }

    // The file dialog (save: the save dialog) returning the chosen name, empty when cancelled.
    // Tests replace it; the default is the modal file dialog of the modem files.
    std::function<QString(bool save)> fileDialog;

    QCheckBox* cbModem = nullptr;
    QCheckBox* cbAta = nullptr;
    QLabel* lblBef = nullptr;
    QLineEdit* edBef[4] = {};
    QPushButton* btnSend[4] = {};
    QLabel* lblBreak = nullptr;
    QLineEdit* edBreak = nullptr;
    QPushButton* btnBreak = nullptr;
    QLabel* lblConnect = nullptr;
    QLineEdit* edConnect = nullptr;
    QLineEdit* sfDauer = nullptr;
    QLineEdit* sfLink = nullptr;
    QPushButton* btnDTR = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblProgStat = nullptr;
    QLabel* lblDcd = nullptr;
    QLabel* lblDcdStat = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrSeTe = nullptr;
    QAction* miLoad = nullptr;
    QAction* miSave = nullptr;
    EntryController* entry = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString WahlDlgVorb(bool save);

    core::T_ComVar& ch_;
    core::T_Modem wahlModemAlt_;
    bool closed_ = false;
};

// Opens the modem dial window of a channel once, or shows the open one (which keeps its channel).
// Non-modal; the window goes with mainWindow.
void WahlZeigen(QWidget* mainWindow, core::T_ComVar& ch);
// Channel 1, as the main window opens it.
void WahlZeigen(QWidget* mainWindow);
// Refreshes the state texts when the window exists (the main timer, every 16th tick).
void WahlStatusAnz();
// Closes the window as its close box does (the fields are taken and a changed record asks to
// save the parameter file). For the main window's closing sequence, before it asks its own
// questions; does nothing when no window is open.
void WahlSchliessen();
// The open window, nullptr when none is open.
TfmWahl* fmWahl();

}  // namespace z102::ui

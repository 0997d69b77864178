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
using core::ModemFromImage;
using core::ModemFileImage;
using core::ModemRecordValid;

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
    void ShowState();

    // The click of the modem box and of the auto-answer box.
    void cbModemClick();
    // The connect answer takes effect at once.
    void edConnectChange();
    // Sends command line i with CR LF to the modem.
    void btnSendClick(int i);  // i = 0..3
    // Starts the hang-up with the hang-up command (online only).
    void btnBreakClick();
    // Toggles DTR (online only).
    void btnDTRClick();
    // Closes the window when every field is valid.
    void btnOKClick();
    // The window's help page.
    void btnHelpClick();
    // Loads a modem file into the channel's modem record.
    void miLoadClick();
    // Saves the modem record as a modem file.
    void miSaveClick();
    // The file work of the two menu items, after the file dialog. False when nothing was loaded
    // or written (a message says why).
    bool LoadModemFile(const std::string& name);
    bool SaveModemFile(const std::string& name);

    core::T_ComVar& Channel() const { return ch_; }

    // The file dialog (save: the save dialog) returning the chosen name, empty when cancelled.
    // Tests replace it; the default is the modal file dialog of the modem files.
    std::function<QString(bool save)> fileDialog;

    QCheckBox* cbModem = nullptr;  // vorh: a modem is present
    QCheckBox* cbAta = nullptr;    // ata: answer calls automatically
    QLabel* lblBef = nullptr;      // caption of the command lines
    QLineEdit* edBef[4] = {};      // at[1..4]: command lines
    QPushButton* btnSend[4] = {};  // each sends the line beside it
    QLabel* lblBreak = nullptr;
    QLineEdit* edBreak = nullptr;      // brk: hang-up command
    QPushButton* btnBreak = nullptr;   // starts the hang-up
    QLabel* lblConnect = nullptr;
    QLineEdit* edConnect = nullptr;    // connect answer of the modem
    QLineEdit* sfDauer = nullptr;      // dauer: maximum connection time in seconds
    QLineEdit* sfLink = nullptr;       // link: link time-out in seconds
    QPushButton* btnDTR = nullptr;     // toggles DTR
    QLabel* lblStatus = nullptr;
    QLabel* lblProgStat = nullptr;     // the program's modem state
    QLabel* lblDcd = nullptr;
    QLabel* lblDcdStat = nullptr;      // carrier detect on or off
    QPushButton* btnOK = nullptr;
    QPushButton* btnHelp = nullptr;
    QStatusBar* stbrSeTe = nullptr;    // hint of the control that has the focus
    QAction* miLoad = nullptr;
    QAction* miSave = nullptr;
    EntryController* entry = nullptr;  // checks the number fields

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Runs the open or save dialog of modem files; the chosen name or empty.
    QString WahlDlgVorb(bool save);

    core::T_ComVar& ch_;
    core::T_Modem modemAtOpen_;  // the modem record when the window opened
    bool closed_ = false;        // the fields were taken on closing (only once)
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
void CloseDialWindow();
// The open window, nullptr when none is open.
TfmWahl* fmWahl();

}  // namespace z102::ui

#pragma once
// The main window: the timer loop that drives both channels, the serial ports and their events,
// online and offline operation, the two views, the status displays, sending by menu, the file
// menus and the closing of the program.
//
// Everything here runs on the UI thread. The window owns the two serial ports, their one-shot
// timers and the lamps, and binds them to ComVar1 and ComVar2 for its lifetime.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Records.h"
#include "log/LogStatus.h"
#include "platform/OneShotTimer.h"
#include "platform/Prompt.h"
#include "platform/SerialPort.h"
#include "platform/qt/QtServices.h"
#include "ui/editors/EditorWindow.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace z102::log {
struct T_LogVar;
}

namespace z102::ui {

class StatusBar;
class TelegramArea;
class RecentFiles;
class LampButton;

// What the program hands the window; tests replace the ports, timers, the port scan and the tick.
struct MainOptions {
    std::vector<std::string> args;  // command-line arguments, without the program name
    std::function<std::unique_ptr<platform::SerialPort>()> makePort;      // default: POSIX port
    std::function<std::unique_ptr<platform::OneShotTimer>()> makeTimer;   // default: Qt timer
    std::function<std::vector<int>()> scanPorts;  // COM numbers present; default: the devices
    bool runTimer = true;  // false: the tick runs only when oOnTimer is called
};

class TfmMain final : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(MainOptions options = {});
    ~TfmMain() override;

    // ---- start and command line
    // Reads the command line (log, parameter, name-table files; online or offline) and loads the files.
    void ReadCmdLine(const std::vector<std::string>& args);
    // The parameter file used when the command line names none: the last one of the settings.
    static std::string DefaultSeFile();
    // True when the extension of name (dot included) equals program text n, in any case.
    static bool HasExt(const std::string& name, int n);
    // True when the file exists; otherwise warns with its name.
    static bool FileExistsMsg(const std::string& name);
    // Puts the program texts on menus, tool buttons, status grid and hints (also after a language change).
    void ApplyTexts();
    // Sets or clears the optional function-key shortcuts from the option bytes of the settings.
    void SetShortCuts();
    // The view actions up to the toggling one are enabled exactly while the main window is active.
    void ActiveFormChange();
    // The window caption: instance suffix, program name and the parameter file's name.
    void ShowCaption();
    // Window position, size and state from the placement stored in the settings.
    void RestorePlacement();
    // The window's position, size and state into the settings.
    void SavePlacement();

    // ---- timer loop
    // One tick of the 54 ms timer: time triggers, tick length, both channels, online view, start work.
    void oOnTimer();
    // Runs the channel's link cycle now (asked for by the link engine between ticks).
    void WMComStep(core::T_ComVar& ch);
    // At midnight with one log file per day: closes the log and goes on in the new day's file, which
    // is continued when it holds records of the last day and started anew otherwise. A log that
    // cannot be written now is not given up: it waits beside the new day's, tried every second.
    void NewDayLog();
    // A failed log write while online: goes offline and tells it once, with the file and the reason.
    // Offline there is nothing to take offline: the log tries the write again and asks anew.
    void LogWriteFailed();

    // ---- serial ports
    // Opens the channel's port when it has a COM number and is closed; logs the opening.
    void OpenPort(core::T_ComVar& ch);
    // Opens both channels' ports.
    void OpenPorts();
    // Closes the channel's port when open; logs the closing.
    void ClosePort(core::T_ComVar& ch);
    // Closes both channels' ports.
    void ClosePorts();
    // Logs the port record of the channel ('0' opened, '1' closed) with its comment text; a
    // closing record follows the text why, when given.
    void LogPortState(core::T_ComVar& ch, char code, const std::string& why = {});
    // Logs the channel's comment text as a text record, when it is not blank.
    void LogBpText(core::T_ComVar& ch);
    // Lists the COM ports present into AllgVar.ComNr / AnzCom.
    void ScanComPorts();
    // True when COM number n is among the ports present.
    static bool ComNrInList(int n);
    // A configured port that the scan did not find makes the program start offline; the status
    // bar names it, its device and why, until the channel opens, fails to open or is changed.
    void NoteMissingPorts();
    // The channel dialog ended with OK and newBp: close with the old parameters, then newBp is
    // the channel's (what any end of the program writes); wait the transmission time of 176
    // bits + 500 ms at the old rate, then initialise the channel with them and open again when
    // online. done runs after that (tests).
    void ApplyChannelParams(core::T_ComVar& ch, const core::T_BetriebsPar& newBp,
                            std::function<void()> done = {});
    // The channel parameters dialog and, on OK, the new parameters.
    void miEmSeClick(core::T_ComVar& ch);

    // ---- online, offline, views
    // Toggles online and offline.
    void aGoOnlClick();
    // Goes offline when online.
    void aGoOfflClick();
    // Goes online or offline: the setting, the ports and log file, then the matching view.
    void SetOnline(bool on);
    // SetOnline only when the state differs.
    void SetOnlineIfChanged(bool on);
    // Goes offline and refreshes every state display.
    void GoOfflRefresh();
    // The current log cannot be written while going online: record into own (the log of the data
    // folder) instead, or stay offline.
    void RecordIntoOwnLog(const std::string& own, bool daily);
    // Reports the log opened for going online; when it could not be made, the program stays
    // offline and says so once, with the log and the reason.
    void ReportLogForOnline(log::LogStatus opened);
    // Applies the online flag to the daily log file, both ports, the dial window and the displays.
    void ApplyOnline();
    // Switches to the online view.
    void ShowOnlView();
    // Switches to the log view, at the newest record.
    void ShowLogView();
    // Shows the status grid (online view) or the log view's scroll bar.
    void ShowOnlGrid(bool onlineView);
    // Applies a display option: 1 time column, 2 link-layer telegrams, 3..7 display format.
    void SetViewOpt(int code);
    // Toggles the time column (tag 1) or the link-layer telegrams (tag 2).
    void aLkUndZtClick(int tag);
    // Chooses display format tag (3..7); format 7 also switches the time column on.
    void aAFormatClick(int tag);
    // Toggles between the online view and the log view.
    void aAusgLogClick();
    // Shows the online view when the log view is shown.
    void aAusgOnlClick();

    // ---- status displays
    // Shows counter i of TelZaehler, only while the online view is shown.
    void UpdCounter(int i);
    // The channel's link states in the status grid.
    void ShowLinkState(core::T_ComVar& ch);
    // The channel's whole row of the status grid: link states, port, baud, role, protocol.
    void ShowComRow(core::T_ComVar& ch);
    // The picture of the online button.
    void ShowOnlBtn();
    // The online state in the status bar, the Mode menu and the Online button.
    void ShowOnlineState();
    // Check marks of the view actions, the view button and status panel 1.
    void ShowAusgState();
    // Status panel 3 and the filter action: the display filter's state.
    void ShowAFltPanel();
    // Status panel 2: the recording filter's state.
    void ShowLFltPanel();
    // Status panel 5: the name-table file.
    void ShowOaTxtPanel();
    // Refreshes every state display except the status grid, and the caption.
    void ShowAllState();

    // ---- sending
    // The menu caption of send record i + 1 from its header.
    static std::string SeCaption(int i, const core::T_SeTeKopf& k);
    // Captions and tags of the send and edit actions of the 12 telegrams.
    void ShowSeTeCaptions();
    // Captions and tags of the send and edit actions of the 12 send lists.
    void ShowSeLiCaptions();
    // Asks for telegram n (1..12) to be sent.
    void aSeTeClick(int n);
    // Asks for send list n (1..12) to be sent.
    void aSeLiClick(int n);
    // Stops all pending sends: all 24 send records become idle.
    void miSeStopClick();
    // The Send menu opens: Stop is enabled when any send record is pending.
    void miSendClick();

    // ---- the editors (one open at a time, see ui/editors/EditorWindow.h)
    // Edit telegram n (1..12): an open editor of either kind comes forward and keeps its record;
    // otherwise the telegram editor opens for n.
    void aPaTeClick(int n);
    // The open editor, nullptr when none is open.
    EditorWindow* OpenEditor() const;
    // Brings an open editor forward; false when none is open.
    bool BringEditorForward();
    // Takes a newly created editor as the open one: keeps it, sets the shortcuts for an open
    // editor now and again when it closes, and shows it.
    void AdoptEditor(EditorWindow* editor);
    // Before the telegrams and lists are replaced (parameter file, data folder): closes an open
    // editor, asking first when its working copy changed. False when the user says No: the
    // caller stops.
    bool CloseEditorsFirst();
    // Edit send list n (1..12): an open editor of either kind comes forward and keeps its record;
    // otherwise the send-list editor opens for n.
    void aPaLiClick(int n);
    // A sent cycle of a list (WM_SELISCHRITT): the send-list editor that follows the list moves
    // its current row; a list whose editor is gone forgets it.
    void WMSeLiStep();

    // ---- files, dialogs, language, closing
    // Asks, then empties the log file and clears the telegram counters.
    void aLogDelClick();
    // Opens another log file for viewing.
    void OpenLogFile(const std::string& name);
    void OpenLogFileByUser(const std::string& name);  // the open dialog's OK
    bool SaveLogAs(const std::string& name);          // the save dialog's OK
    // A copy of lv (the program's log, or one that waits beside it) as name.
    bool SaveLogAs(const std::string& name, log::T_LogVar& lv);
    // Loads a parameter file (telegrams, lists, colour tables, modem record); false on failure.
    bool LoadSeFile(const std::string& name);
    // Saves the parameter file under a new name; false on failure.
    bool SaveSeFileAs(const std::string& name);
    // Loads a name-table file.
    void LoadTextFile(const std::string& name);
    // Clears the name tables.
    void aTextClearClick();
    // A recent file chosen: opened by its extension (log, parameter or name-table file).
    void mruFileClick(const std::string& name);
    // Switches the display filter on or off (an undefined filter gives a message).
    void AFiltAEClick();
    // Edits the display filter.
    void aAFilterClick();
    // Edits the recording filter.
    void miLFiltClick();
    // Prints or exports the log (the print dialog).
    void miLogDruckenClick();
    // Shows the about box.
    void miInfoClick();
    // The general parameters dialog.
    void miAllgClick();
    // The options dialog; OK applies the shortcut options.
    void miOptClick();
    // The telegram font size and colours dialog.
    void miTelSizeClick();
    // Edits one of the colour tables by type (kind 1) or cause (kind 0).
    void EditTypUrsFarben(core::T_TypUrsFarben& table, int kind);
    // Chooses the language of the program texts (0 German, 1 English).
    void miGerClick(int language);
    // Reloads the program texts in the chosen language and applies them.
    void WMLanguage();
    // Asks whether the changed parameter file is to be saved (Yes, No, Cancel).
    platform::Answer AskSaveSeTeLi();
    // Stores the recent-file list into the settings.
    void SaveMru();
    // The closing sequence; false when the window stays open. ask: the questions may be asked
    // (false on a signal: nothing is asked, nothing is saved over a file that was not confirmed
    // before; changed parameters go to a new file beside the parameter file).
    bool FormCloseQuery(bool ask = true);
    // What became of a log that held what is not in its file before it was left.
    enum class LogKept { Written, SavedElsewhere, GivenUp, Cancelled };
    // Before a log is left (the close, or a command: opening another log, another data folder)
    // while it holds what is not in its file: records a failed write keeps in memory, or
    // everything it held when its file was taken away and could not be written out again. Asks
    // until that is written (try again), saved in a copy or, at the close, given up (Cancel); a
    // command's Cancel cancels the command (Cancelled).
    LogKept KeepLogBeforeLeaving(log::T_LogVar& lv, bool command);
    // Leaves the program's log (LogCloseExit) and tells what happened; what was saved in a copy
    // just now is not told as lost.
    void LeaveLog(bool savedElsewhere);
    // The general parameters dialog ended with OK on copy (and may have changed the data folder).
    void ApplyGeneralParams(const core::T_ParAlg& copy, const std::string& oldDataDir);

    // ---- for the program and the tests
    TelegramArea& Area() const { return *area_; }
    StatusBar& Bar() const { return *bar_; }
    QAction* FindAction(const QString& name) const;
    QStringList RecentNames() const;
    // Closing without questions (signals): open dialogs and questions are closed unanswered first;
    // then ports, log, placement; the window then closes.
    void CloseQuietly();
    // Bottom of the status grid in the window's coordinates (dialogs are placed below it).
    int StatusGridBottom() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void BindChannel(core::T_ComVar& ch, int index);
    void OnPortData(core::T_ComVar& ch, std::span<const std::uint8_t> bytes, std::uint16_t lineError);
    void OnModemStatus(core::T_ComVar& ch, std::uint8_t modemStatus);
    void OnPortFailed(core::T_ComVar& ch, const std::string& reason);
    void ForgetMissingPort(const core::T_ComVar& ch);
    void ShowPortNotice();
    void OnPost(int message, std::intptr_t wparam, std::intptr_t lparam);
    void UpdateFilterAction();
    void ShowFileDialogOpenLog();
    void ShowFileDialogSaveLog();
    void ShowFileDialogLoadSe();
    void ShowFileDialogSaveSe();
    void ShowFileDialogLoadText();
    void AddRecent(const std::string& name);

    MainOptions options_;
    platform::QtPost post_;
    platform::Services oldServices_;
    std::array<std::unique_ptr<platform::SerialPort>, 2> ports_;  // channel 1 and 2 (cpCom1, cpCom2)
    std::array<std::unique_ptr<platform::OneShotTimer>, 2> timers_;  // the link engine's waits, per channel
    std::array<LampButton*, 4> lamps_{};  // tbtnR1, tbtnT1, tbtnR2, tbtnT2
    QTimer* oTimer_ = nullptr;  // the tick
    TelegramArea* area_ = nullptr;  // where the online view and the log view draw
    StatusBar* bar_ = nullptr;  // stbrMain
    RecentFiles* mruFile_ = nullptr;  // the recent files at the end of the File menu
    QToolBar* tbrMenu_ = nullptr;  // the main menu as drop-down buttons
    QToolBar* tbrLed_ = nullptr;  // the channels' lamps
    QToolBar* tbrBtn_ = nullptr;  // the online and view buttons
    QToolButton* tbtnOnl_ = nullptr;  // online / offline
    QToolButton* tbtnTel_ = nullptr;  // log view / online view
    std::vector<QMenu*> menus_;       // miFile .. miHelp
    QMenu* miSpr_ = nullptr;  // the language submenu
    QMenu* miSeTel_ = nullptr;  // Send › telegrams
    QMenu* miSeList_ = nullptr;  // Send › lists
    QMenu* miParTel_ = nullptr;  // Parameters › telegrams
    QMenu* miParList_ = nullptr;  // Parameters › lists
    QMenu* pmMain_ = nullptr;  // the window's popup menu: the View items
    // Send telegram n, send list n, edit telegram n, edit list n.
    std::array<QAction*, 12> alSeTe_{}, alSeLi_{}, alPaTe_{}, alPaLi_{};
    QPointer<EditorWindow> editor_;     // the open editor (telegram or send list)
    std::vector<QAction*> alView_;      // aZeit .. aStObj
    QAction* aGoOnl_ = nullptr;         // toggles online and offline
    QAction* aGoOffl_ = nullptr;        // goes offline
    QAction* aLogDel_ = nullptr;        // empties the log file
    QAction* aAFilter_ = nullptr;       // edits the display filter
    QAction* aAFiltAE_ = nullptr;       // display filter on or off
    QAction* aHelpF1_ = nullptr;        // help of the main window
    QAction* aTextLoad_ = nullptr;      // loads a name-table file
    QAction* miOnline_ = nullptr;       // Mode › online (checked while online)
    QAction* miOffline_ = nullptr;      // Mode › offline
    QAction* miSeStop_ = nullptr;       // Send › stop all sends
    std::array<QAction*, 2> miLang_{};  // miGer, miUsa
    std::array<bool, 2> portUp_{};      // open and not yet reported failed
    struct MissingPort {
        int com = 0;  // 0: the channel's port is not missing
        platform::PortFault fault;
    };
    std::array<MissingPort, 2> missingPorts_{};  // per channel, found at start
    QLabel* portNotice_ = nullptr;               // the status bar's notice of missing ports
    int textLanguage_ = 0;                       // the language of the texts in use
    bool closing_ = false;                       // the closing sequence is running
    bool closed_ = false;                        // ports, log and placement are closed and stored
    int quietTries_ = 0;                         // dialogs closed so far by a quiet close
    bool logStallQueued_ = false;                // LogWriteFailed is queued for the event loop
    bool startDone_ = false;                     // the delayed start has applied the online state
};

}  // namespace z102::ui

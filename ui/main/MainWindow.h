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
    void ReadCmdLine(const std::vector<std::string>& args);
    static std::string DefaultSeFile();
    static bool HasExt(const std::string& name, int n);
    static bool FileExistsMsg(const std::string& name);
    void ApplyTexts();
    void SetShortCuts();
    // The view actions up to the toggling one are enabled exactly while the main window is active.
    void ActiveFormChange();
    void ShowCaption();
    void RestorePlacement();
    void SavePlacement();

    // ---- timer loop
    void oOnTimer();
    void WMComStep(core::T_ComVar& ch);
    void NewDayLog();

    // ---- serial ports
    void OpenPort(core::T_ComVar& ch);
    void OpenPorts();
    void ClosePort(core::T_ComVar& ch);
    void ClosePorts();
    void LogPortState(core::T_ComVar& ch, char code);
    void LogBpText(core::T_ComVar& ch);
    void ScanComPorts();
    static bool ComNrInList(int n);
    // A configured port that the scan did not find makes the program start offline; the status
    // bar names it, its device and why, until the channel opens, fails to open or is changed.
    void NoteMissingPorts();
    // The channel dialog ended with OK and newBp: close with the old parameters, wait the
    // transmission time of 176 bits + 500 ms at the old rate, then take the new ones and open
    // again when online. done runs after that (tests).
    void ApplyChannelParams(core::T_ComVar& ch, const core::T_BetriebsPar& newBp,
                            std::function<void()> done = {});
    // The channel parameters dialog and, on OK, the new parameters.
    void miEmSeClick(core::T_ComVar& ch);

    // ---- online, offline, views
    void aGoOnlClick();
    void aGoOfflClick();
    void SetOnline(bool on);
    void SetOnlineIfChanged(bool on);
    void GoOfflRefresh();
    void ApplyOnline();
    void ShowOnlView();
    void ShowLogView();
    void ShowOnlGrid(bool onlineView);
    void SetViewOpt(int code);
    void aLkUndZtClick(int tag);
    void aAFormatClick(int tag);
    void aAusgLogClick();
    void aAusgOnlClick();

    // ---- status displays
    void UpdCounter(int i);
    void ShowLinkState(core::T_ComVar& ch);
    void ShowComRow(core::T_ComVar& ch);
    void ShowOnlBtn();
    void ShowAusgState();
    void ShowAFltPanel();
    void ShowLFltPanel();
    void ShowOaTxtPanel();
    void ShowAllState();

    // ---- sending
    static std::string SeCaption(int i, const core::T_SeTeKopf& k);
    void ShowSeTeCaptions();
    void ShowSeLiCaptions();
    void aSeTeClick(int n);
    void aSeLiClick(int n);
    void miSeStopClick();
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
    void WMSeLiSchritt();

    // ---- files, dialogs, language, closing
    void aLogDelClick();
    void OpenLogFile(const std::string& name);
    void OpenLogFileByUser(const std::string& name);  // the open dialog's OK
    bool SaveLogAs(const std::string& name);           // the save dialog's OK
    bool LoadSeFile(const std::string& name);
    bool SaveSeFileAs(const std::string& name);
    void LoadTextFile(const std::string& name);
    void aTextClearClick();
    void mruFileClick(const std::string& name);
    void AFiltAEClick();
    void aAFilterClick();
    void miLFiltClick();
    void miLogDruckenClick();
    void miInfoClick();
    void miAllgClick();
    void miOptClick();
    void miTelSizeClick();
    // Edits one of the colour tables by type (kind 1) or cause (kind 0).
    void EditTypUrsFarben(core::T_TypUrsFarben& table, int kind);
    void miGerClick(int language);
    void WMLanguage();
    platform::Answer AskSaveSeTeLi();
    void SaveMru();
    // The closing sequence; false when the window stays open. ask: the questions may be asked
    // (false on a signal: nothing is asked, nothing is saved that was not confirmed before).
    bool FormCloseQuery(bool ask = true);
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
    std::array<std::unique_ptr<platform::SerialPort>, 2> ports_;
    std::array<std::unique_ptr<platform::OneShotTimer>, 2> timers_;
    std::array<LampButton*, 4> lamps_{};
    QTimer* oTimer_ = nullptr;
    TelegramArea* area_ = nullptr;
    StatusBar* bar_ = nullptr;
    RecentFiles* mruFile_ = nullptr;
    QToolBar* tbrMenu_ = nullptr;
    QToolBar* tbrLed_ = nullptr;
    QToolBar* tbrBtn_ = nullptr;
    QToolButton* tbtnOnl_ = nullptr;
    QToolButton* tbtnTel_ = nullptr;
    std::vector<QMenu*> menus_;       // miFile .. miHelp
    QMenu* miSpr_ = nullptr;
    QMenu* miSeTel_ = nullptr;
    QMenu* miSeList_ = nullptr;
    QMenu* miParTel_ = nullptr;
    QMenu* miParList_ = nullptr;
    QMenu* pmMain_ = nullptr;
    std::array<QAction*, 12> alSeTe_{}, alSeLi_{}, alPaTe_{}, alPaLi_{};
    QPointer<EditorWindow> editor_;  // the open editor (telegram or send list)
    std::vector<QAction*> alView_;    // aZeit .. aStObj
    QAction* aGoOnl_ = nullptr;
    QAction* aGoOffl_ = nullptr;
    QAction* aLogDel_ = nullptr;
    QAction* aAFilter_ = nullptr;
    QAction* aAFiltAE_ = nullptr;
    QAction* aHelpF1_ = nullptr;
    QAction* aTextLoad_ = nullptr;
    QAction* miOnline_ = nullptr;
    QAction* miOffline_ = nullptr;
    QAction* miSeStop_ = nullptr;
    std::array<QAction*, 2> miLang_{};
    std::array<bool, 2> portUp_{};  // open and not yet reported failed
    struct MissingPort {
        int com = 0;  // 0: the channel's port is not missing
        platform::PortFault fault;
    };
    std::array<MissingPort, 2> missingPorts_{};  // per channel, found at start
    QLabel* portNotice_ = nullptr;               // the status bar's notice of missing ports
    int textLanguage_ = 0;          // the language of the texts in use
    bool closing_ = false;
    bool closed_ = false;
    int quietTries_ = 0;   // dialogs closed so far by a quiet close
};

}  // namespace z102::ui

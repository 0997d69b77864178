// The main window: construction, menus and tool bars, the command line, texts, shortcuts,
// placement and the window's messages.

#include "ui/main/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFont>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/CommandLine.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "interpret/Filter.h"
#include "link/EngineHooks.h"
#include "link/LinkCycle.h"
#include "link/RecordSink.h"
#include "log/LogSink.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/OnlineView.h"
#include "log/ParamFile.h"
#include "platform/ComPorts.h"
#include "platform/posix/PosixSerialPort.h"
#include "platform/qt/FormHelpers.h"
#include "platform/qt/QtOneShotTimer.h"
#include "ui/common/ControlTexts.h"
#include "ui/common/HelpWindow.h"
#include "ui/common/ToolkitLanguage.h"
#include "ui/display/StatusBar.h"
#include "ui/dialogs/LinkTestWindow.h"
#include "ui/dialogs/ModemWindow.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainParts.h"

namespace z102::ui {

using core::AllgVar;
using core::Setup;

namespace {

constexpr int kTickMs = 55;  // the 54 ms trigger, raised to the timer's 55 ms minimum
constexpr int kClientWidth = 838;
constexpr int kClientHeight = 551;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// How long a hint stays shown, in every window of the program.
constexpr int kHintHidePauseMs = 6000;

// Gives every widget the program's hint duration as it is polished (before it is first shown),
// unless the widget has a duration of its own. Installed on the application; it ends with the
// main window, its parent.
class HintHidePause final : public QObject {
public:
    explicit HintHidePause(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->toolTipDuration() < 0) w->setToolTipDuration(kHintHidePauseMs);
        }
        return false;
    }
};

QFont BarFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

}  // namespace

// ---------------------------------------------------------------- construction

TfmMain::TfmMain(MainOptions options) : options_(std::move(options)) {
    // The start reports a file once, though it may meet it twice (the parameter file is loaded
    // again after the log).
    const core::MessagesOnce once;
    setObjectName(QStringLiteral("fmMain"));
    if (!options_.makePort) {
        options_.makePort = [] {
            return std::make_unique<platform::posix::PosixSerialPort>(
                [](int n) { return platform::ComPortDevice(n, AllgVar.DataDir); });
        };
    }
    if (!options_.makeTimer) options_.makeTimer = [] { return std::make_unique<platform::QtOneShotTimer>(); };
    if (!options_.scanPorts) {
        options_.scanPorts = [] {
            // A `comports` that is there and not read, or a variable that names no device, is
            // said once, not at every scan.
            static std::string shown;
            const platform::ComPortFile file = platform::ReadComPortFile(AllgVar.DataDir);
            if (const std::string m = platform::ComPortsMessage(file); !m.empty() && m != shown) {
                shown = m;
                core::Meldung(m, platform::DialogType::Error);
            }
            return platform::PresentComPorts(file);
        };
    }

    // Messages to the window are queued calls of OnPost.
    post_.SetReceiver(this, [this](int m, std::intptr_t w, std::intptr_t l) { OnPost(m, w, l); });
    platform::Services mine = platform::Get();
    mine.post = &post_;
    oldServices_ = platform::Install(mine);

    // 1. Hints stay 6 s.
    qApp->installEventFilter(new HintHidePause(this));
    // Every window of the program opens within the screen and stays within it when it grows.
    platform::KeepWindowsOnScreen(this);
    // 2. The time base follows the system clock's next change.
    core::TimeBaseSyncTick();
    AllgVar.syszt = core::NowLocal();
    // 3. "t2": the online view shows its drawing time.
    AllgVar.t2 = core::CmdLineT2(options_.args);

    area_ = new TelegramArea(this);
    setCentralWidget(area_);
    bar_ = new StatusBar(this);
    bar_->setFont(BarFont());
    setStatusBar(bar_);
    BuildActions();
    BuildMenus();
    BuildToolBars();
    // The view keys of the telegram area switch the view like the menu, and the settings keep it.
    area_->onShowLogView = [this] {
        ShowLogView();
        core::SettingsChanged();
    };
    area_->onShowOnlView = [this] {
        ShowOnlView();
        core::SettingsChanged();
    };
    resize(kClientWidth, kClientHeight + tbrMenu_->sizeHint().height() + bar_->sizeHint().height());
    setMinimumSize(500, 304);

    textLanguage_ = std::clamp(Setup.language, 0, 1);
    // 5. The telegram font: 8..16, else 10.
    if (Setup.telFarb.fontSize < 8 || Setup.telFarb.fontSize > 16) Setup.telFarb.fontSize = 10;
    area_->SetTelegramFont(Setup.telFarb.fontSize);
    // 6. The heading colours are the current pair, on the telegram area's surface too.
    log::ScrSetCurrentPair(Setup.telFarb.fi[4]);
    // 7. The log view's scroll bar stands at the end.
    area_->ScrollBar().setRange(0, 1000);
    area_->ScrollBar().setValue(1000);

    // Hooks of the link engine and the log.
    link::Hooks().showLinkState = [this](core::T_ComVar& ch) { ShowLinkState(ch); };
    link::Hooks().portFailed = [this](core::T_ComVar& ch) { OnPortFailed(ch, {}); };
    // Every record the engine finishes goes into the log.
    link::SetRecordSink(&log::TheLogSink());
    log::LogViewInstallHooks();
    log::Hooks().updCounter = [this](int i) { UpdCounter(i); };
    // A failed log write takes the program offline at once: right after the event that met it,
    // not from inside the recording that met it.
    log::Hooks().writeStalled = [this] {
        if (logStallQueued_) return;
        logStallQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            logStallQueued_ = false;
            LogWriteFailed();
        });
    };
    // What the log meets outside any command (its file taken away) is told after the event.
    log::Hooks().report = [this](const log::LogStatus& s) { QTimer::singleShot(0, this, [s] { log::LogReport(s); }); };

    // 8. - 11. The command line, the captions of the send lists and telegrams, the texts of the
    // window and the shortcuts.
    ReadCmdLine(options_.args);
    ShowSeLiCaptions();
    ShowSeTeCaptions();
    ApplyTexts();
    SetShortCuts();
    // 12. The digit keys and the view actions act only while the main window is the active window
    // (ActiveFormChange).
    // 13. The tick (started at the end of the construction).
    oTimer_ = new QTimer(this);
    oTimer_->setTimerType(Qt::PreciseTimer);
    oTimer_->setInterval(kTickMs);
    connect(oTimer_, &QTimer::timeout, this, &TfmMain::oOnTimer);
    // 14. The channels and their ports and lamps.
    BindChannel(core::ComVar1, 0);
    BindChannel(core::ComVar2, 1);
    // 15., 16. A configured port that is not present starts the program offline, without a
    // message box; the status bar names the port, its device and why.
    ScanComPorts();
    NoteMissingPorts();
    // 17. The ports open at the seventh tick.
    AllgVar.OpenUhr = AllgVar.Tick + 6;
    // 18. The log view starts at the end of the log.
    if (Setup.startOnlineView == 0) log::LogViewOpenEnd();
    ShowOnlGrid(Setup.startOnlineView != 0);
    // 20. The window takes its remembered place and size.
    RestorePlacement();
    // The tick runs from now on. A message of the construction (a file named on the command line
    // that is not there, a COM port file that cannot be used, ...) waits for its answer in a loop
    // of its own: had the tick run in it, the delayed start could show its own message over the
    // one still open. So the messages of the start come one after the other.
    if (options_.runTimer) oTimer_->start();
}

TfmMain::~TfmMain() {
    // An open editor goes first, without calling back into a window that is being destroyed. It
    // is closed while it is whole (the focus leaves its fields and their checks run now), then
    // deleted.
    if (EditorWindow* e = editor_.data(); e != nullptr) {
        e->onClosed = nullptr;
        e->close();
        delete e;
    }
    if (!closed_) CloseQuietly();
    link::Hooks() = {};
    link::SetRecordSink(nullptr);
    log::Hooks().updCounter = nullptr;
    log::Hooks().writeStalled = nullptr;
    log::Hooks().report = nullptr;
    log::ScrSetSurface(nullptr);
    for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
        ch->pCp = nullptr;
        ch->pTimer = nullptr;
        ch->LedR.tbtn = nullptr;
        ch->LedT.tbtn = nullptr;
    }
    platform::Install(oldServices_);
}

void TfmMain::BindChannel(core::T_ComVar& ch, int index) {
    ports_[index] = options_.makePort();
    timers_[index] = options_.makeTimer();
    ch.pCp = ports_[index].get();
    ch.pTimer = timers_[index].get();
    ch.LedR.tbtn = lamps_[2 * index];
    ch.LedT.tbtn = lamps_[2 * index + 1];
    platform::SerialPort& port = *ports_[index];
    port.onData = [this, &ch](std::span<const std::uint8_t> bytes, std::uint16_t err) { OnPortData(ch, bytes, err); };
    port.onModemStatus = [this, &ch](std::uint8_t ms) { OnModemStatus(ch, ms); };
    port.onFailed = [this, &ch](const std::string& reason) { OnPortFailed(ch, reason); };
}

// ---------------------------------------------------------------- actions and menus

void TfmMain::BuildActions() {
    // The main window's shortcuts act while any window of the program is active (an editor, the
    // link test window, the modem window), as long as no modal dialog is open; the view actions
    // and the help key act only in the main window (below).
    auto make = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcutContext(Qt::ApplicationShortcut);
        addAction(a);
        return a;
    };
    for (int i = 0; i < 12; ++i) {
        const int n = i + 1;
        alSeTe_[i] = make(("aSeTe" + std::to_string(n)).c_str());
        alSeLi_[i] = make(("aSeLi" + std::to_string(n)).c_str());
        alPaTe_[i] = make(("aPaTe" + std::to_string(n)).c_str());
        alPaLi_[i] = make(("aPaLi" + std::to_string(n)).c_str());
        connect(alSeTe_[i], &QAction::triggered, this, [this, n] { aSeTeClick(n); });
        connect(alSeLi_[i], &QAction::triggered, this, [this, n] { aSeLiClick(n); });
        connect(alPaTe_[i], &QAction::triggered, this, [this, n] { aPaTeClick(n); });
        connect(alPaLi_[i], &QAction::triggered, this, [this, n] { aPaLiClick(n); });
    }
    static const char* const kView[] = {"aZeit", "aLink", "aFLog", "aFKomp", "aFLogN",
                                        "aFByte", "aFCsv", "aAusgLog", "aAusgOnl", "aStObj"};
    for (const char* name : kView) alView_.push_back(make(name));
    // The digit keys of the views belong to the main window alone.
    for (int i = 0; i < 7; ++i) alView_[i]->setShortcutContext(Qt::WindowShortcut);
    for (int i = 0; i < 7; ++i) {
        QAction* a = alView_[i];
        a->setCheckable(true);
        a->setData(i + 1);
        a->setShortcut(QKeySequence(Qt::Key_1 + i));
        a->setShortcutVisibleInContextMenu(false);
    }
    connect(alView_[0], &QAction::triggered, this, [this] { aLkUndZtClick(1); });
    connect(alView_[1], &QAction::triggered, this, [this] { aLkUndZtClick(2); });
    auto* formats = new QActionGroup(this);
    for (int i = 2; i < 7; ++i) {
        formats->addAction(alView_[i]);
        connect(alView_[i], &QAction::triggered, this, [this, i] { aAFormatClick(i + 1); });
    }
    auto* views = new QActionGroup(this);
    for (int i = 7; i < 9; ++i) {
        alView_[i]->setCheckable(true);
        views->addAction(alView_[i]);
        alView_[i]->setShortcutVisibleInContextMenu(false);
    }
    connect(alView_[7], &QAction::triggered, this, [this] { aAusgLogClick(); });
    connect(alView_[8], &QAction::triggered, this, [this] { aAusgOnlClick(); });

    aGoOnl_ = make("aGoOnl");
    aGoOffl_ = make("aGoOffl");
    aLogDel_ = make("aLogDel");
    aAFilter_ = make("aAFilter");
    aAFiltAE_ = make("aAFiltAE");
    aHelpF1_ = make("aHelpF1");
    aTextLoad_ = make("aTextLoad");
    aLogDel_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    aHelpF1_->setShortcut(QKeySequence(Qt::Key_F1));
    // Every window shows its own help with F1.
    aHelpF1_->setShortcutContext(Qt::WindowShortcut);
    connect(aGoOnl_, &QAction::triggered, this, [this] { aGoOnlClick(); });
    connect(aGoOffl_, &QAction::triggered, this, [this] { aGoOfflClick(); });
    connect(aLogDel_, &QAction::triggered, this, [this] { aLogDelClick(); });
    connect(aAFiltAE_, &QAction::triggered, this, [this] { AFiltAEClick(); });
    connect(aAFilter_, &QAction::triggered, this, [this] { aAFilterClick(); });
    connect(aHelpF1_, &QAction::triggered, this, [this] { ShowHelp(140, this); });
    connect(aTextLoad_, &QAction::triggered, this, [this] { ShowFileDialogLoadText(); });
}

void TfmMain::BuildMenus() {
    auto menu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        menus_.push_back(m);
        return m;
    };
    auto item = [this](QMenu* m, const char* name) {
        QAction* a = m->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    // A submenu of the 12 telegram or list actions; their captions are made anew as it opens.
    auto itemMenu = [this](QMenu* parent, const char* name, const std::array<QAction*, 12>& actions, bool telegrams) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        for (QAction* a : actions) m->addAction(a);
        parent->addMenu(m);
        if (telegrams) connect(m, &QMenu::aboutToShow, this, [this] { ShowSeTeCaptions(); });
        else connect(m, &QMenu::aboutToShow, this, [this] { ShowSeLiCaptions(); });
        return m;
    };

    // File
    QMenu* miFile = menu("miFile");
    miFile->addAction(aLogDel_);
    connect(item(miFile, "miLogOp"), &QAction::triggered, this, [this] { ShowFileDialogOpenLog(); });
    connect(item(miFile, "miLogSav"), &QAction::triggered, this, [this] { ShowFileDialogSaveLog(); });
    connect(item(miFile, "miLogDrucken"), &QAction::triggered, this, [this] { miLogDruckenClick(); });
    miFile->addSeparator();
    connect(item(miFile, "miSeTeLoad"), &QAction::triggered, this, [this] { ShowFileDialogLoadSe(); });
    connect(item(miFile, "miSeTeSav"), &QAction::triggered, this, [this] { ShowFileDialogSaveSe(); });
    miFile->addSeparator();
    miFile->addAction(aTextLoad_);
    connect(item(miFile, "aTextClear"), &QAction::triggered, this, [this] { aTextClearClick(); });
    miFile->addSeparator();
    connect(item(miFile, "miExit"), &QAction::triggered, this, [this] { close(); });
    mruFile_ = new RecentFiles(miFile, [this](const std::string& name) { mruFileClick(name); });

    // Mode
    QMenu* miMode = menu("miMode");
    miMode->addAction(aGoOnl_);
    miMode->addAction(aGoOffl_);
    miMode->addSeparator();
    connect(item(miMode, "miLinkT1"), &QAction::triggered, this, [this] { LnkOpen(1, this); });
    connect(item(miMode, "miLinkT2"), &QAction::triggered, this, [this] { LnkOpen(2, this); });
    miOnline_ = aGoOnl_;
    miOffline_ = aGoOffl_;
    aGoOnl_->setCheckable(true);
    aGoOffl_->setCheckable(true);

    // Send
    QMenu* miSend = menu("miSend");
    miSeTel_ = itemMenu(miSend, "miSeTel", alSeTe_, true);
    miSeList_ = itemMenu(miSend, "miSeList", alSeLi_, false);
    miSeStop_ = item(miSend, "miSeStop");
    connect(miSeStop_, &QAction::triggered, this, [this] { miSeStopClick(); });
    connect(miSend, &QMenu::aboutToShow, this, [this] { miSendClick(); });

    // View: 11 items, separators included; the popup menu repeats them.
    QMenu* miView = menu("miView");
    pmMain_ = new QMenu(this);
    pmMain_->setObjectName(QStringLiteral("pmMain"));
    for (QMenu* m : {miView, pmMain_}) {
        m->addAction(alView_[0]);
        m->addAction(alView_[1]);
        m->addSeparator();
        for (int i = 2; i < 7; ++i) m->addAction(alView_[i]);
        m->addSeparator();
        m->addAction(alView_[7]);
        m->addAction(alView_[8]);
    }
    // The popup shows the View items without their keys; the menu gets them back afterwards.
    connect(pmMain_, &QMenu::aboutToShow, this, [this] {
        const auto acts = pmMain_->actions();
        for (int i = 0; i < acts.size(); ++i)
            if (!acts[i]->isSeparator()) acts[i]->setText(Txt(532 + i));
    });
    connect(pmMain_, &QMenu::aboutToHide, this, [this] { SetShortCuts(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmMain_->popup(mapToGlobal(p)); });

    // Parameters
    QMenu* miPara = menu("miPara");
    miParTel_ = itemMenu(miPara, "miParTel", alPaTe_, true);
    miParList_ = itemMenu(miPara, "miParList", alPaLi_, false);
    miPara->addSeparator();
    miSpr_ = new QMenu(this);
    miSpr_->setObjectName(QStringLiteral("miSpr"));
    auto* langs = new QActionGroup(this);
    for (int i = 0; i < 2; ++i) {
        miLang_[i] = miSpr_->addAction(QString());
        miLang_[i]->setObjectName(i == 0 ? QStringLiteral("miGer") : QStringLiteral("miUsa"));
        miLang_[i]->setCheckable(true);
        miLang_[i]->setData(i);
        langs->addAction(miLang_[i]);
        connect(miLang_[i], &QAction::triggered, this, [this, i] { miGerClick(i); });
    }
    miPara->addMenu(miSpr_);
    connect(item(miPara, "miTelSize"), &QAction::triggered, this, [this] { miTelSizeClick(); });
    connect(item(miPara, "miFrbTyp"), &QAction::triggered, this, [this] { EditTypUrsFarben(*AllgVar.pft, 1); });
    connect(item(miPara, "miFrbUrs"), &QAction::triggered, this, [this] { EditTypUrsFarben(*AllgVar.pfu, 0); });
    miPara->addSeparator();
    connect(item(miPara, "miEmSe1"), &QAction::triggered, this, [this] { miEmSeClick(core::ComVar1); });
    connect(item(miPara, "miEmSe2"), &QAction::triggered, this, [this] { miEmSeClick(core::ComVar2); });
    miPara->addSeparator();
    connect(item(miPara, "miAllg"), &QAction::triggered, this, [this] { miAllgClick(); });
    connect(item(miPara, "miOpt"), &QAction::triggered, this, [this] { miOptClick(); });
    connect(item(miPara, "WaehlModem"), &QAction::triggered, this, [this] { WahlZeigen(this); });

    // Filter
    QMenu* miFilt = menu("miFilt");
    miFilt->addAction(aAFilter_);
    miFilt->addAction(aAFiltAE_);
    connect(item(miFilt, "miLFilter"), &QAction::triggered, this, [this] { miLFiltClick(); });

    // Help
    QMenu* miHelp = menu("miHelp");
    // F1 on an open menu shows the help of that menu (contexts 1000, 2000, ... in menu order).
    for (QMenu* m : menus_) m->installEventFilter(this);
    connect(item(miHelp, "miHelp2"), &QAction::triggered, this, [this] { ShowHelp(110, this); });
    connect(item(miHelp, "miVersion"), &QAction::triggered, this, [this] { miInfoClick(); });
}

void TfmMain::BuildToolBars() {
    // The main menu is a tool bar of drop-down buttons, in menu order.
    tbrMenu_ = addToolBar(QStringLiteral("tbrMenu"));
    tbrMenu_->setObjectName(QStringLiteral("tbrMenu"));
    tbrMenu_->setMovable(false);
    tbrMenu_->setFont(BarFont());
    tbrMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QMenu* m : menus_) {
        auto* b = new QToolButton(tbrMenu_);
        b->setObjectName(m->objectName() + QStringLiteral("Button"));
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAutoRaise(true);
        b->setFont(BarFont());
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        tbrMenu_->addWidget(b);
    }
    tbrLed_ = addToolBar(QStringLiteral("tbrLed"));
    tbrLed_->setObjectName(QStringLiteral("tbrLed"));
    tbrLed_->setMovable(false);
    static const char* const kLamp[] = {"tbtnR1", "tbtnT1", "tbtnR2", "tbtnT2"};
    for (int i = 0; i < 4; ++i) {
        lamps_[i] = new LampButton(i % 2 == 0 ? 0 : 2, tbrLed_);
        lamps_[i]->setObjectName(QString::fromLatin1(kLamp[i]));
        if (i == 2) tbrLed_->addSeparator();
        tbrLed_->addWidget(lamps_[i]);
    }
    tbrBtn_ = addToolBar(QStringLiteral("tbrBtn"));
    tbrBtn_->setObjectName(QStringLiteral("tbrBtn"));
    tbrBtn_->setMovable(false);
    tbtnOnl_ = new QToolButton(tbrBtn_);
    tbtnOnl_->setObjectName(QStringLiteral("tbtnOnl"));
    tbtnOnl_->setCheckable(true);
    tbtnOnl_->setAutoRaise(true);
    connect(tbtnOnl_, &QToolButton::clicked, this, [this] { aGoOnlClick(); });
    tbrBtn_->addWidget(tbtnOnl_);
    tbrBtn_->addSeparator();
    tbtnTel_ = new QToolButton(tbrBtn_);
    tbtnTel_->setObjectName(QStringLiteral("tbtnTel"));
    tbtnTel_->setCheckable(true);
    tbtnTel_->setAutoRaise(true);
    connect(tbtnTel_, &QToolButton::clicked, this, [this] { aAusgLogClick(); });
    tbrBtn_->addWidget(tbtnTel_);
}

QAction* TfmMain::FindAction(const QString& name) const { return findChild<QAction*>(name); }

QStringList TfmMain::RecentNames() const {
    QStringList l;
    for (const auto& n : mruFile_->Names()) l << Q(n);
    return l;
}

// ---------------------------------------------------------------- command line

bool TfmMain::HasExt(const std::string& name, int n) { return core::HasExt(name, n); }

bool TfmMain::FileExistsMsg(const std::string& name) {
    // Only a regular file counts: a folder, a FIFO or a device of that name is not a file to
    // load, and the message says so rather than that nothing is there.
    const std::string message = core::FileToLoadMessage(name);
    if (message.empty()) return true;
    core::Meldung(message, platform::DialogType::Warning);
    return false;
}

std::string TfmMain::DefaultSeFile() {
    const std::string last = Setup.paramFile.str();
    return last.empty() ? core::DateiName(core::kTxtParamFile) : last;
}

void TfmMain::ReadCmdLine(const std::vector<std::string>& args) {
    AllgVar.dtSeTeLi.clear();
    AllgVar.dtOaTxt.clear();
    AllgVar.dtLog = core::DateiName(core::kTxtLogFile);
    AllgVar.logopt = false;
    const core::CmdLine cmd =
        core::ParseCmdLine(args, [](const std::string& raw) { return FileExistsMsg(AbsoluteName(raw)); });
    if (!cmd.logFile.empty()) {
        AllgVar.logopt = true;
        AllgVar.dtLog = AbsoluteName(cmd.logFile);
    }
    bool paramGiven = !cmd.paramFile.empty();
    if (paramGiven) AllgVar.dtSeTeLi = AbsoluteName(cmd.paramFile);
    if (!cmd.nameTableFile.empty()) AllgVar.dtOaTxt = AbsoluteName(cmd.nameTableFile);
    if (cmd.startOnline >= 0) Setup.startOnline = static_cast<std::uint8_t>(cmd.startOnline);
    if (AllgVar.dtSeTeLi.empty()) AllgVar.dtSeTeLi = DefaultSeFile();
    if (log::ParLoad(AllgVar.dtSeTeLi) == 0 && paramGiven) {
        // A parameter file that could not be loaded does not stay the current one: the default
        // parameter file takes its place.
        paramGiven = false;
        AllgVar.dtSeTeLi = DefaultSeFile();
        if (log::ParLoad(AllgVar.dtSeTeLi) == 0) AllgVar.dtSeTeLi = core::DateiName(core::kTxtParamFile);
    }
    log::LogStatus opened = log::LogOpen(AllgVar.dtLog, false);
    // A log that cannot be written at an online start is told once, by the tick that takes the
    // program offline before any port opens (with the file and the reason).
    if (core::SetupOnline() && AllgVar.logerr) opened.writeFailed = false;
    log::LogReport(opened);
    if (paramGiven && !AllgVar.logopt) log::ParLoad(AllgVar.dtSeTeLi);
    if (AllgVar.dtOaTxt.empty()) {
        AllgVar.dtOaTxt = core::DatPfad(core::kTxtNameTableFile);
        std::error_code ec;
        if (!std::filesystem::exists(AllgVar.dtOaTxt, ec))
            AllgVar.dtOaTxt = AllgVar.ProgDir + core::TxtHolen(core::kTxtNameTableFile);
    }
}

// ---------------------------------------------------------------- texts and shortcuts

void TfmMain::ApplyTexts() {
    // The toolkit's own texts (questions' buttons, file dialogs, key names) and the dates first:
    // the shortcuts set below are shown in the language's key names.
    SetToolkitLanguage(std::clamp(Setup.language, 0, 1));
    // Menu titles on the tool buttons.
    const auto buttons = tbrMenu_->findChildren<QToolButton*>();
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        for (QToolButton* b : buttons)
            if (b->menu() == menus_[i]) b->setText(Txt(504 + static_cast<int>(i)));
        menus_[i]->setTitle(Txt(504 + static_cast<int>(i)));
    }
    // The fixed items of each menu, separators counted.
    static const int kBase[] = {1350, 523, 528, 532, 1440, 683, 689};
    static const int kFixed[] = {12, 5, 3, 11, 14, 3, 2};
    for (std::size_t m = 0; m < menus_.size(); ++m) {
        const auto acts = menus_[m]->actions();
        for (int i = 0; i < kFixed[m] && i < acts.size(); ++i) {
            if (acts[i]->isSeparator()) continue;
            acts[i]->setText(Txt(kBase[m] + i));
        }
    }
    for (int i = 0; i < 2; ++i) miLang_[i]->setText(Txt(927 + i));
    const int lang = std::clamp(Setup.language, 0, 1);
    miLang_[lang]->setChecked(true);
    area_->Grid().InitGrid();
    // The recent files, stored newest first, are added from the last to the first.
    mruFile_->Clear();
    const int count = core::SetupRecentCount();
    for (int i = count - 1; i >= 0; --i) {
        const std::string name = Setup.recent[i].str();
        std::error_code ec;
        if (!name.empty() && std::filesystem::exists(name, ec)) mruFile_->Add(name);
    }
    for (int i = 0; i < 4; ++i) lamps_[i]->setToolTip(Txt(1154 + i));
    // Every panel shown, the send items' captions and the port notice take the texts in force
    // (the name-table panel stays empty until the delayed start has loaded its file).
    ShowAllState();
    if (!bar_->PanelText(5).empty()) ShowOaTxtPanel();
    ShowSeTeCaptions();
    ShowSeLiCaptions();
    ShowPortNotice();
    LoadNameTab(AllgVar.ProgDir + core::TxtHolen(281));
    SetShortCuts();
}

void TfmMain::SetShortCuts() {
    auto on = [](int option) { return Setup.options[option] != 0; };
    auto keys = [](const std::array<QAction*, 12>& list, bool enabled, Qt::KeyboardModifiers mods) {
        for (int i = 0; i < 12; ++i)
            list[i]->setShortcut(enabled ? QKeySequence(mods | (Qt::Key_F1 + i)) : QKeySequence());
    };
    // Qt fires neither of two actions that share a key: F8 and F9 go to the toggling action, and
    // the other one shows the key as text only.
    const bool f8 = on(core::kOptF8Online);
    const bool f9 = on(core::kOptF9View);
    aGoOnl_->setShortcut(f8 ? QKeySequence(Qt::Key_F8) : QKeySequence());
    aGoOffl_->setShortcut(QKeySequence());
    aGoOffl_->setText(Txt(524) + (f8 ? QStringLiteral("\tF8") : QString()));
    // While another window is active the toggling view action is disabled (ActiveFormChange), and
    // F9 shows the online view.
    const bool toggleF9 = alView_[7]->isEnabled();
    alView_[7]->setShortcut(f9 && toggleF9 ? QKeySequence(Qt::Key_F9) : QKeySequence());
    alView_[8]->setShortcut(f9 && !toggleF9 ? QKeySequence(Qt::Key_F9) : QKeySequence());
    alView_[8]->setText(Txt(542) + (f9 ? QStringLiteral("\tF9") : QString()));
    // While an editor is open, F12 is the editor's key (its pick list), not the display filter's.
    aAFilter_->setShortcut(on(core::kOptF12Filter) && AllgVar.ParaSeTeLi == 0 ? QKeySequence(Qt::Key_F12) : QKeySequence());
    aAFiltAE_->setShortcut(on(core::kOptF11Filter) ? QKeySequence(Qt::Key_F11) : QKeySequence());
    keys(alPaTe_, on(core::kOptShiftFnTel), Qt::ShiftModifier);
    keys(alSeTe_, on(core::kOptAltFnTel), Qt::AltModifier);
    keys(alPaLi_, on(core::kOptShiftCtrlFnList), Qt::ShiftModifier | Qt::ControlModifier);
    keys(alSeLi_, on(core::kOptCtrlFnList), Qt::ControlModifier);
}

void TfmMain::ShowCaption() {
    const std::string file = std::filesystem::path(AllgVar.dtSeTeLi).filename().string();
    const QString caption = Q(core::PnrStr()) + Txt(499) + Q(file);
    setWindowTitle(caption);
}

// ---------------------------------------------------------------- placement

void TfmMain::RestorePlacement() {
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    if (Setup.winState == 0) return;
    // A placement from another screen layout, or one a damaged settings file holds (a width of
    // millions, a negative height), is brought onto a screen and into a size the window can take,
    // and the settings keep that placement from now on instead of the damaged one.
    // The frame is part of what must fit: its margins are known once the platform window exists.
    if (windowHandle() == nullptr) create();
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QRect r =
        platform::PlacementOnScreen(Setup.winLeft, Setup.winTop, Setup.winWidth, Setup.winHeight, minimumSize(), frame);
    const int state = Setup.winState == 3 ? 3 : 1;  // any other state counts as normal
    if (r.top() != Setup.winTop || r.left() != Setup.winLeft || r.height() != Setup.winHeight || r.width() != Setup.winWidth ||
        state != Setup.winState) {
        Setup.winState = state;
        Setup.winTop = r.top();
        Setup.winLeft = r.left();
        Setup.winHeight = r.height();
        Setup.winWidth = r.width();
        // Written at once: a program ended by a crash does not meet the damaged placement again.
        core::SettingsChanged();
    }
    setGeometry(r);
    if (state == 3) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::SavePlacement() {
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) {
        Setup.winState = 1;
    } else if (s & Qt::WindowMaximized) {
        Setup.winState = 3;
    } else {
        Setup.winState = 1;
        const QRect g = geometry();
        Setup.winTop = g.top();
        Setup.winLeft = g.left();
        Setup.winHeight = g.height();
        Setup.winWidth = g.width();
    }
}

// ---------------------------------------------------------------- window messages

void TfmMain::OnPost(int message, std::intptr_t wparam, std::intptr_t /*lparam*/) {
    switch (message) {
        case platform::WM_ANZEIGEN:
            showNormal();
            raise();
            break;
        case platform::WM_SPRACHE:
            WMLanguage();
            break;
        case platform::WM_COMSCHRITT:
            // Only a channel record of this program is run.
            if (wparam == reinterpret_cast<std::intptr_t>(&core::ComVar1)) WMComStep(core::ComVar1);
            else if (wparam == reinterpret_cast<std::intptr_t>(&core::ComVar2)) WMComStep(core::ComVar2);
            break;
        case platform::WM_LOGAUSGABE:
            if (!closed_) area_->WMLogUpdate(static_cast<int>(wparam & 0xFFFF));
            break;
        case platform::WM_SELISCHRITT:
            WMSeLiStep();
            break;
        default:
            break;
    }
}

int TfmMain::StatusGridBottom() const {
    const QWidget& grid = area_->Grid();
    return area_->mapTo(this, QPoint(0, grid.isVisible() ? grid.geometry().bottom() : 0)).y();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        for (std::size_t i = 0; i < menus_.size(); ++i) {
            if (watched != menus_[i]) continue;
            menus_[i]->close();
            ShowHelp(1000 * static_cast<int>(i + 1), this);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TfmMain::keyPressEvent(QKeyEvent* e) {
    // In the online view the keys reach the window; the log view's scroll bar takes its own.
    if (!area_->TelKeyDown(e->key())) QMainWindow::keyPressEvent(e);
}

void TfmMain::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) ActiveFormChange();
    QMainWindow::changeEvent(e);
}

void TfmMain::ActiveFormChange() {
    // The view actions up to the toggling one follow the main window's activity; its popup menus
    // leave it active.
    const bool active = isActiveWindow();
    if (alView_[7]->isEnabled() == active) return;
    for (int i = 0; i < 8; ++i) alView_[static_cast<std::size_t>(i)]->setEnabled(active);
    SetShortCuts();
}

void TfmMain::closeEvent(QCloseEvent* e) {
    if (closed_ || FormCloseQuery(true)) {
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace z102::ui

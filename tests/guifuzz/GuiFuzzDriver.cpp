// The driver of the window fuzz test: the program's start and end, the phases, the random input
// for the main window, its dialogs, menus and other windows, and the bytes on its serial ports.

#include "tests/guifuzz/GuiFuzzDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/BenchLog.h"
#include "core/DataDir.h"
#include "core/ProgStart.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "link/Ft12.h"
#include "log/LogStore.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/guifuzz/FuzzReport.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainWindow.h"

namespace z102::guifuzz {

namespace fs = std::filesystem;
using core::AllgVar;
using core::Setup;

namespace {

// Counts how deeply event deliveries are nested. Each delivery through FuzzApplication::notify
// raises it for its duration, and a nested event loop (a dialog's exec, a message box) runs inside
// some delivery. So a Step that sees 1 was delivered straight from the driver's own loop, with no
// dialog loop beneath it.
int g_depth = 0;  // nesting of event deliveries (FuzzApplication::notify)

// Steady time in milliseconds. The run's length and the 60 s close limit are measured on it, so
// changes of the wall clock do not shorten or stretch them.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Builds the text that names a widget in traces, failure reports and the per-window statistics:
// the class name, then "/objectName" when one is set, then the quoted title for top-level windows.
// A QDialog named dlg with the title Options becomes QDialog/dlg "Options".
std::string Name(const QWidget* w) {
    if (w == nullptr) return "(none)";
    std::string n = w->metaObject()->className();
    if (!w->objectName().isEmpty()) n += "/" + w->objectName().toStdString();
    if (w->isWindow() && !w->windowTitle().isEmpty()) n += " \"" + w->windowTitle().toStdString() + "\"";
    return n;
}

// A message on one line, shortened, for the trace.
std::string OneLine(const std::string& s) {
    std::string r;
    for (const char c : s) {
        // The limit is checked before each character is added. A 100-character message yields its
        // first 90 characters plus "...", while a message of exactly 90 characters stays whole
        // without the dots.
        if (r.size() >= 90) {
            r += "...";
            break;
        }
        r += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return r;
}

// The modifiers come first, always in the order Shift, Ctrl, Alt. A stroke with Control and Shift
// on F12 reads "Shift+Ctrl+F12". A key that QKeySequence cannot name is written as hex, so the
// trace still shows which key it was.
std::string KeyName(const KeyStroke& k) {
    std::string s;
    if (k.mods.testFlag(Qt::ShiftModifier)) s += "Shift+";
    if (k.mods.testFlag(Qt::ControlModifier)) s += "Ctrl+";
    if (k.mods.testFlag(Qt::AltModifier)) s += "Alt+";
    const QString name = QKeySequence(k.key).toString();
    s += name.isEmpty() ? "0x" + QString::number(k.key, 16).toStdString() : name.toStdString();
    return s;
}

// A shown window of its own: not a drop-down, a tool tip or a splash screen.
bool IsOwnWindow(const QWidget* w) {
    // Modal windows are not excluded here. OtherWindows drops them, because Act reaches them
    // through activeModalWidget.
    const Qt::WindowType t = w->windowType();
    return w->isWindow() && w->isVisible() && t != Qt::Popup && t != Qt::ToolTip && t != Qt::SplashScreen;
}

// The phases (Driver::Phase) in order: online view, log view, the tour, online view and log view
// with a display filter, free play. The tour lasts until every item of it was opened.
constexpr std::array kPhases = {0, 1, 4, 2, 3, 5};

// The tour: every menu command that opens a dialog or a window, the menus and the popup menu,
// the telegram and send-list editors, and a few commands that ask a question or change files.
constexpr std::array kTour = {
    "miEmSe1",    "miEmSe2",  "miAllg",    "aAFilter",  "miLFilter", "miOpt",     "miTelSize", "miFrbTyp",
    "miFrbUrs",   "miLinkT1", "miLinkT2",  "WaehlModem", "miLogDrucken", "miVersion", "miHelp2", "aHelpF1",
    "miLogOp",    "miLogSav", "miSeTeLoad", "miSeTeSav", "aTextLoad", "aTextClear", "aLogDel",  "aAFiltAE",
    "menu:File",  "menu:Mode", "menu:Send", "menu:View", "menu:Para", "menu:Filt", "menu:Help", "popup",
    "pick:9",     "pick:10",  "aPaTe1",    "aPaTe7",    "aPaLi1",    "aPaLi12",
};

// The filter dialog's fields of type identification (9) and cause (10) offer the pick list.
constexpr int kPickTagType = 9;
// ActDialog compares these numbers with the "tag" property of the filter dialog's QLineEdit
// fields.
constexpr int kPickTagCause = 10;

}  // namespace

// ---------------------------------------------------------------- application

bool FuzzApplication::notify(QObject* receiver, QEvent* e) {
    // Wraps every delivery so Depth() can tell nested event loops from the outer one. The result
    // of QApplication::notify is passed back unchanged.
    ++g_depth;
    const bool r = QApplication::notify(receiver, e);
    --g_depth;
    return r;
}

int FuzzApplication::Depth() { return g_depth; }

// ---------------------------------------------------------------- messages

class Driver::Prompt final : public platform::Prompt {
public:
    // Routes every question the program asks through the platform layer to the driver. The driver
    // answers it or shows a real box, so no prompt waits for a person.
    explicit Prompt(Driver& d) : d_(d) {}
    // The answer is whatever PromptAnswer chooses for these buttons.
    platform::Answer Show(const std::string& message, platform::DialogType type, platform::Buttons buttons) override {
        return d_.PromptAnswer(message, type, buttons);
    }
    // A centred message has no answer, so it is handled as a message with only an OK button and
    // the chosen answer is dropped.
    void ShowCentred(const std::string& message, platform::DialogType type) override {
        d_.PromptAnswer(message, type, platform::Buttons::Ok);
    }

private:
    // Not owned. The Driver owns this Prompt through prompt_ and so outlives it.
    Driver& d_;
};

// Each message is counted and traced, then answered in one of three ways. While finishing, it is
// answered at once. Otherwise a real message box appears with a chance of 250 in 1000, at most
// three deep. In all other cases a random answer among the offered buttons is returned.
platform::Answer Driver::PromptAnswer(const std::string& message, platform::DialogType /*type*/,
                                      platform::Buttons buttons) {
    ++stats_.messages;
    Trace("message: %s", OneLine(message).c_str());
    using platform::Answer;
    using platform::Buttons;
    // While windows close at the end, no box may open and no random answer may be drawn. OK-type
    // questions get Ok and the others get No, so a YesNoCancel question is answered No, never
    // Cancel.
    if (finishing_) return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::No;
    // A real message box runs its own event loop: the program's timers, the ports and the stream
    // go on meanwhile, as they do while a user reads the message.
    if (messageDepth_ < 3 && rng_.Permille(250)) {
        ++stats_.messageBoxes;
        // messageDepth_ counts boxes that are open inside one another. Such a box runs its own
        // loop, that loop runs Steps, and those Steps can bring more prompts; the limit of three
        // stops that chain.
        ++messageDepth_;
        QMessageBox::StandardButtons b = QMessageBox::Ok;
        if (buttons == Buttons::YesNo) b = QMessageBox::Yes | QMessageBox::No;
        if (buttons == Buttons::YesNoCancel) b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        if (buttons == Buttons::OkCancel) b = QMessageBox::Ok | QMessageBox::Cancel;
        // The box is parented to the main window only while it is shown. After a close, the box
        // stands alone.
        QWidget* parent = MainUp() ? main_.get() : nullptr;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Zedra102"), QString::fromStdString(message), b, parent);
        const int r = box.exec();
        --messageDepth_;
        Trace("message box answered %d", r);
        switch (r) {
            case QMessageBox::Yes: return Answer::Yes;
            case QMessageBox::No: return Answer::No;
            case QMessageBox::Cancel: return Answer::Cancel;
            // Any other result, such as Ok or a box closed without Yes, No or Cancel, maps to the
            // least committal answer the buttons allow: No for YesNo, Cancel for YesNoCancel and
            // Ok otherwise. An OkCancel box answered with Ok also lands here and gives Ok.
            default: return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
        }
    }
    switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        // Each offered answer is equally likely: one half for two buttons, one third each for
        // YesNoCancel.
        case Buttons::YesNo: return rng_.Below(2) == 0 ? Answer::Yes : Answer::No;
        case Buttons::YesNoCancel: {
            const int i = rng_.Below(3);
            return i == 0 ? Answer::Yes : i == 1 ? Answer::No : Answer::Cancel;
        }
        case Buttons::OkCancel: return rng_.Below(2) == 0 ? Answer::Ok : Answer::Cancel;
    }
    // Reached only for a Buttons value that the switch does not list.
    return Answer::Ok;
}

// ---------------------------------------------------------------- start and end

Driver::Driver(RunSettings settings)
    : settings_(std::move(settings)), rng_(settings_.seed), prompt_(std::make_unique<Prompt>(*this)) {
    // The driver's prompt, clock, cursor and posting services replace the installed ones for the
    // program. Install returns the previous set, which the destructor puts back.
    oldServices_ = platform::Install({prompt_.get(), &clock_, &cursor_, &post_});
}

Driver::~Driver() {
    // The program is stopped while the driver's services are still installed, so its shutdown
    // still talks to them.
    StopProgram();
    platform::Install(oldServices_);
}

// Starts the program's core. Any nonzero result from ProgStartInit, or AllgVar.first left false,
// ends the run as a failure. The random user choices below are drawn only on the first start; a
// restart keeps whatever the program now holds, so the random stream differs between the two
// cases.
void Driver::StartProgram(bool first) {
    core::Z2DatInit();
    if (core::ProgStartInit(settings_.programFolder) != 0 || !AllgVar.first) Fail("the program did not start");
    if (!first) return;
    // What the user chose before: language, function keys, daily logs, the channels and their roles.
    const int language = rng_.Below(2);
    if (language != Setup.language) {
        Setup.language = language;
        if (!core::TxtLaden(language, true)) Fail("the program texts of language %d did not load", language);
    }
    // Each of the eight options is on with a chance of 800 in 1000. The daily-log option is then
    // drawn again with its own, much smaller chance.
    for (int i = 0; i < 8; ++i) Setup.options[i] = rng_.Permille(800) ? 1 : 0;
    Setup.options[core::kOptDailyLog] = rng_.Permille(100) ? 1 : 0;
    Setup.startOnline = static_cast<std::uint8_t>(rng_.Below(2));
    Setup.startOnlineView = static_cast<std::uint8_t>(rng_.Below(2));
    core::ParAlg.maxlog = 1;  // a small ring that the streams wrap round
    core::ComVar1.bp.cnr = 1;
    // The second channel gets number 2 with a chance of 800 in 1000 and is otherwise set to 0.
    core::ComVar2.bp.cnr = rng_.Permille(800) ? 2 : 0;
    static constexpr std::array<std::int32_t, 5> kRoles = {link::kFktNone, link::kFktPollingMaster, link::kFktSecondary,
                                                            link::kFktMonitor, link::kFktTextLines};
    // Both channels draw their roles independently, so they may get the same role.
    core::ComVar1.bp.fkt = rng_.Pick(kRoles);
    core::ComVar2.bp.fkt = rng_.Pick(kRoles);
    Trace("start: language %d, roles %d/%d, online %d, online view %d", language, core::ComVar1.bp.fkt,
          core::ComVar2.bp.fkt, Setup.startOnline, Setup.startOnlineView);
}

// Does nothing when no main window exists. The destructor's call after Run's own call is therefore
// a no-op.
void Driver::StopProgram() {
    if (!main_) return;
    main_.reset();
    // The pointers in ports_ do not own their ports; they are cleared so that no later Feed
    // reaches a port of the ended program. seen_ is cleared with them because its windows belonged
    // to that program.
    ports_.clear();
    seen_.clear();
    core::ProgStartFinal();
    core::ReleaseInstanceSlots();
}

void Driver::CreateMain(std::vector<std::string> args) {
    ui::MainOptions o;
    o.args = std::move(args);
    o.runTimer = false;  // the driver runs the tick, so a seed gives the same order of ticks and input
    // The factory notes each port's address for Feed before passing the port itself to the
    // program.
    o.makePort = [this] {
        auto p = std::make_unique<fakes::FakeSerialPort>();
        ports_.push_back(p.get());
        return p;
    };
    // The program's port scan always finds COM1, COM2 and COM3.
    o.scanPorts = [] { return std::vector<int>{1, 2, 3}; };
    main_ = std::make_unique<ui::TfmMain>(std::move(o));
    // Shown and activated so the main window's shortcuts react to the first keys.
    main_->show();
    main_->activateWindow();
}

// Closing the window hides it. This turns false as soon as the stream closes the window, even
// while the object still exists.
bool Driver::MainUp() const { return main_ && main_->isVisible(); }

// True only when no drop-down, no modal dialog and no other window is open. Only then may the
// phase change or the tour open its next item.
bool Driver::Quiet() const {
    return QApplication::activePopupWidget() == nullptr && QApplication::activeModalWidget() == nullptr &&
           OtherWindows().empty();
}

std::vector<QWidget*> Driver::OtherWindows() const {
    std::vector<QWidget*> v;
    // The list follows the order of QApplication::topLevelWidgets().
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main_.get() && IsOwnWindow(w) && !w->isModal()) v.push_back(w);
    return v;
}

void Driver::Restart() {
    ++stats_.restarts;
    Trace("restart: the main window was closed; the program ends and starts again");
    StopProgram();
    StartProgram(false);
    CreateMain(RandomCommandLine());
    // With phaseEnd_ at 0, the next NextPhase starts the same phase again with a new length
    // instead of moving on to the next one.
    phaseEnd_ = 0;
}

std::vector<std::string> Driver::RandomCommandLine() {
    // Files of the run (logs, parameter and name-table files, copies and junk), the words for
    // online and offline, the timing switch, anything.
    std::vector<std::string> args;
    // Half of the command lines are empty.
    if (rng_.Permille(500)) return args;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::path& dir : {fs::path(AllgVar.DataDir), fs::path(settings_.root) / "files"}) {
        std::vector<fs::path> here;
        // A directory that cannot be read sets ec and yields no entries instead of throwing.
        // Sorting makes the pick depend on the seed and the files present, not on the order the
        // file system lists them in.
        for (const auto& e : fs::directory_iterator(dir, ec)) here.push_back(e.path());
        std::sort(here.begin(), here.end());
        files.insert(files.end(), here.begin(), here.end());
    }
    const int n = rng_.Between(1, 4);
    for (int i = 0; i < n; ++i) {
        // The weights add up to 100: half the arguments are existing files, 15 percent each one of
        // the two words, 10 percent the timing switch and 10 percent a missing file.
        switch (rng_.Weighted({50, 15, 15, 10, 10})) {
            case 0:
                if (!files.empty()) args.push_back(rng_.Pick(files).string());
                break;
            case 1: args.push_back(core::TxtHolen(673)); break;
            case 2: args.push_back(core::TxtHolen(674)); break;
            // The timing switch in its two spellings.
            case 3: args.push_back(rng_.Below(2) == 0 ? "-t2" : "/T2"); break;
            default: {
                // A file with the extension of a log, a parameter file or a name table that does not exist.
                static constexpr std::array<int, 3> kExtensions = {1200, 1223, 1370};
                args.push_back("missing" + std::to_string(rng_.Below(100)) + core::TxtHolen(rng_.Pick(kExtensions)));
                break;
            }
        }
    }
    std::string line;
    // Each argument is preceded by a space, so the trace reads "command line: -t2 /T2".
    for (const std::string& a : args) line += " " + a;
    Trace("command line:%s", line.c_str());
    return args;
}

void Driver::Run() {
    startMs_ = NowMs();
    StartProgram(true);
    std::vector<std::string> args;
    // With a chance of 300 in 1000, the first start gets a log of 300 to 3000 full blocks on its
    // command line.
    if (rng_.Permille(300)) {
        // A big log named on the command line: paging far, counting a filtered view in steps.
        const std::string big = settings_.root + "/files/big" + core::TxtHolen(1200);
        const int blocks = rng_.Between(300, 3000);
        Trace("command line: a log of %d full blocks", blocks);
        bench::WriteFullLog(big, blocks);
        args.push_back(big);
    }
    CreateMain(args);
    // The first Step is posted to run once loop_ has started. Each Step then posts the next one.
    QTimer::singleShot(0, this, [this] { Step(); });
    // Returns only when FinishStep calls quit after every window has closed.
    loop_.exec();
    StopProgram();
}

// ---------------------------------------------------------------- the stream

void Driver::Step() {
    // The heartbeat comes first and is given even once done_ is set, so the watchdog sees the
    // stream alive until the end.
    Beat();
    // Once done_ is set, no new Step is posted, and the chain of zero timers ends here.
    if (done_) return;
    // The next step first: when this one opens a dialog, its event loop runs the next ones.
    QTimer::singleShot(0, this, [this] { Step(); });
    ++stats_.steps;
    // The limit is in seconds. With seconds at 60, finishing starts with the first Step 60000 ms
    // after startMs_.
    if (!finishing_ && NowMs() - startMs_ >= static_cast<std::int64_t>(settings_.seconds) * 1000) {
        finishing_ = true;
        finishStartMs_ = NowMs();
        Trace("time is up: every window closes");
    }
    if (finishing_) {
        FinishStep();
        return;
    }
    if (!MainUp()) {
        // Closed for good by the stream: once every loop has ended, the program starts again.
        if (FuzzApplication::Depth() == 1 && QApplication::activeModalWidget() == nullptr &&
            QApplication::activePopupWidget() == nullptr) {
            Restart();
            return;
        }
        // While dialog loops remain, they are closed one per step until Depth() is back to 1.
        CloseTopmost();
        return;
    }
    // NextPhase itself decides, by step count, whether the phase actually changes.
    if (FuzzApplication::Depth() == 1 && Quiet()) NextPhase();
    // With ticksEvery_ at 3, the program's timer runs on steps 3, 6, 9 and so on. The phase picks
    // this spacing.
    if (stats_.steps % static_cast<std::uint64_t>(ticksEvery_) == 0) Tick();
    // In the tour phase, only a quiet outer step may open the next item, and it does so with a
    // chance of 300 in 1000. All other steps act randomly.
    if (phase_ == Phase::Tour && FuzzApplication::Depth() == 1 && Quiet() && rng_.Permille(300)) {
        TourStep();
        return;
    }
    Act();
}

// Closes one thing per step, in a fixed order: drop-downs and modal windows, then other windows,
// then the main window once no dialog loop is left. A limit of 60000 ms counts from the moment
// finishing began.
void Driver::FinishStep() {
    if (NowMs() - finishStartMs_ > 60000) {
        std::string open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) open += " " + Name(w);
        Fail("the windows did not close within 60 s:%s", open.c_str());
    }
    if (CloseTopmost()) return;
    if (const auto others = OtherWindows(); !others.empty()) {
        Trace("closing %s", Name(others.front()).c_str());
        others.front()->close();
        return;
    }
    if (FuzzApplication::Depth() != 1) return;  // the dialogs' loops end first
    if (MainUp()) {
        Trace("closing the main window");
        main_->close();
        // If the window refused to close and is still visible, CloseQuietly ends it without
        // questions.
        if (MainUp()) main_->CloseQuietly();
        return;
    }
    // Nothing is left open. done_ stops the Steps, and quit lets Run return.
    done_ = true;
    loop_.quit();
}

bool Driver::CloseTopmost() {
    // A drop-down is closed before a modal window because it may sit on top of a dialog. Returns
    // true whenever it acted on either.
    if (QWidget* p = QApplication::activePopupWidget()) {
        Trace("closing %s", Name(p).c_str());
        p->close();
        return true;
    }
    if (QWidget* m = QApplication::activeModalWidget()) {
        Trace("closing %s", Name(m).c_str());
        // A message box with buttons is answered with its first button, a dialog is rejected, and
        // anything else is asked to close.
        if (auto* box = qobject_cast<QMessageBox*>(m); box && !box->buttons().isEmpty()) box->buttons().front()->click();
        else if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
        else m->close();
        return true;
    }
    return false;
}

// Called only from quiet outer steps. phaseEnd_ at 0 means no phase has started since the run
// began or since a restart.
void Driver::NextPhase() {
    // Phases are counted in steps, so that a seed gives the same phases at the same points.
    if (phaseEnd_ != 0 && stats_.steps < phaseEnd_) return;
    // A tour outlives its step count until TourStep has gone past its last item.
    if (phase_ == Phase::Tour && !tourDone_ && phaseEnd_ != 0) return;  // the tour goes on to its end
    // Wraps through the six entries of kPhases.
    if (phaseEnd_ != 0) phaseIndex_ = (phaseIndex_ + 1) % kPhases.size();
    phase_ = static_cast<Phase>(kPhases[phaseIndex_]);
    if (phase_ == Phase::Tour) {
        tourIndex_ = 0;
        tourDone_ = false;
    }
    // Each phase lasts 400 to 1200 steps and gets its own tick spacing of 1 to 8 steps.
    phaseEnd_ = stats_.steps + static_cast<std::uint64_t>(rng_.Between(400, 1200));
    ticksEvery_ = rng_.Between(1, 8);
    ApplyPhase();
}

void Driver::ApplyPhase() {
    // Indexed by the Phase value, so the names must stay in the enum's order: 0 online view
    // through 5 free, as the kPhases comment lists them.
    static const char* const kNames[] = {"online view", "log view", "online view, display filter",
                                         "log view, display filter, offline", "tour of the dialogs", "free"};
    Trace("phase: %s", kNames[static_cast<int>(phase_)]);
    // The tour keeps the current online state and view. Every other phase sets them.
    bool online = core::SetupOnline();
    bool onlineView = Setup.startOnlineView != 0;
    bool filter = false;
    switch (phase_) {
        case Phase::OnlineView: online = true; onlineView = true; break;
        case Phase::LogView: online = true; onlineView = false; break;
        case Phase::OnlineViewFiltered: online = true; onlineView = true; filter = true; break;
        case Phase::LogViewFiltered: online = false; onlineView = false; filter = true; break;
        case Phase::Tour: break;
        case Phase::Free: filter = rng_.Below(2) == 0; break;
    }
    // The change is made through the window's own click handlers, as a user would. The handler may
    // end with the main window closed, which is why MainUp is checked again.
    if (online != core::SetupOnline()) main_->aGoOnlClick();
    if (!MainUp()) return;
    if (onlineView != (Setup.startOnlineView != 0)) main_->aAusgLogClick();
    core::T_FltDef& f = core::ParAlg.fltAnz;
    if (filter) {
        f.aktiv = 1;
        f.ein = 1;
        // The display filter gets a channel from 1 to 15.
        f.kanal = rng_.Between(1, 15);
        f.gut = static_cast<std::uint8_t>(rng_.Below(2));
        // When gut is 0, fehl is forced to 1, so at least one of the two is 1.
        f.fehl = static_cast<std::uint8_t>(f.gut != 0 ? rng_.Below(2) : 1);
    } else {
        // Only ein is cleared, so the other filter fields keep their values for a later phase.
        f.ein = 0;
    }
    main_->ShowAFltPanel();
    // The panel and the repaint request make the view show the new filter setting at once.
    log::PostLogUpdate(log::kKeyRepaint);
}

// Opens one item per call. The index moves on before the item acts, so an item that opens a
// dialog, or one that is missing, is never tried twice in one tour.
void Driver::TourStep() {
    if (tourIndex_ >= kTour.size()) {
        tourDone_ = true;
        return;
    }
    const std::string item = kTour[tourIndex_++];
    Trace("tour: %s", item.c_str());
    ++stats_.actions;
    if (item.rfind("menu:", 0) == 0) {
        // The menu's button on the tool bar.
        const QString name = QStringLiteral("mi%1Button").arg(QString::fromStdString(item.substr(5)));
        if (auto* b = main_->findChild<QToolButton*>(name); b && b->isVisible())
            Click(main_.get(), b->mapTo(main_.get(), b->rect().center()), Qt::LeftButton, {}, false);
        return;
    }
    if (item.rfind("pick:", 0) == 0) {
        // The display filter's dialog, and in it the pick list of one of its fields.
        pickTag_ = std::stoi(item.substr(5));
        if (QAction* a = main_->FindAction(QStringLiteral("aAFilter"))) a->trigger();
        pickTag_ = 0;
        return;
    }
    if (item == "popup") {
        QWidget& area = main_->Area();
        // The right button in the middle of the display area opens the popup menu.
        Click(main_.get(), area.mapTo(main_.get(), area.rect().center()), Qt::RightButton, {}, false);
        return;
    }
    if (QAction* a = main_->FindAction(QString::fromStdString(item))) a->trigger();
    else Trace("tour: no action %s", item.c_str());
}

// ---------------------------------------------------------------- the serial ports

void Driver::Tick() {
    // oOnTimer may show a message, and that box's loop runs more Steps and Ticks. inTick_ skips
    // the nested timer calls while still letting the ports receive data.
    if (!inTick_ && MainUp()) {
        // The window's timer never runs into itself: a tick that shows a message waits for it.
        inTick_ = true;
        ++stats_.ticks;
        main_->oOnTimer();
        inTick_ = false;
    }
    // Most ticks bring 0 to 3 chunks per port. A chance of 20 in 1000 brings a burst of 20 to 200.
    if (MainUp()) Feed(rng_.Permille(20) ? rng_.Between(20, 200) : rng_.Between(0, 3));
}

void Driver::Feed(int count) {
    // A port's reading never runs into itself either.
    if (feeding_) return;
    feeding_ = true;
    // Receiving may make the program close or reopen ports, which changes ports_. The loop walks a
    // copy and stops at the first port that is no longer listed or once the window is gone.
    const std::vector<fakes::FakeSerialPort*> ports = ports_;
    for (fakes::FakeSerialPort* p : ports) {
        if (!MainUp() || std::find(ports_.begin(), ports_.end(), p) == ports_.end()) break;
        // The fake's records of writes and line changes are dropped every time, so they do not
        // grow over a long run.
        p->writes.clear();
        p->lineHistory.clear();
        if (!p->IsOpen()) continue;
        // ticksReceiving counts the passes in which the first port was open.
        if (p == ports.front()) ++stats_.ticksReceiving;
        for (int i = 0; i < count && p->IsOpen(); ++i) {
            // The line algorithm in lalg is clamped to the range 0 to 2 before it shapes the
            // random chunks.
            const LineChunk c = RandomLineInput(rng_, std::clamp(core::ParAlg.lalg, 0, 2));
            ++stats_.chunks;
            p->Receive(c.bytes, c.lineError);
        }
        // Only the upper four bits are set, at random.
        if (rng_.Permille(20)) p->SetModemLines(static_cast<std::uint8_t>(rng_.Byte() & 0xF0));
        // Each open port fails with a chance of 2 in 1000 per pass.
        if (rng_.Permille(2)) {
            ++stats_.portFailures;
            Trace("port COM%d fails", p->comNumber);
            p->Fail("hang-up");
        }
    }
    feeding_ = false;
}

// ---------------------------------------------------------------- acting on the topmost window

void Driver::Act() {
    // Input goes to whatever is on top: a drop-down first, then a modal window, and only then one
    // of the ordinary windows.
    if (QWidget* p = QApplication::activePopupWidget()) {
        ActPopup(p);
        return;
    }
    if (QWidget* m = QApplication::activeModalWidget()) {
        if (auto* fd = qobject_cast<QFileDialog*>(m)) {
            ActFileDialog(fd);
        } else if (QApplication::activeWindow() != m && rng_.Permille(900)) {
            // Another window (the help) took the activation: the user turns back to the dialog.
            Trace("activate %s", Name(m).c_str());
            m->activateWindow();
        } else {
            ActDialog(m);
        }
        return;
    }
    // The user stays with one window for a while, then turns to another one.
    const auto others = OtherWindows();
    // The target is kept for 5 to 60 steps. It is chosen again earlier once it has disappeared.
    // During the tour, open windows are chosen more often (700 instead of 300 in 1000).
    if (turnLeft_-- <= 0 || target_.isNull() || !target_->isVisible()) {
        target_ = !others.empty() && rng_.Permille(phase_ == Phase::Tour ? 700 : 300) ? rng_.Pick(others) : main_.get();
        turnLeft_ = rng_.Between(5, 60);
    }
    QWidget* top = target_;
    // A window the user turns to becomes the active one (the window system does that; here the
    // activation arrives with the next events), so its shortcuts work.
    if (QApplication::activeWindow() != top && rng_.Permille(900)) {
        Trace("activate %s", Name(top).c_str());
        top->activateWindow();
        // The activation uses up this step's action.
        return;
    }
    if (top == main_.get()) ActMain();
    else ActWindow(top);
}

// Returns the record of a shown window, with the step at which it was first seen, its budget of
// steps and its close attempts. The reference points into seen_ and holds only until the next call
// changes the vector.
Driver::Seen& Driver::Track(QWidget* w, int budgetLo, int budgetHi) {
    // A window that was hidden meanwhile (a menu or a dialog kept for the next time) starts anew.
    seen_.erase(std::remove_if(seen_.begin(), seen_.end(), [](const Seen& s) { return s.w.isNull() || !s.w->isVisible(); }),
                seen_.end());
    for (Seen& s : seen_)
        if (s.w == w) return s;
    // A window is counted once each time it appears anew.
    ++stats_.windows[Name(w)];
    Trace("window shown: %s", Name(w).c_str());
    seen_.push_back({w, stats_.steps, rng_.Between(budgetLo, budgetHi), 0});
    return seen_.back();
}

void Driver::ActMain() {
    QWidget* top = main_.get();
    // The weights add up to 1001. Index 11 has no case of its own and falls to the scroll bar.
    // Index 12, with weight 1, sends the quiet-close signal only one time in four.
    switch (rng_.Weighted({400, 200, 40, 100, 30, 50, 40, 50, 20, 30, 20, 20, 1})) {
        case 0: SendKey(top, RandomKey(rng_)); break;
        case 1: ClickRandom(top); break;
        case 2: Drag(top); break;
        case 3: Wheel(top); break;
        case 4: {
            ++stats_.resizes;
            // One resize in ten goes down to widths from 1 and heights from 1, to test tiny
            // layouts.
            const int w = rng_.Permille(100) ? rng_.Between(1, 400) : rng_.Between(400, 1900);
            const int h = rng_.Permille(100) ? rng_.Between(1, 300) : rng_.Between(300, 1300);
            Trace("resize main window %dx%d", w, h);
            main_->resize(w, h);
            break;
        }
        case 5: {
            std::vector<QAction*> actions;
            for (QAction* a : main_->findChildren<QAction*>())
                if (a->isEnabled() && !a->isSeparator() && a->menu() == nullptr) actions.push_back(a);
            if (actions.empty()) break;
            QAction* a = rng_.Pick(actions);
            ++stats_.actions;
            Trace("action %s \"%s\"", a->objectName().toStdString().c_str(), OneLine(a->text().toStdString()).c_str());
            a->trigger();
            break;
        }
        case 6: FocusRandom(top); break;
        case 7: MouseMove(top); break;
        case 8: {
            const int s = rng_.Below(3);
            Trace("window state %d", s);
            if (s == 0) main_->showMaximized();
            else if (s == 1) main_->showNormal();
            else main_->showFullScreen();
            break;
        }
        case 9: {
            const int n = rng_.Between(100, 1500);
            Trace("burst of %d reads", n);
            Feed(n);
            break;
        }
        case 10: {
            QWidget& area = main_->Area();
            Click(top, RandomPointIn(top, &area), Qt::RightButton, RandomModifiers(rng_), false);
            break;
        }
        case 12:
            if (rng_.Below(4) == 0) Signal();
            break;
        default: {
            // The log view's scroll bar: its arrows, its page areas and its thumb.
            QScrollBar& bar = main_->Area().ScrollBar();
            if (!bar.isVisible()) break;
            Click(top, RandomPointIn(top, &bar), Qt::LeftButton, RandomModifiers(rng_), rng_.Permille(100));
            break;
        }
    }
}

// Other windows get input for 5 to 200 steps after they first appear. After that, every step asks
// them to close, and the 21st attempt ends the run as a failure.
void Driver::ActWindow(QWidget* w) {
    Seen& s = Track(w, 5, 200);
    if (stats_.steps - s.first > static_cast<std::uint64_t>(s.budget)) {
        Trace("close %s", Name(w).c_str());
        if (++s.closeTries > 20) Fail("%s does not close", Name(w).c_str());
        w->close();
        return;
    }
    RandomInput(w);
}

void Driver::ActDialog(QWidget* w) {
    // Set by the tour while the filter dialog is open. After one attempt, pickTag_ becomes -1, so
    // later steps give the dialog ordinary input; TourStep resets it to 0 when the dialog has
    // closed.
    if (pickTag_ == kPickTagType || pickTag_ == kPickTagCause) {
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            if (!e->isVisible() || e->property("tag").toInt() != pickTag_) continue;
            pickTag_ = -1;
            Trace("pick list of %s", Name(e).c_str());
            if (rng_.Below(2) == 0) {
                Click(w, e->mapTo(w, e->rect().center()), Qt::RightButton, {}, false);
            } else {
                e->setFocus(Qt::OtherFocusReason);
                SendKey(w, {Qt::Key_F12, Qt::NoModifier, QString()});
            }
            return;
        }
        Trace("no field with a pick list");
        pickTag_ = -1;
    }
    const bool box = qobject_cast<QMessageBox*>(w) != nullptr;
    // Message boxes are closed after 0 to 8 steps and other dialogs after 5 to 150. Every later
    // step makes one more close attempt.
    Seen& s = box ? Track(w, 0, 8) : Track(w, 5, 150);
    if (stats_.steps - s.first > static_cast<std::uint64_t>(s.budget)) {
        CloseAttempt(w, s);
        return;
    }
    RandomInput(w);
}

void Driver::RandomInput(QWidget* top) {
    // Typed paths are reset before any input, so no field can lead the program to write outside
    // the run's root.
    KeepPathsInside(top);
    // The weights add up to 1000. The last one, weight 1, sends the quiet-close signal only one
    // time in four.
    switch (rng_.Weighted({480, 300, 50, 30, 20, 30, 60, 29, 1})) {
        case 0: SendKey(top, RandomKey(rng_)); break;
        case 1: ClickRandom(top); break;
        case 2: Wheel(top); break;
        case 3: Drag(top); break;
        case 4: {
            ++stats_.resizes;
            const int w = rng_.Between(1, 1200);
            const int h = rng_.Between(1, 900);
            Trace("resize %s %dx%d", Name(top).c_str(), w, h);
            top->resize(w, h);
            break;
        }
        case 5: PickListKey(top); break;
        case 6: FocusRandom(top); break;
        case 7: MouseMove(top); break;
        default:
            if (rng_.Below(4) == 0) Signal();
            break;
    }
}

// After the quiet close, the next outer Step finds the main window gone and starts the program
// again.
void Driver::Signal() {
    // SIGTERM, SIGINT or SIGHUP: the program closes at once, without questions, from wherever the
    // event loop is (a dialog may be open).
    Trace("signal: the main window closes quietly");
    ++stats_.quietCloses;
    main_->CloseQuietly();
}

void Driver::CloseAttempt(QWidget* w, Seen& s) {
    ++s.closeTries;
    // A window that has withstood 40 attempts ends the run as a failure.
    if (s.closeTries > 40) Fail("%s does not close", Name(w).c_str());
    auto* box = qobject_cast<QMessageBox*>(w);
    auto* dialog = qobject_cast<QDialog*>(w);
    // A message box is answered with one of its buttons, chosen at random.
    if (box != nullptr && !box->buttons().isEmpty()) {
        auto buttons = box->buttons();
        QAbstractButton* b = rng_.Pick(buttons);
        Trace("message box: %s", OneLine(b->text().toStdString()).c_str());
        b->click();
        return;
    }
    // The first eight attempts choose a way at random. From the ninth on, the window is always
    // rejected or closed directly.
    const int way = s.closeTries > 8 ? 3 : rng_.Below(4);
    switch (way) {
        case 0:
            Trace("close %s by Esc", Name(w).c_str());
            SendKey(w, {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")});
            break;
        case 1: {
            // One of its buttons: OK, Cancel, or one that opens another dialog.
            std::vector<QAbstractButton*> buttons;
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled() && b->window() == w) buttons.push_back(b);
            if (buttons.empty()) break;
            QAbstractButton* b = rng_.Pick(buttons);
            Trace("close %s by its button \"%s\"", Name(w).c_str(), OneLine(b->text().toStdString()).c_str());
            KeepPathsInside(w);
            Click(w, b->mapTo(w, b->rect().center()), Qt::LeftButton, {}, false);
            break;
        }
        case 2:
            Trace("close %s by its close box", Name(w).c_str());
            w->close();
            break;
        default:
            Trace("close %s (reject)", Name(w).c_str());
            if (dialog != nullptr) dialog->reject();
            else w->close();
            break;
    }
}

// A drop-down gets random input for 0 to 10 steps and is then closed. The way of closing is random
// for five attempts and direct after that; the 31st attempt ends the run as a failure.
void Driver::ActPopup(QWidget* w) {
    Seen& s = Track(w, 0, 10);
    auto* menu = qobject_cast<QMenu*>(w);
    if (stats_.steps - s.first <= static_cast<std::uint64_t>(s.budget)) {
        switch (rng_.Weighted({50, 25, 15, 10})) {
            case 0: {
                KeyStroke k = menu ? RandomMenuKey(rng_) : RandomKey(rng_);
                // A date typed into Qt's calendar drop-down that closes before the date is taken
                // leaks Qt's own date parser (Qt 6.4): the calendar gets keys that type nothing.
                if (w->inherits("QCalendarPopup") && !k.text.isEmpty()) k = {Qt::Key_PageDown, k.mods, QString()};
                SendKey(w, k);
                break;
            }
            case 1: MouseMove(w); break;
            case 2: ClickRandom(w); break;
            default: Wheel(w); break;
        }
        return;
    }
    ++s.closeTries;
    if (s.closeTries > 30) Fail("%s does not close", Name(w).c_str());
    const int way = s.closeTries > 5 ? 2 : rng_.Weighted({35, 40, 25});
    if (way == 0) {
        Trace("popup %s: Esc", Name(w).c_str());
        SendKey(w, {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")});
    } else if (way == 1 && menu != nullptr) {
        std::vector<QAction*> actions;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator()) actions.push_back(a);
        if (actions.empty()) {
            menu->close();
            return;
        }
        QAction* a = rng_.Pick(actions);
        ++stats_.actions;
        Trace("menu item \"%s\"", OneLine(a->text().toStdString()).c_str());
        // The click lands in the middle of the item's geometry inside the menu.
        Click(w, menu->actionGeometry(a).center(), Qt::LeftButton, {}, false);
    } else {
        Trace("popup %s: closed", Name(w).c_str());
        w->close();
    }
}

// ---------------------------------------------------------------- file dialogs

void Driver::ActFileDialog(QFileDialog* fd) {
    // The dialog stays open for 0 to 3 steps while ticks and ports go on. It is cancelled on the
    // third pass if still open, and otherwise with a chance of 350 in 1000.
    Seen& s = Track(fd, 0, 3);
    if (stats_.steps - s.first < static_cast<std::uint64_t>(s.budget)) return;
    // closeTries grows by one on each pass: it is 0 on the first pass, 1 on the second, and 2 on
    // the third, which cancels.
    if (s.closeTries++ > 1 || rng_.Permille(350)) {
        ++stats_.filesCancelled;
        Trace("file dialog \"%s\": cancel", fd->windowTitle().toStdString().c_str());
        fd->reject();
        return;
    }
    const std::string file = FileCandidate(fd);
    ++stats_.filesAccepted;
    Trace("file dialog \"%s\": %s", fd->windowTitle().toStdString().c_str(), file.c_str());
    // In directory mode the choice is the dialog's directory. Otherwise it is the selected file.
    if (fd->fileMode() == QFileDialog::Directory) fd->setDirectory(QString::fromStdString(file));
    else fd->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(fd)->accept();  // as the dialog's own button does
}

// Returns a path under the run's root or the data folder. Some cases first create the folder or
// the file they name. fileSerial_ gives each new name a new number, for example new7.dat and then
// copy8.dat.
std::string Driver::FileCandidate(QFileDialog* fd) {
    const fs::path files = fs::path(settings_.root) / "files";
    std::error_code ec;
    fs::create_directories(files / "folder", ec);
    if (fd->fileMode() == QFileDialog::Directory) {
        // One of four folders: the files folder, its subfolder, a new numbered folder or the
        // program's data folder. The chosen one is created if missing.
        const std::vector<fs::path> dirs = {files, files / "folder", files / ("new" + std::to_string(fileSerial_++)),
                                            fs::path(AllgVar.DataDir)};
        const fs::path d = dirs[static_cast<std::size_t>(rng_.Below(static_cast<int>(dirs.size())))];
        fs::create_directories(d, ec);
        return d.string();
    }
    // Without a default suffix, the dialog gets "dat".
    const std::string suffix = fd->defaultSuffix().isEmpty() ? "dat" : fd->defaultSuffix().toStdString();
    const std::string serial = std::to_string(fileSerial_++);
    switch (rng_.Weighted({25, 15, 20, 15, 10, 15})) {
        case 0: {  // one of the program's own files: the log, the parameter file, the settings
            std::vector<fs::path> own;
            for (const fs::path& dir : {fs::path(AllgVar.DataDir), files}) {
                std::vector<fs::path> here;
                for (const auto& e : fs::directory_iterator(dir, ec))
                    if (e.is_regular_file(ec)) here.push_back(e.path());
                std::sort(here.begin(), here.end());
                own.insert(own.end(), here.begin(), here.end());
            }
            if (!own.empty()) return own[static_cast<std::size_t>(rng_.Below(static_cast<int>(own.size())))].string();
            return (files / ("none" + serial + "." + suffix)).string();
        }
        case 1:  // a file that does not exist yet
            return (files / ("new" + serial + "." + suffix)).string();
        case 2: {  // a copy of the current log or parameter file, damaged in a few bytes or not
            const fs::path from = rng_.Below(2) == 0 ? fs::path(AllgVar.dtLog) : fs::path(AllgVar.dtSeTeLi);
            const fs::path to = files / ("copy" + serial + "." + suffix);
            // If the copy fails, the path is still returned, and the program then gets a name that
            // may not exist.
            if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return to.string();
            if (rng_.Below(2) == 0) {
                std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
                // The size is capped at 1 << 30 so it fits in an int. Between 1 and 40 random
                // positions then get random bytes; an empty file gets none.
                const auto size = static_cast<int>(std::min<std::uintmax_t>(fs::file_size(to, ec), 1u << 30));
                const int flips = rng_.Between(1, 40);
                for (int i = 0; i < flips && size > 0; ++i) {
                    f.seekp(rng_.Below(size));
                    const char c = static_cast<char>(rng_.Byte());
                    f.write(&c, 1);
                }
            }
            return to.string();
        }
        case 3: {  // random bytes of a size one of the program's files has, or any size
            static constexpr std::array<int, 9> kSizes = {0, 1, 192, 388, 2128, 4360, 34896, 512000, 70000};
            // Seven times in ten a size from the table, otherwise 0 to 4999 bytes. About three
            // bytes in ten are zero.
            const int size = rng_.Permille(700) ? rng_.Pick(kSizes) : rng_.Below(5000);
            const fs::path to = files / ("junk" + serial + "." + suffix);
            std::ofstream f(to, std::ios::binary);
            for (int i = 0; i < size; ++i) f.put(static_cast<char>(rng_.Permille(300) ? 0 : rng_.Byte()));
            return to.string();
        }
        case 4: {  // text lines of separated fields
            const fs::path to = files / ("text" + serial + "." + suffix);
            std::ofstream f(to, std::ios::binary);
            const int lines = rng_.Between(0, 400);
            for (int i = 0; i < lines; ++i) {
                const int fields = rng_.Between(0, 8);
                for (int k = 0; k < fields; ++k) {
                    // Each field is either a number from -5 to 300 or 0 to 30 characters from 0x20
                    // to 0xFF. Every field ends with ';', and lines end with CRLF or LF at random.
                    if (rng_.Below(2) == 0) f << rng_.Between(-5, 300);
                    else
                        for (int n = rng_.Between(0, 30); n > 0; --n) f.put(static_cast<char>(rng_.Between(0x20, 0xFF)));
                    f << ';';
                }
                f << (rng_.Below(2) == 0 ? "\r\n" : "\n");
            }
            return to.string();
        }
        default:  // a folder
            return (files / "folder").string();
    }
}

// Only texts that hold '/', start with '~' or contain ".." are checked. Such a text is resolved
// against the current folder and kept only when it lies below root plus '/' and does not start
// with '~'. With root /r and the current folder /r, "../x" becomes /x and is replaced by
// /r/files/typed.txt; "sub/x" becomes /r/sub/x and stays.
void Driver::KeepPathsInside(QWidget* top) {
    const QString root = QDir::cleanPath(QString::fromStdString(settings_.root));
    for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
        const QString t = e->text();
        if (!t.contains(QLatin1Char('/')) && !t.startsWith(QLatin1Char('~')) && !t.contains(QStringLiteral(".."))) continue;
        const QString abs = QDir::cleanPath(QDir::current().absoluteFilePath(t));
        if (abs.startsWith(root + QLatin1Char('/')) && !t.startsWith(QLatin1Char('~'))) continue;
        ++stats_.pathsReset;
        e->setText(root + QStringLiteral("/files/typed.txt"));
    }
}

// ---------------------------------------------------------------- input

QWidget* Driver::RandomWidgetIn(QWidget* top, const char* preferClass) {
    // The window itself is always a candidate. Children count only when they are visible, belong
    // to this window and have a size. When preferClass is given and any child inherits it, the
    // pick is made among those children alone.
    std::vector<QWidget*> all{top};
    std::vector<QWidget*> preferred;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != top || w->width() <= 0 || w->height() <= 0) continue;
        all.push_back(w);
        if (preferClass != nullptr && w->inherits(preferClass)) preferred.push_back(w);
    }
    if (!preferred.empty()) return rng_.Pick(preferred);
    return rng_.Pick(all);
}

QPoint Driver::RandomPointIn(QWidget* top, QWidget* w) {
    // The max of 1 keeps the upper bound above 0 for a widget of zero width or height. The point
    // is drawn in the widget's coordinates and mapped to the window's.
    const QPoint p(rng_.Below(std::max(1, w->width())), rng_.Below(std::max(1, w->height())));
    return w->mapTo(top, p);
}

void Driver::SendKey(QWidget* top, const KeyStroke& k) {
    // The press may close and delete the window. The QPointer turns null then, and the release is
    // skipped.
    QPointer<QWindow> h = top->windowHandle();
    if (h.isNull()) return;
    ++stats_.keys;
    Trace("key %s to %s (focus %s)", KeyName(k).c_str(), Name(top).c_str(), Name(QApplication::focusWidget()).c_str());
    qt_handleKeyEvent(h, QEvent::KeyPress, k.key, k.mods, k.text);
    if (!h.isNull()) qt_handleKeyEvent(h, QEvent::KeyRelease, k.key, k.mods, k.text);
}

void Driver::Click(QWidget* top, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods, bool twice) {
    // Each click is 1000 ms after the one before, so two separate clicks are never taken as a
    // double click. In a double click, the second press follows 20 ms after the first release.
    // Each release comes 10 ms after its press.
    QPointer<QWindow> h = top->windowHandle();
    if (h.isNull()) return;
    ++stats_.clicks;
    QWidget* under = top->childAt(pos);
    Trace("%sclick %d at %d,%d in %s on %s", twice ? "double " : "", static_cast<int>(button), pos.x(), pos.y(),
          Name(top).c_str(), Name(under ? under : top).c_str());
    for (int i = 0; i < (twice ? 2 : 1) && !h.isNull(); ++i) {
        const QPointF global = h->mapToGlobal(pos);
        mouseTime_ += twice ? 20 : 1000;
        qt_handleMouseEvent(h, pos, global, button, button, QEvent::MouseButtonPress, mods, mouseTime_);
        if (h.isNull()) break;
        mouseTime_ += 10;
        qt_handleMouseEvent(h, pos, global, Qt::NoButton, button, QEvent::MouseButtonRelease, mods, mouseTime_);
    }
}

void Driver::ClickRandom(QWidget* top) {
    QWidget* w = RandomWidgetIn(top);
    // The left button three times in four, the right button 18 times in 100 and the middle button
    // otherwise. Modifiers are held one time in five, and a click is doubled 80 times in 1000.
    const int b = rng_.Weighted({75, 18, 7});
    const Qt::MouseButton button = b == 0 ? Qt::LeftButton : b == 1 ? Qt::RightButton : Qt::MiddleButton;
    Click(top, RandomPointIn(top, w), button, rng_.Permille(800) ? Qt::NoModifier : RandomModifiers(rng_),
          rng_.Permille(80));
}

void Driver::Drag(QWidget* top) {
    QPointer<QWindow> h = top->windowHandle();
    if (h.isNull()) return;
    ++stats_.drags;
    // Half the drags start on a scroll bar when the window has one.
    QWidget* w = RandomWidgetIn(top, rng_.Below(2) == 0 ? "QScrollBar" : nullptr);
    QPoint from = RandomPointIn(top, w);
    const QPoint to = RandomPointIn(top, RandomWidgetIn(top));
    Trace("drag in %s from %d,%d to %d,%d", Name(top).c_str(), from.x(), from.y(), to.x(), to.y());
    mouseTime_ += 1000;
    qt_handleMouseEvent(h, from, h->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        mouseTime_);
    const int moves = rng_.Between(1, 8);
    for (int i = 1; i <= moves && !h.isNull(); ++i) {
        // The moves divide the way into equal parts. With 4 moves from 0,0 to 100,40, the pointer
        // passes 25,10, then 50,20 and 75,30, and ends at 100,40.
        const QPoint p = from + (to - from) * i / moves;
        mouseTime_ += 15;
        qt_handleMouseEvent(h, p, h->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove, {}, mouseTime_);
    }
    if (h.isNull()) return;
    mouseTime_ += 15;
    qt_handleMouseEvent(h, to, h->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        mouseTime_);
}

void Driver::Wheel(QWidget* top) {
    QPointer<QWindow> h = top->windowHandle();
    if (h.isNull()) return;
    ++stats_.wheels;
    const QPoint p = RandomPointIn(top, RandomWidgetIn(top));
    // Nine turns in ten are a single notch up or down. Otherwise -12 to 12 notches, which may be
    // 0. Each notch is 120 units of angle delta.
    const int steps = rng_.Permille(900) ? (rng_.Below(2) == 0 ? 1 : -1) : rng_.Between(-12, 12);
    const Qt::KeyboardModifiers mods = rng_.Permille(800) ? Qt::NoModifier : RandomModifiers(rng_);
    Trace("wheel %d at %d,%d in %s", steps, p.x(), p.y(), Name(top).c_str());
    QWheelEvent e(QPointF(p), h->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, steps * 120), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(h, &e);
}

void Driver::MouseMove(QWidget* top) {
    QPointer<QWindow> h = top->windowHandle();
    if (h.isNull()) return;
    const QPoint p = RandomPointIn(top, RandomWidgetIn(top));
    // Moves are spaced 50 ms on the same clock as the clicks.
    mouseTime_ += 50;
    qt_handleMouseEvent(h, p, h->mapToGlobal(p), Qt::NoButton, Qt::NoButton, QEvent::MouseMove, {}, mouseTime_);
}

void Driver::FocusRandom(QWidget* top) {
    QWidget* w = RandomWidgetIn(top);
    // Widgets that take no focus are left as they are.
    if (w->focusPolicy() == Qt::NoFocus) return;
    Trace("focus %s", Name(w).c_str());
    w->setFocus(Qt::OtherFocusReason);
}

void Driver::PickListKey(QWidget* top) {
    // The value fields that offer a pick list on F12 or the right button.
    QWidget* w = RandomWidgetIn(top, "QLineEdit");
    // When the window has no visible QLineEdit, the pick usually falls on another widget, and
    // nothing happens.
    if (qobject_cast<QLineEdit*>(w) == nullptr) return;
    if (rng_.Below(2) == 0) {
        Click(top, RandomPointIn(top, w), Qt::RightButton, {}, false);
        return;
    }
    w->setFocus(Qt::OtherFocusReason);
    SendKey(top, {Qt::Key_F12, Qt::NoModifier, QString()});
}

}  // namespace z102::guifuzz

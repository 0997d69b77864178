// The main window: start and command line, the tick, the ports, online and offline, sending,
// files and closing.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QMenu>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/Channel.h"
#include "link/Ft12.h"

#include "link/Scheduling.h"
#include "log/LogStore.h"
#include "log/ParamFile.h"
#include "tests/fakes/OddFiles.h"
#include "tests/ui/MainWindowSupport.h"
#include "ui/display/StatusGrid.h"
#include "ui/editors/SendListEditor.h"
#include "ui/editors/TelegramEditor.h"
#include "ui/main/MainParts.h"

namespace z102::testing {
namespace {

using platform::Answer;

std::vector<LoggedRecord> WithStat(const std::vector<LoggedRecord>& recs, std::uint8_t stat) {
    std::vector<LoggedRecord> out;
    for (const auto& r : recs)
        if (r.stat == stat) out.push_back(r);
    return out;
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// ---------------------------------------------------------------- start

TEST_F(MainWindowTest, PortsOpenAtTheSeventhTickAndLogTheirOpening) {
    Start();
    EXPECT_EQ(main->windowTitle().toStdString(), core::TxtHolen(499) + "Z102Par.pa1");
    Ticks(6);
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_FALSE(Port(2).IsOpen());
    Ticks(1);
    ASSERT_TRUE(Port(1).IsOpen());
    ASSERT_TRUE(Port(2).IsOpen());
    EXPECT_EQ(Port(1).comNumber, 1);
    EXPECT_EQ(Port(2).comNumber, 2);
    EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(674));
    Ticks(40);
    EXPECT_EQ(Port(1).opens, 1) << "the delayed start runs once";
    const auto opened = WithStat(LogRecords(), '0');
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].la, 1);
    EXPECT_EQ(opened[1].la, 2);
    EXPECT_EQ(opened[0].lg, 28);
}

// The README's null-modem recipe joins the two channels: it must say which link address each
// channel starts with and where to make them equal, or the secondary station answers no poll.
TEST_F(MainWindowTest, TheReadmesNullModemRecipeNamesTheLinkAddressesBothChannelsStartWith) {
    Start();
    std::ifstream in(std::filesystem::path(Z102_TEXTS_DIR) / ".." / "README.md", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto from = readme.find("### Trying it without hardware");
    ASSERT_NE(from, std::string::npos);
    std::string recipe;
    for (char c : readme.substr(from, readme.find("\n## ", from) - from)) {
        if (c == '\n') c = ' ';
        if (c != ' ' || recipe.empty() || recipe.back() != ' ') recipe += c;
    }
    const std::string defaults = "link address " + std::to_string(core::ComVar1.bp.la.a[0]) + " on channel 1 and " +
                                 std::to_string(core::ComVar2.bp.la.a[0]) + " on channel 2";
    EXPECT_NE(recipe.find(defaults), std::string::npos) << recipe;
    EXPECT_NE(recipe.find(core::TxtHolen(600) + " field of channel 2"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find('"' + core::TxtHolen(461) + '"'), std::string::npos) << recipe;
}

// The README's first steps say that a first start has no port, in the program's own words, and
// where to assign one, by the names the menus and the channel dialog show.
TEST_F(MainWindowTest, TheReadmesFirstStepsSayAFirstStartHasNoPortAndWhereToAssignOne) {
    std::ifstream in(std::filesystem::path(Z102_TEXTS_DIR) / ".." / "README.md", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string steps;
    for (char c : readme.substr(0, readme.find("\n## "))) {
        if (c == '\n') c = ' ';
        if (c != ' ' || steps.empty() || steps.back() != ' ') steps += c;
    }
    // A menu text without its access key's "&" and its "...".
    const auto shown = [](int n) {
        std::string s;
        for (char c : core::TxtHolen(n))
            if (c != '&') s += c;
        while (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    for (const std::string& words :
         {core::TxtHolen(1137), shown(508) + ", " + shown(1448), shown(1449), shown(560), shown(671), shown(505) + ", " + shown(523),
          std::string("`comports`"), std::string("`Z102_COM<n>`")})
        EXPECT_NE(steps.find(words), std::string::npos) << words << " in: " << steps;
}

TEST_F(MainWindowTest, DelayedStartRunsOnceWhenTheTickCounterWraps) {
    core::AllgVar.Tick = 0xFFFFFFFDu;
    Start();
    Ticks(6);
    EXPECT_FALSE(Port(1).IsOpen());
    Ticks(1);
    EXPECT_TRUE(Port(1).IsOpen());
    EXPECT_LT(core::AllgVar.Tick, 10u);
    Ticks(300);
    EXPECT_EQ(Port(1).opens, 1);
}

TEST_F(MainWindowTest, AConfiguredPortThatIsMissingStartsOfflineWithoutAMessage) {
    Start({}, {1});
    EXPECT_EQ(core::Setup.startOnline, 0);
    Ticks(10);
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(673));
}

TEST_F(MainWindowTest, CommandLineFilesAndWords) {
    const auto par = Root() / "home" / "mine.PA1";
    core::ComVar1.bp.baud = 4800;
    ASSERT_TRUE(log::ParSave(par.string()));
    core::ComVar1.bp.baud = 9600;
    core::Setup.startOnline = 0;
    const std::string online = core::TxtHolen(674);
    std::string lower;
    for (char c : online) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Start({par.string(), "missing.lg1", lower, "/T2"});
    EXPECT_EQ(core::AllgVar.dtSeTeLi, par.string());
    EXPECT_FALSE(core::AllgVar.logopt) << "a log file that does not exist is not taken";
    EXPECT_EQ(core::Setup.startOnline, 1) << "the online word in any case";
    EXPECT_TRUE(core::AllgVar.t2);
    EXPECT_EQ(core::ComVar1.bp.baud, 4800) << "the named parameter file wins over the default log";
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find("missing.lg1"), std::string::npos);
}

// A file named on the command line or chosen from the recent-file list that is there but is no
// regular file is not "not found".
TEST_F(MainWindowTest, FilesToLoadThatAreNoRegularFilesAreNamedSo) {
    const auto dir = Root() / "home";
    const struct {
        fakes::OddFile kind;
        const char* name;
    } cases[] = {
        {fakes::OddFile::Fifo, "fifo.pa1"},      {fakes::OddFile::DevZero, "zero.pa1"},
        {fakes::OddFile::Folder, "folder.pa1"},  {fakes::OddFile::Fifo, "fifo.txt"},
        {fakes::OddFile::DevZero, "zero.txt"},   {fakes::OddFile::Folder, "folder.txt"},
    };
    std::vector<std::string> args;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string file = (dir / c.name).string();
        ASSERT_EQ(fakes::MakeOddFile(c.kind, file), "");
        args.push_back(file);
        expected.push_back("Cannot read " + file + ": it is not a regular file.");
    }
    const std::string missing = (dir / "missing.txt").string();
    args.push_back(missing);
    expected.push_back(core::TxtFormat(883, {missing}));
    Start(args);
    std::vector<std::string> shown;
    for (const auto& m : services.prompt.shown) shown.push_back(m.message);
    EXPECT_EQ(shown, expected);
    for (const std::string& file : args) {
        EXPECT_NE(core::AllgVar.dtOaTxt, file);
        EXPECT_NE(core::AllgVar.dtSeTeLi, file);
    }
    // The recent-file list says the same of such a file.
    services.prompt.shown.clear();
    for (const std::string& file : args) main->mruFileClick(file);
    shown.clear();
    for (const auto& m : services.prompt.shown) shown.push_back(m.message);
    EXPECT_EQ(shown, expected);
}

TEST_F(MainWindowTest, AParameterFileThatFailsToLoadDoesNotStayCurrent) {
    const auto bad = Root() / "home" / "bad.pa1";
    WriteFile(bad, "not a parameter file");
    Start({bad.string()});
    EXPECT_NE(core::AllgVar.dtSeTeLi, bad.string());
    EXPECT_EQ(core::AllgVar.dtSeTeLi, core::DateiName(core::kTxtParamFile));
    EXPECT_TRUE(Shown(1216));
}

TEST_F(MainWindowTest, TypeNameFileRules) {
    const auto dir = Root() / "home";
    std::string text;
    text += "5;five;\r\n";   // taken
    text += "6;six\r\n";     // one separator only
    text += "300;big;\r\n";  // out of range
    for (int i = 3; i < 256; ++i) text += "9;nine" + std::to_string(i) + ";\r\n";
    text += "7;late;\r\n";   // line 257
    WriteFile(dir / "types.txt", text);
    ui::LoadNameTab((dir / "types.txt").string());
    EXPECT_EQ(core::NameTab[5], "five");
    EXPECT_EQ(core::NameTab[6], "");
    EXPECT_EQ(core::NameTab[9], "nine255") << "a later line replaces an earlier one";
    EXPECT_EQ(core::NameTab[7], "");
}

// ---------------------------------------------------------------- the tick

TEST_F(MainWindowTest, AFailedLogWriteGoesOfflineWithOneMessage) {
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    core::AllgVar.logerr = true;
    while (core::AllgVar.Tick % 32 != 4) main->oOnTimer();
    EXPECT_EQ(core::Setup.startOnline, 1);
    main->oOnTimer();
    EXPECT_EQ(core::Setup.startOnline, 0);
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_FALSE(core::AllgVar.logerr);
    EXPECT_TRUE(Shown(1202));
}

TEST_F(MainWindowTest, TickLengthIsMeasuredOverTwoHundredFiftySixTicks) {
    struct Case {
        int msPerTick;
        std::uint32_t expected;
    };
    for (const Case c : {Case{55, 55}, Case{100, 70}, Case{30, 45}}) {
        core::AllgVar.Tick = 0;
        services.clock.now = {2026, 12, 1, 10, 0, 0, 0, 0};
        if (!main) Start();
        const auto t0 = std::chrono::hours(10);
        for (int i = 0; i < 257; ++i) {
            const auto t = t0 + std::chrono::milliseconds(i * c.msPerTick);
            services.clock.now.hour = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(t).count());
            services.clock.now.minute = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(t).count() % 60);
            services.clock.now.second = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(t).count() % 60);
            services.clock.now.ms = static_cast<int>(t.count() % 1000);
            main->oOnTimer();
        }
        EXPECT_EQ(core::AllgVar.msjetick, c.expected) << c.msPerTick << " ms per tick";
    }
}

TEST_F(MainWindowTest, MinuteTriggersOnlyOnline) {
    core::Setup.startOnline = 0;
    Start();
    auto& k = core::SeTeTab.t[0].k;
    k.ausl = 12;
    k.auslmin = 0;  // every 0 minutes: never
    k.kanal = 2;
    auto& k2 = core::SeTeTab.t[1].k;
    k2.ausl = 11;
    k2.auslmin = 31;
    k2.kanal = 2;
    core::ComVar1.bp.fkt = link::kFktPollingMaster;
    core::AllgVar.anstzeit = true;
    services.clock.now.minute = 31;
    Ticks(8);
    EXPECT_EQ(k2.zustand, 0) << "offline: no minute check";
    core::Setup.startOnline = 1;
    core::AllgVar.min = 30;
    Ticks(2);
    EXPECT_EQ(k2.zustand, 1);
    EXPECT_EQ(k.zustand, 0);
}

// ---------------------------------------------------------------- ports

TEST_F(MainWindowTest, ReceivedFramesCountInTheStatusGridAndLightTheLamp) {
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(2).IsOpen());
    Port(2).Receive(Fixed(0x49, 1));
    main->oOnTimer();
    ui::StatusGrid& grid = main->Area().Grid();
    EXPECT_EQ(grid.CellText(2, 1), std::string(11, ' ') + "1");
    EXPECT_EQ(grid.CellText(2, 2), std::string(8, ' ') + "0");
    EXPECT_EQ(grid.CellText(2, 7), "  2");
}

TEST_F(MainWindowTest, PortThatCannotBeOpenedLosesItsNumber) {
    Start();
    Port(2).failNextOpen = "busy";
    Ticks(7);
    EXPECT_TRUE(Port(1).IsOpen());
    EXPECT_EQ(core::ComVar2.bp.cnr, 0);
    EXPECT_EQ(core::AllgVar.AnzCom, 0);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find("COM2"), std::string::npos);
    EXPECT_EQ(core::Setup.startOnline, 1);
}

TEST_F(MainWindowTest, AFailingPortIsClosedLoggedAndReportedOnce) {
    Start();
    Ticks(7);
    Port(1).Fail("gone");
    Port(1).Fail("gone");
    EXPECT_FALSE(core::ComVar1.se.open);
    EXPECT_EQ(WithStat(LogRecords(), '1').size(), 1u);
    EXPECT_EQ(services.prompt.shown.size(), 1u);
}

TEST_F(MainWindowTest, ChannelParameterChangeReopensWithTheNewValues) {
    Start();
    Ticks(7);
    core::T_BetriebsPar bp = core::ComVar1.bp;
    bp.baud = 19200;
    core::ComVar1.bp.baud = 0;  // a rate of 0 must not divide
    bool done = false;
    main->ApplyChannelParams(core::ComVar1, bp, [&] { done = true; });
    EXPECT_FALSE(Port(1).IsOpen());
    // The port opens again during the wait (going online again).
    main->OpenPort(core::ComVar1);
    EXPECT_TRUE(Port(1).IsOpen());
    for (int i = 0; i < 100 && !done; ++i) Pump(20);
    ASSERT_TRUE(done);
    EXPECT_TRUE(Port(1).IsOpen());
    EXPECT_EQ(Port(1).settings.baud, 19200);
    EXPECT_TRUE(core::AllgVar.parasav);
}

// ---------------------------------------------------------------- online, views

TEST_F(MainWindowTest, GoingOfflineShowsTheLogViewAndOnlineTheOnlineView) {
    Start();
    Ticks(7);
    main->aGoOnlClick();  // online -> offline
    EXPECT_EQ(core::Setup.startOnline, 0);
    EXPECT_EQ(core::Setup.startOnlineView, 0);
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(673));
    core::TelZaehler[1][0] = 5;
    main->aGoOnlClick();
    EXPECT_EQ(core::Setup.startOnline, 1);
    EXPECT_EQ(core::Setup.startOnlineView, 1);
    EXPECT_EQ(core::TelZaehler[1][0], 0u) << "counters start again";
    EXPECT_TRUE(Port(1).IsOpen());
}

TEST_F(MainWindowTest, ViewKeysAndOptions) {
    core::Setup.options[core::kOptF9View] = 1;
    Start();
    EXPECT_TRUE(main->Area().TelKeyDown(Qt::Key_Up));
    EXPECT_EQ(core::Setup.startOnlineView, 0);
    EXPECT_TRUE(main->Area().TelKeyDown(Qt::Key_Escape));
    EXPECT_EQ(core::Setup.startOnlineView, 1);
    // Format 7 keeps the time column on.
    main->aAFormatClick(7);
    EXPECT_EQ(core::Setup.displayFormat, 7);
    EXPECT_EQ(core::Setup.showTime, 1);
    main->aLkUndZtClick(1);
    EXPECT_EQ(core::Setup.showTime, 1);
    EXPECT_TRUE(main->FindAction("aZeit")->isChecked());
    main->aAFormatClick(3);
    main->aLkUndZtClick(1);
    EXPECT_EQ(core::Setup.showTime, 0);
    EXPECT_FALSE(main->FindAction("aZeit")->isChecked());
    Pump(50);
}

// Whenever the online view is shown, straight after the start and each time it comes back (Esc
// in the log view, F9, going offline and online again), the telegram area has the focus: Up and
// Down go on switching to the log view instead of walking the tool buttons.
TEST_F(MainWindowTest, TheOnlineViewAlwaysGivesTheTelegramAreaTheFocus) {
    core::Setup.options[core::kOptF9View] = 1;
    Start();
    Ticks(7);
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 60000));
    QWidget* area = &main->Area();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == area; }, 60000)) << "after the start";
    // A key as the user types it: to the control that has the focus.
    const auto press = [](Qt::Key key) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "no control has the focus";
        QTest::keyClick(f, key);
    };
    const struct {
        const char* name;
        std::function<void()> back;  // from the log view to the online view
    } ways[] = {
        {"Esc", [&] { press(Qt::Key_Escape); }},
        {"F9", [&] { press(Qt::Key_F9); }},
        {"offline and online",
         [&] {
             main->FindAction("aGoOnl")->trigger();
             ASSERT_EQ(core::Setup.startOnline, 0);
             main->FindAction("aGoOnl")->trigger();
             ASSERT_EQ(core::Setup.startOnline, 1);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
            press(key);
            ASSERT_EQ(core::Setup.startOnlineView, 0) << "the key switches to the log view";
            EXPECT_EQ(QApplication::focusWidget(), &main->Area().ScrollBar()) << "the log view's keys";
            way.back();
            ASSERT_EQ(core::Setup.startOnlineView, 1);
            ASSERT_EQ(QApplication::focusWidget(), area) << "the online view is back";
        }
    }
    Pump(50);
}

TEST_F(MainWindowTest, SharedFunctionKeysGoToTheTogglingAction) {
    core::Setup.options[core::kOptF8Online] = 1;
    core::Setup.options[core::kOptF9View] = 1;
    Start();
    EXPECT_EQ(main->FindAction("aGoOnl")->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(main->FindAction("aGoOffl")->shortcut().isEmpty());
    EXPECT_TRUE(main->FindAction("aGoOffl")->text().endsWith("\tF8"));
    EXPECT_EQ(main->FindAction("aAusgLog")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(main->FindAction("aAusgOnl")->shortcut().isEmpty());
    core::Setup.options[core::kOptAltFnTel] = 1;
    main->SetShortCuts();
    EXPECT_EQ(main->FindAction("aSeTe12")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F12));
}

// ---------------------------------------------------------------- sending

TEST_F(MainWindowTest, SendRequestChecksAndQuestions) {
    Start();
    auto& k = core::SeTeTab.t[0].k;
    k.kanal = 2;
    // Offline: only the offline message.
    core::Setup.startOnline = 0;
    core::ComVar1.se.uslstat = 0xFFFF;
    main->aSeTeClick(1);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_EQ(services.prompt.shown[0].message, core::TxtHolen(870));
    // Online with the link down: the question; No leaves it idle, Yes makes it due.
    core::Setup.startOnline = 1;
    core::ComVar1.bp.fkt = link::kFktPollingMaster;
    core::ComInit(core::ComVar1);
    core::ComVar1.se.uslstat = 0xFFFF;
    services.prompt.answers = {Answer::No, Answer::Yes};
    main->aSeTeClick(1);
    EXPECT_EQ(k.zustand, 0);
    main->aSeTeClick(1);
    EXPECT_EQ(k.zustand, 1);
    EXPECT_EQ(services.prompt.shown.back().buttons, platform::Buttons::YesNo);
    // A list without active rows.
    core::SeLiTab.l[2].aktanz = 0;
    main->aSeLiClick(3);
    EXPECT_EQ(services.prompt.shown.back().message, core::TxtHolen(874));
    main->miSeStopClick();
    EXPECT_EQ(k.zustand, 0);
}

TEST_F(MainWindowTest, SendCaptions) {
    Start();
    core::T_SeTeKopf k = core::SeTeTab.t[9].k;
    k.zustand = 1;
    k.ausl = 11;
    k.auslmin = 15;
    k.name.set(std::string(50, 'x'));
    const std::string c = ui::TfmMain::SeCaption(9, k);
    EXPECT_EQ(c, "A *" + core::TxtHolen(1521) + "15  " + std::string(39, 'x'));
    k.zustand = 0;
    k.ausl = 0;
    k.name.set("Poll");
    EXPECT_EQ(ui::TfmMain::SeCaption(0, k), "1" + core::TxtHolen(1510) + "  Poll");
    // A '&' in a name shows as itself in the menus instead of marking an access key.
    core::SeTeTab.t[0].k.name.set("Meter A&B");
    main->ShowSeTeCaptions();
    QAction* a = main->FindAction("aSeTe1");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->text().endsWith(QStringLiteral("Meter A&&B"))) << a->text().toStdString();
}

// ---------------------------------------------------------------- files, language, closing

TEST_F(MainWindowTest, DeletingTheLogClearsTheCountersOnScreen) {
    Start();
    Ticks(7);
    Port(2).Receive(Fixed(0x49, 1));
    main->oOnTimer();
    services.prompt.answers = {Answer::Yes};
    main->aLogDelClick();
    EXPECT_EQ(core::TelZaehler[3][0], 0u);
    EXPECT_EQ(main->Area().Grid().CellText(2, 1), std::string(11, ' ') + "0");
}

TEST_F(MainWindowTest, SaveLogAsRefusesTheLogItselfAndReportsAFailedCopy) {
    Start();
    Ticks(7);
    EXPECT_FALSE(main->SaveLogAs(core::AllgVar.dtLog));
    EXPECT_FALSE(main->SaveLogAs((Root() / "no-such-folder" / "copy.lg1").string()));
    EXPECT_FALSE(services.prompt.shown.empty());
    EXPECT_TRUE(main->RecentNames().isEmpty());
    // A file the user chose to replace is replaced, not silently kept.
    const auto copy = Root() / "home" / "copy.lg1";
    WriteFile(copy, "an older file");
    EXPECT_TRUE(main->SaveLogAs(copy.string()));
    EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(core::AllgVar.dtLog));
    EXPECT_EQ(main->RecentNames().value(0).toStdString(), copy.string());
    EXPECT_TRUE(core::ComVar1.se.open) << "recording goes on";
}

TEST_F(MainWindowTest, LanguageSwitchThatFailsRevertsTheSetting) {
    Start();
    // The German file is missing from a program folder that has only the English one.
    const auto prog = Root() / "prog";
    std::filesystem::create_directories(prog);
    std::filesystem::copy_file(std::string(Z102_TEXTS_DIR) + "/Z102Text.usa", prog / "Z102Text.usa");
    core::AllgVar.ProgDir = prog.string() + "/";
    main->miGerClick(0);
    Pump(20);
    EXPECT_EQ(core::Setup.language, 1);
    EXPECT_TRUE(main->FindAction("miUsa")->isChecked());
    EXPECT_EQ(core::TxtHolen(674), "Online");
}

// What the main window shows in words: where it is shown, and how the program texts t of the
// language in force, as its text file holds them, make it.
using Texts = std::vector<std::string>;
struct ShownText {
    std::string what;
    std::function<std::string()> shown;
    std::function<std::string(const Texts& t)> expected;
};

std::string TextAt(const Texts& t, int n) { return n >= 0 && n < static_cast<int>(t.size()) ? t[n] : std::string(); }

std::string WithoutFolder(const std::string& name) { return std::filesystem::path(name).filename().string(); }

TEST_F(MainWindowTest, ALanguageSwitchShowsEveryTextOfTheNewLanguageAtOnce) {
    core::Setup.startOnline = 0;
    core::SeTeTab.t[0].k.name.set("Probe");
    core::SeLiTab.l[0].k.name.set("Probe");
    Start();
    main->show();
    Ticks(7);  // the delayed start has shown the name-table file
    ui::TfmMain& m = *main;
    ui::StatusGrid& grid = m.Area().Grid();
    std::vector<ShownText> table;
    auto add = [&](std::string what, std::function<std::string()> shown, std::function<std::string(const Texts&)> expected) {
        table.push_back({std::move(what), std::move(shown), std::move(expected)});
    };
    auto text = [](int n) { return [n](const Texts& t) { return TextAt(t, n); }; };
    // The status bar: offline, the online view, both filters off, the log and name-table files.
    const std::pair<int, int> panels[] = {{673, -1}, {1143, -1}, {1146, 1139}, {1145, 1139}};
    for (int p = 0; p < 4; ++p)
        add("panel " + std::to_string(p), [&m, p] { return m.Bar().PanelText(p); },
            [n = panels[p]](const Texts& t) { return TextAt(t, n.first) + (n.second < 0 ? "" : TextAt(t, n.second)); });
    add("panel 4", [&m] { return m.Bar().PanelText(4); },
        [](const Texts& t) { return TextAt(t, 1194) + WithoutFolder(core::AllgVar.dtLog); });
    add("panel 5", [&m] { return m.Bar().PanelText(5); },
        [](const Texts& t) { return TextAt(t, 1192) + WithoutFolder(core::AllgVar.dtOaTxt); });
    // The status grid: column titles, channel names, link states (offline), roles and protocols.
    for (int c = 0; c < 11; ++c)
        add("grid title " + std::to_string(c), [&grid, c] { return grid.CellText(0, c); },
            [c](const Texts& t) {
                std::string title = TextAt(t, 1282 + c);
                ui::CutColWidth(title);
                return title;
            });
    for (int r = 1; r <= 2; ++r) {
        const core::T_ComVar& ch = r == 1 ? core::ComVar1 : core::ComVar2;
        add("grid channel " + std::to_string(r), [&grid, r] { return grid.CellText(r, 0); }, text(1279 + r));
        for (int c : {5, 6})
            add("grid link state " + std::to_string(r) + "," + std::to_string(c),
                [&grid, r, c] { return grid.CellText(r, c); }, text(1184));
        add("grid role " + std::to_string(r), [&grid, r] { return grid.CellText(r, 9); }, text(1472 + ch.bp.fkt));
        add("grid protocol " + std::to_string(r), [&grid, r] { return grid.CellText(r, 10); }, text(1181 + ch.bp.pro));
    }
    // The menus: titles on the menu bar's buttons, the fixed items (the part before a key), the
    // captions of telegram and list 1 (number, trigger, two blanks, name).
    static const char* const kMenus[] = {"miFile", "miMode", "miSend", "miView", "miPara", "miFilt", "miHelp"};
    static const int kBase[] = {1350, 523, 528, 532, 1440, 683, 689};
    static const int kFixed[] = {12, 5, 3, 11, 14, 3, 2};
    for (int i = 0; i < 7; ++i) {
        auto* menu = m.findChild<QMenu*>(QString::fromLatin1(kMenus[i]));
        auto* button = m.findChild<QToolButton*>(QString::fromLatin1(kMenus[i]) + QStringLiteral("Button"));
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(button, nullptr);
        add(std::string(kMenus[i]) + " title", [button] { return button->text().toStdString(); }, text(504 + i));
        const auto acts = menu->actions();
        for (int k = 0; k < kFixed[i] && k < acts.size(); ++k) {
            if (acts[k]->isSeparator()) continue;
            // The display filter's item says whether the filter is on (it is off).
            const int n = acts[k]->objectName() == QStringLiteral("aAFiltAE") ? 686 : kBase[i] + k;
            add(std::string(kMenus[i]) + " item " + std::to_string(k),
                [a = acts[k]] { return a->text().section(u'\t', 0, 0).toStdString(); }, text(n));
        }
    }
    for (const char* name : {"miGer", "miUsa"})
        add(name, [&m, name] { return m.FindAction(QString::fromLatin1(name))->text().toStdString(); },
            text(std::string(name) == "miGer" ? 927 : 928));
    for (const char* name : {"aSeTe1", "aSeLi1"}) {
        const int trigger = std::string(name) == "aSeTe1" ? core::SeTeTab.t[0].k.ausl : core::SeLiTab.l[0].k.ausl;
        add(name, [&m, name] { return m.FindAction(QString::fromLatin1(name))->text().toStdString(); },
            [trigger](const Texts& t) { return "1" + TextAt(t, 1510 + trigger) + "  Probe"; });
    }
    // The caption and the hints of the tool buttons and lamps.
    add("caption", [&m] { return m.windowTitle().toStdString(); },
        [](const Texts& t) { return core::PnrStr() + TextAt(t, 499) + WithoutFolder(core::AllgVar.dtSeTeLi); });
    auto hint = [&m](const char* name) {
        return [&m, name] { return m.findChild<QWidget*>(QString::fromLatin1(name))->toolTip().toStdString(); };
    };
    add("tbtnOnl hint", hint("tbtnOnl"), text(1148));
    add("tbtnTel hint", hint("tbtnTel"), text(1152));
    static const char* const kLamps[] = {"tbtnR1", "tbtnT1", "tbtnR2", "tbtnT2"};
    for (int i = 0; i < 4; ++i) add(kLamps[i], hint(kLamps[i]), text(1154 + i));

    // German, then English again; each time every text is the new language's at once.
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language == 0 ? "German" : "English");
        const core::TextLoadResult file = core::ReadProgramTexts(language);
        ASSERT_EQ(file.error, 0);
        main->FindAction(language == 0 ? "miGer" : "miUsa")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return core::TxtHolen(1192) == TextAt(file.texts, 1192); }, 60000));
        for (const ShownText& s : table) EXPECT_EQ(s.shown(), s.expected(file.texts)) << s.what;
    }
    // The two files differ in the texts compared: the test would see a text left behind.
    const core::TextLoadResult ger = core::ReadProgramTexts(0);
    const core::TextLoadResult usa = core::ReadProgramTexts(1);
    int differing = 0;
    for (const ShownText& s : table)
        if (s.expected(ger.texts) != s.expected(usa.texts)) ++differing;
    EXPECT_GT(differing, static_cast<int>(table.size()) / 2);
}

TEST_F(MainWindowTest, ClosingAsksAndCancelKeepsTheWindowOpen) {
    Start();
    Ticks(7);
    core::AllgVar.setelisav = true;
    services.prompt.answers = {Answer::Cancel};
    EXPECT_FALSE(main->FormCloseQuery());
    EXPECT_TRUE(Port(1).IsOpen());
    // A parameter file that cannot be saved keeps the window open too.
    core::AllgVar.dtSeTeLi = (Root() / "no-such-folder" / "x.pa1").string();
    services.prompt.answers = {Answer::Yes};
    EXPECT_FALSE(main->FormCloseQuery());
    EXPECT_TRUE(Port(1).IsOpen());
    // No: closes in order, the log gets the closing records.
    services.prompt.answers = {Answer::No};
    EXPECT_TRUE(main->FormCloseQuery());
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_FALSE(Port(2).IsOpen());
    const auto closed = WithStat(LogRecords(), '1');
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_EQ(core::Setup.winState, 1);
}

TEST_F(MainWindowTest, ASignalWhileADialogIsOpenClosesTheDialogUnansweredAndThenTheProgram) {
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    const auto optionsBefore = core::Setup.options;
    // The signal arrives while the options dialog runs its own event loop.
    bool dialogSeen = false;
    QTimer::singleShot(50, main.get(), [&] {
        dialogSeen = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
        main->CloseQuietly();
    });
    // Should the dialog stay open, the test ends it rather than hanging.
    bool stayedOpen = false;
    QTimer::singleShot(3000, main.get(), [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            stayedOpen = true;
            d->reject();
        }
    });
    main->FindAction("miOpt")->trigger();
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(stayedOpen);
    // The dialog's handler has returned with nothing taken; the close follows.
    EXPECT_EQ(core::Setup.options, optionsBefore);
    Pump(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Port(1).IsOpen());
    EXPECT_FALSE(Port(2).IsOpen());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(WithStat(LogRecords(), '1').size(), 2u) << "both ports logged their closing";
}

// The main window goes (the program ends) while an editor is open, shown, active and its focus in
// an entry field whose check uses the editor: the editor is closed before it is destroyed, so no
// check or handler of the editor runs on a half-destroyed window (the sanitizer build stops at
// such a call).
struct EditorFocusCase {
    const char* name;
    bool sendList;  // the send-list editor, else the telegram editor
    // The field that holds the focus.
    QLineEdit* (*field)(ui::EditorWindow& e);
};

class MainWindowGoesWithAnEditor : public MainWindowTest, public ::testing::WithParamInterface<EditorFocusCase> {};

TEST_P(MainWindowGoesWithAnEditor, FocusedInAField) {
    const EditorFocusCase& c = GetParam();
    Start();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    if (c.sendList) main->aPaLiClick(1);
    else main->aPaTeClick(1);
    ui::EditorWindow* e = main->OpenEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(e, 60000));
    QLineEdit* f = c.field(*e);
    ASSERT_NE(f, nullptr);
    f->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f; }, 60000));
    QPointer<ui::EditorWindow> watch(e);
    main.reset();
    EXPECT_TRUE(watch.isNull()) << "the editor goes with the main window";
    EXPECT_EQ(core::AllgVar.ParaSeTeLi, 0);
}

ui::TfmSeLi& SeLi(ui::EditorWindow& e) { return dynamic_cast<ui::TfmSeLi&>(e); }
ui::TfmSeTe& SeTe(ui::EditorWindow& e) { return dynamic_cast<ui::TfmSeTe&>(e); }

const EditorFocusCase kEditorFocusCases[] = {
    {"SendListTriggerParameter", true, [](ui::EditorWindow& e) { return SeLi(e).sfTypN; }},
    {"TelegramTriggerParameter", false, [](ui::EditorWindow& e) { return SeTe(e).sfTypN; }},
    {"TelegramDataValue", false, [](ui::EditorWindow& e) { return SeTe(e).sfData; }},
};

INSTANTIATE_TEST_SUITE_P(Editors, MainWindowGoesWithAnEditor, ::testing::ValuesIn(kEditorFocusCases),
                         [](const ::testing::TestParamInfo<EditorFocusCase>& i) { return std::string(i.param.name); });

TEST_F(MainWindowTest, DailyLogOptionAsksAfterAChannelChange) {
    core::Setup.options[core::kOptDailyLog] = 1;
    Start();
    core::AllgVar.parasav = true;
    services.prompt.answers = {Answer::Yes};
    EXPECT_TRUE(main->FormCloseQuery());
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_EQ(services.prompt.shown[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_TRUE(std::filesystem::exists(core::AllgVar.dtSeTeLi));
}

TEST_F(MainWindowTest, GeneralParametersWithANewDataFolderNeverDropChangesUnasked) {
    Start();
    core::AllgVar.setelisav = true;
    core::SeTeTab.t[0].k.name.set("changed");
    const std::string oldDir = core::AllgVar.DataDir;
    const std::string oldPar = core::AllgVar.dtSeTeLi;
    const auto newDir = Root() / "newdata";
    std::filesystem::create_directories(newDir);
    core::AllgVar.DataDir = newDir.string() + "/";
    core::T_ParAlg copy = core::ParAlg;
    services.prompt.answers = {Answer::Yes, Answer::Yes};  // go offline; save the changes
    main->ApplyGeneralParams(copy, oldDir);
    bool asked = false;
    for (const auto& s : services.prompt.shown)
        if (s.buttons == platform::Buttons::YesNo && s.message.find(oldPar) != std::string::npos) asked = true;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(std::filesystem::exists(oldPar)) << "the changed file was saved where it was";
    EXPECT_EQ(core::AllgVar.dtLog.rfind(newDir.string(), 0), 0u);
}

}  // namespace
}  // namespace z102::testing

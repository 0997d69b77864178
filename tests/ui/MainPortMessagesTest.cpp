// Messages of the main window that say what failed and why: a port that cannot be opened or fails
// while open (its COM number, its device and the system's reason, once), a configured port missing
// at start (a notice in the status bar, no message box), "Save log as" onto the log itself, an
// unwritable data folder; and the hint duration of the program's windows.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/Encoding.h"
#include "link/Transmit.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

using platform::DialogType;

int Count(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class MainPortMessagesTest : public MainWindowTest {
protected:
    void TearDown() override {
        ::unsetenv("Z102_COM1");
        ::unsetenv("Z102_COM2");
        MainWindowTest::TearDown();
    }
    QLabel* Notice() const { return main->Bar().findChild<QLabel*>(QStringLiteral("pnlPortMissing")); }
    bool NoticeShown() const { return Notice() != nullptr && !Notice()->isHidden(); }
    // The one message shown since the last Clear.
    std::string OnlyMessage(DialogType type) const {
        EXPECT_EQ(services.prompt.shown.size(), 1u);
        if (services.prompt.shown.size() != 1u) return {};
        EXPECT_EQ(services.prompt.shown[0].type, type);
        return services.prompt.shown[0].message;
    }
};

// Each refusal names the COM number, the device (quoted safely) and the reason once, in both
// languages; the device comes from the port, or from the COM map when the port named none.
TEST_F(MainPortMessagesTest, APortThatCannotBeOpenedNamesItsDeviceAndTheReasonOnce) {
    const std::string mapped = "/dev/z102-\x1B[2J-tty";
    ::setenv("Z102_COM1", mapped.c_str(), 1);
    struct Case {
        const char* what;
        platform::PortFault fault;
        int reasonText;  // a program text, or 0: the system's text of the fault's error
        std::string device;
    };
    const Case cases[] = {
        {"device missing", {"/dev/ttyUSB7", ENOENT, false}, 0, "/dev/ttyUSB7"},
        {"device busy", {"/dev/ttyS3", EBUSY, false}, 0, "/dev/ttyS3"},
        {"permission denied", {"/dev/ttyS3", EACCES, false}, 0, "/dev/ttyS3"},
        {"held by another program", {"/dev/ttyACM0", EWOULDBLOCK, true}, 2060, "/dev/ttyACM0"},
        {"device of the COM map", {"", ENOENT, false}, 0, core::EscapeControls(mapped)},
    };
    core::Setup.startOnline = 0;
    Start();
    for (const int language : {1, 0}) {
        ASSERT_TRUE(core::TxtLaden(language, true));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (language == 0 ? " (German)" : " (English)"));
            core::ComVar1.bp.cnr = 1;
            services.prompt.shown.clear();
            Port(1).failNextOpen = "refused";
            Port(1).openFault = c.fault;
            main->OpenPort(core::ComVar1);
            const std::string m = OnlyMessage(DialogType::Error);
            const std::string reason = c.reasonText != 0 ? core::TxtHolen(c.reasonText) : std::strerror(c.fault.error);
            EXPECT_EQ(m.rfind(core::TxtFormat(1208, {1}), 0), 0u) << m;
            EXPECT_EQ(Count(m, "COM1"), 1) << m;
            EXPECT_EQ(Count(m, c.device), 1) << m;
            EXPECT_EQ(Count(m, reason), 1) << m;
            EXPECT_EQ(m.find('\x1B'), std::string::npos) << m;
            // The channel loses the port: the message says so and where to choose one.
            const std::string dropped = core::TxtFormat(1550, {1, 1});
            EXPECT_EQ(m.size() >= dropped.size() ? m.substr(m.size() - dropped.size()) : m, dropped) << m;
            EXPECT_EQ(core::ComVar1.bp.cnr, 0);
        }
    }
}

// Both channels set to one device: the channel that opens second finds it held by the other
// channel of this program, and the message says so instead of blaming another program. The same
// COM number, two numbers that name one device (also through a link), whichever channel holds it;
// a device held by something else is still in use by another program.
TEST_F(MainPortMessagesTest, ADeviceHeldByTheOtherChannelIsSaidToBeInUseByIt) {
    const std::string tty = (Root() / "tty0").string();
    const std::string link = (Root() / "tty-link").string();
    std::ofstream(tty) << "";
    std::filesystem::create_symlink(tty, link);
    struct Case {
        const char* what;
        int holder;  // the channel that opens first
        int comHolder, comOpener;
        const char* devHolder;  // Z102_COM<comHolder>, Z102_COM<comOpener>
        const char* devOpener;
        platform::PortFault fault;  // what the opener's device refuses
        int reasonText;             // 1723 (by the other channel) or 2060 (by another program)
    };
    const Case cases[] = {
        {"the same COM number", 1, 1, 1, "/dev/ttyFAKE1", "/dev/ttyFAKE1", {"/dev/ttyFAKE1", EWOULDBLOCK, true}, 1723},
        {"two numbers, one device", 1, 1, 2, "/dev/ttyFAKE1", "/dev/ttyFAKE1", {"/dev/ttyFAKE1", EBUSY, false}, 1723},
        {"two numbers, one device through a link", 2, 2, 1, tty.c_str(), link.c_str(), {link, EWOULDBLOCK, true}, 1723},
        {"two devices, the other held elsewhere", 1, 1, 2, "/dev/ttyFAKE1", "/dev/ttyFAKE2", {"/dev/ttyFAKE2", EWOULDBLOCK, true}, 2060},
    };
    core::Setup.startOnline = 0;
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->ClosePorts();
        ::setenv(("Z102_COM" + std::to_string(c.comHolder)).c_str(), c.devHolder, 1);
        ::setenv(("Z102_COM" + std::to_string(c.comOpener)).c_str(), c.devOpener, 1);
        const int opener = 3 - c.holder;
        core::T_ComVar& holder = c.holder == 1 ? core::ComVar1 : core::ComVar2;
        core::T_ComVar& opening = c.holder == 1 ? core::ComVar2 : core::ComVar1;
        holder.bp.cnr = c.comHolder;
        opening.bp.cnr = c.comOpener;
        main->OpenPort(holder);
        ASSERT_TRUE(holder.se.open);
        services.prompt.shown.clear();
        Port(opener).failNextOpen = "refused";
        Port(opener).openFault = c.fault;
        main->OpenPort(opening);
        const std::string m = OnlyMessage(DialogType::Error);
        const std::string reason = c.reasonText == 1723 ? core::TxtFormat(1723, {c.holder}) : core::TxtHolen(2060);
        EXPECT_EQ(m.rfind(core::TxtFormat(1208, {c.comOpener}), 0), 0u) << m;
        EXPECT_NE(m.find(core::TxtFormat(2057, {c.fault.device, reason})), std::string::npos) << m;
        EXPECT_EQ(Count(m, core::TxtHolen(2060)), c.reasonText == 2060 ? 1 : 0) << m;
        ::unsetenv("Z102_COM1");
        ::unsetenv("Z102_COM2");
    }
}

// A port that fails while open: removed by the system, or refusing output.
TEST_F(MainPortMessagesTest, APortThatFailsWhileOpenNamesItsDeviceAndTheReasonOnce) {
    ::setenv("Z102_COM2", "/dev/ttyUSB1", 1);
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen() && Port(2).IsOpen());
    Port(1).Fail("gone", {"/dev/ttyUSB0", EIO, false});
    Port(1).Fail("gone", {"/dev/ttyUSB0", EIO, false});
    std::string m = OnlyMessage(DialogType::Error);
    EXPECT_EQ(m.rfind(core::TxtFormat(2058, {1}), 0), 0u) << m;
    EXPECT_EQ(Count(m, "/dev/ttyUSB0"), 1) << m;
    EXPECT_EQ(Count(m, std::strerror(EIO)), 1) << m;
    EXPECT_FALSE(core::ComVar1.se.open);

    // The engine finds the output refused; the port named no device, the COM map does.
    services.prompt.shown.clear();
    Port(2).refuseWrites = true;
    const std::uint8_t byte = 0xE5;
    EXPECT_FALSE(link::PortWrite(core::ComVar2, std::span<const std::uint8_t>(&byte, 1)));
    m = OnlyMessage(DialogType::Error);
    EXPECT_EQ(m.rfind(core::TxtFormat(2058, {2}), 0), 0u) << m;
    EXPECT_EQ(Count(m, "/dev/ttyUSB1"), 1) << m;
    EXPECT_EQ(Count(m, std::strerror(ENOBUFS)), 1) << m;
}

// A port that fails while online, as when an adapter is unplugged: the log holds the device and
// the reason right before the closing record; the channel's link shows down; once no port is
// open the program is offline, in its displays and its stored settings, and keeps the COM
// numbers, so that going online opens the ports again.
struct FailWhileOnline {
    const char* what;
    int com2;                   // channel 2's COM number (0: not used)
    std::vector<int> failing;   // channels whose ports fail, in this order
    bool online;                // the program is still online afterwards
};

void PrintTo(const FailWhileOnline& c, std::ostream* os) { *os << c.what; }

class PortFailsWhileOnlineTest : public MainPortMessagesTest,
                                 public ::testing::WithParamInterface<FailWhileOnline> {};

TEST_P(PortFailsWhileOnlineTest, TheLogTheGridAndTheOnlineStateTellIt) {
    const FailWhileOnline& c = GetParam();
    // Channel 1 a polling master, channel 2 a secondary station, both with their link up and a
    // comment that is logged before each closing record.
    core::ComVar1.bp.fkt = 1;
    core::ComVar2.bp.fkt = 2;
    core::ComVar1.bp.logtxt.set("bench 1");
    core::ComVar2.bp.logtxt.set("bench 2");
    core::ComVar2.bp.cnr = c.com2;
    Start();
    Ticks(7);
    ASSERT_TRUE(core::SetupOnline());
    const auto channel = [](int n) -> core::T_ComVar& { return n == 1 ? core::ComVar1 : core::ComVar2; };
    const auto linkCell = [this](int n) { return main->Area().Grid().CellText(n, n == 1 ? 6 : 5); };
    for (int n : c.failing) {
        ASSERT_TRUE(Port(n).IsOpen()) << n;
        channel(n).se.uslstat = 0;
        main->ShowLinkState(channel(n));
        ASSERT_EQ(linkCell(n), core::TxtHolen(1185));
    }
    core::SettingsChanged();
    services.prompt.shown.clear();
    std::vector<std::string> devices;
    for (int n : c.failing) {
        devices.push_back("/dev/ttyUSB" + std::to_string(n + 4));
        Port(n).Fail("gone", {devices.back(), EIO, false});
    }

    // One message per port, naming it.
    ASSERT_EQ(services.prompt.shown.size(), c.failing.size());
    for (std::size_t i = 0; i < c.failing.size(); ++i)
        EXPECT_EQ(services.prompt.shown[i].message.rfind(core::TxtFormat(2058, {c.failing[i]}), 0), 0u);
    // The displays and the stored settings.
    EXPECT_EQ(core::SetupOnline(), c.online);
    EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(c.online ? 674 : 673));
    const Bytes stored = ReadWholeFile(core::DateiName(core::kTxtSetupFile));
    ASSERT_GT(stored.size(), 0xCCu);
    EXPECT_EQ(stored[0xCC], c.online ? 1 : 0);
    for (int n : c.failing) {
        SCOPED_TRACE("channel " + std::to_string(n));
        EXPECT_EQ(channel(n).se.uslstat, 0xFFFF) << "the link went down with its port";
        EXPECT_EQ(linkCell(n), core::TxtHolen(c.online ? 1186 : 1184));
        EXPECT_EQ(channel(n).bp.cnr, n);
    }
    // The log: each closing record follows the record that says which device failed and why.
    const std::vector<LoggedRecord> recs = LogRecords();
    for (std::size_t i = 0; i < c.failing.size(); ++i) {
        const int n = c.failing[i];
        SCOPED_TRACE("channel " + std::to_string(n));
        std::size_t closing = recs.size();
        for (std::size_t k = 0; k < recs.size(); ++k)
            if (recs[k].ta == core::kTaText && recs[k].stat == '1' && recs[k].la == n) closing = k;
        ASSERT_LT(closing, recs.size()) << "no closing record";
        ASSERT_GT(closing, 0u);
        const LoggedRecord& why = recs[closing - 1];
        std::string text(why.b.begin(), why.b.end());
        if (!text.empty() && static_cast<unsigned char>(text[0]) + 1u == text.size()) text.erase(0, 1);  // its length
        EXPECT_EQ(why.stat, 52);
        EXPECT_EQ(text.rfind(core::TxtFormat(2058, {n}), 0), 0u) << text;
        EXPECT_NE(text.find(core::TxtFormat(2057, {devices[i], std::strerror(EIO)})), std::string::npos) << text;
    }
    // Offline, one command takes the program online again with the same ports.
    if (!c.online) {
        main->aGoOnlClick();
        EXPECT_TRUE(core::SetupOnline());
        for (int n : c.failing) EXPECT_TRUE(Port(n).IsOpen()) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortFailsWhileOnlineTest,
    ::testing::Values(FailWhileOnline{"OneOfTwo", 2, {1}, true}, FailWhileOnline{"TheOnlyOne", 0, {1}, false},
                      FailWhileOnline{"BothOneAfterTheOther", 2, {2, 1}, false}),
    [](const ::testing::TestParamInfo<FailWhileOnline>& p) { return std::string(p.param.what); });

// Missing at start: the program starts offline without a message box; the status bar names the
// port and its device beside the online state, and its hint says why.
// When the program does not go online for want of a port, the status bar, the Online button and
// the Mode menu already say offline while the message tells why: no port on either channel (at a
// first start, or when the user goes online), or the last port left cannot be opened.
TEST_F(MainPortMessagesTest, NoPortToGoOnlineWithIsToldWhileTheWindowSaysOffline) {
    struct Case {
        const char* what;
        int com1;                 // channel 1's port (channel 2 has none)
        bool byMenu;              // Mode, Online after an offline start; else the start goes online
        int message;              // the message's program text (its beginning)
    };
    const Case cases[] = {
        {"a first start", 0, false, 1137},
        {"Mode, Online", 0, true, 1137},
        {"the only port cannot be opened at start", 1, false, 1208},
        {"the only port cannot be opened by Mode, Online", 1, true, 1208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Setup.startOnline = c.byMenu ? 0 : 1;
        const std::string message = c.message == 1137 ? core::TxtHolen(1137) : core::TxtFormat(c.message, {1});
        bool told = false;
        std::string panel;
        bool onlineChecked = true;
        bool offlineChecked = false;
        services.prompt.shown.clear();
        services.prompt.onShow = [&](const fakes::FakePrompt::Shown& s) {
            if (s.message.rfind(message, 0) != 0) return;
            told = true;
            panel = main->Bar().PanelText(0);
            onlineChecked = main->FindAction(QStringLiteral("aGoOnl"))->isChecked();
            offlineChecked = main->FindAction(QStringLiteral("aGoOffl"))->isChecked();
        };
        Start({}, {1, 2});
        main->show();
        // The channels as the parameter file has them once the window has loaded it.
        core::ComVar1.bp.cnr = c.com1;
        core::ComVar2.bp.cnr = 0;
        if (c.com1 != 0) Port(1).failNextOpen = "refused";
        Ticks(7);  // the delayed start
        if (c.byMenu) main->FindAction(QStringLiteral("aGoOnl"))->trigger();
        services.prompt.onShow = nullptr;
        ASSERT_TRUE(told);
        EXPECT_EQ(panel, core::TxtHolen(673)) << "the status bar says offline";
        EXPECT_FALSE(onlineChecked);
        EXPECT_TRUE(offlineChecked);
        EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(673));
        EXPECT_EQ(core::Setup.startOnline, 0);
        main.reset();
        ports.clear();
    }
}

TEST_F(MainPortMessagesTest, AConfiguredPortMissingAtStartIsNamedInTheStatusBar) {
    const std::string gone = "/dev/z102-gone-tty";
    ::setenv("Z102_COM1", gone.c_str(), 1);
    Start({}, {2});
    EXPECT_EQ(core::Setup.startOnline, 0);
    EXPECT_TRUE(services.prompt.shown.empty());
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(Notice()->text().toStdString(), core::TxtFormat(2059, {1, gone}));
    const std::string hint = Notice()->toolTip().toStdString();
    EXPECT_EQ(hint, core::TxtFormat(2057, {gone, std::strerror(ENOENT)}));

    // The delayed start opens nothing and says nothing; the notice stays.
    Ticks(7);
    EXPECT_EQ(Port(1).opens + Port(2).opens, 0);
    EXPECT_TRUE(services.prompt.shown.empty());
    EXPECT_TRUE(NoticeShown());

    // It stands right of the online state. At the default width the window keeps its width: the
    // name-table panel gives way first, the notice keeps at least its first words, and the
    // online state, view, filters and log name stay whole. A wider window shows it whole.
    const int defaultWidth = main->width();
    main->show();
    Pump(30);
    EXPECT_EQ(main->width(), defaultWidth);
    const ui::StatusBar& bar = main->Bar();
    const QRect notice = Notice()->geometry();
    EXPECT_GE(notice.left(), bar.PanelRect(0).right());
    EXPECT_LT(notice.left(), bar.PanelRect(1).left());
    EXPECT_GE(notice.width(), 160);
    for (int i = 0; i <= 4; ++i) {
        const int needed = QFontMetrics(bar.font()).horizontalAdvance(QString::fromStdString(bar.PanelText(i)));
        EXPECT_GT(bar.PanelRect(i).width(), needed) << "panel " << i;
        EXPECT_LE(bar.PanelRect(i).right(), bar.width()) << "panel " << i;
    }
    main->resize(defaultWidth + 400, main->height());
    Pump(30);
    EXPECT_GE(Notice()->width(), QFontMetrics(Notice()->font()).horizontalAdvance(Notice()->text()));

    // A language switch words it anew.
    main->miGerClick(0);
    Pump(30);
    EXPECT_EQ(Notice()->text().toStdString(), core::TxtFormat(2059, {1, gone}));
    EXPECT_NE(Notice()->text().toStdString().find("fehlt"), std::string::npos);

    // Going online with the port there again: it opens, and the notice goes.
    main->aGoOnlClick();
    EXPECT_TRUE(Port(1).IsOpen());
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(services.prompt.shown.empty());
}

TEST_F(MainPortMessagesTest, TheNoticeGoesWhenTheChannelChangesOrItsOpenFails) {
    const std::string gone = "/dev/serial/by-id/usb-Z102_Test_Serial_Adapter_0042-if00-port0";
    ::setenv("Z102_COM1", gone.c_str(), 1);
    ::setenv("Z102_COM2", "/dev/null", 1);  // a device, but no terminal
    Start({}, {});
    ASSERT_TRUE(NoticeShown());
    // Both ports; a device too long for its share of the panel is shortened in the middle, and the
    // hint holds both whole.
    const std::string both = Notice()->text().toStdString();
    const std::string second = "; " + core::TxtFormat(2059, {2, "/dev/null"});
    EXPECT_EQ(both.rfind(core::TxtFormat(2059, {1, "/dev/"}), 0), 0u) << both;
    EXPECT_NE(both.find("\u2026"), std::string::npos) << both;
    ASSERT_GT(both.size(), second.size());
    EXPECT_EQ(both.substr(both.size() - second.size()), second) << both;
    const QString first = Notice()->text().left(Notice()->text().indexOf(QStringLiteral("; ")));
    EXPECT_LE(QFontMetrics(Notice()->font()).horizontalAdvance(first), 280) << both;
    EXPECT_EQ(Notice()->toolTip().toStdString(), core::TxtFormat(2057, {gone, std::strerror(ENOENT)}) + "\n" +
                                                     core::TxtFormat(2057, {"/dev/null", std::strerror(ENOTTY)}));
    // The user changes channel 2: only channel 1 is left.
    main->ApplyChannelParams(core::ComVar2, core::ComVar2.bp);
    EXPECT_EQ(Notice()->text(), first);
    EXPECT_EQ(Notice()->toolTip().toStdString(), core::TxtFormat(2057, {gone, std::strerror(ENOENT)}));
    // Going online, channel 1 cannot be opened: its message replaces the notice.
    Port(1).failNextOpen = "refused";
    Port(1).openFault = {gone, ENOENT, false};
    main->OpenPorts();
    EXPECT_FALSE(NoticeShown());
    const std::string m = OnlyMessage(DialogType::Error);
    EXPECT_EQ(Count(m, gone), 1) << m;
    EXPECT_EQ(Count(m, std::strerror(ENOENT)), 1) << m;
}

TEST_F(MainPortMessagesTest, SaveLogAsOntoTheLogItselfSaysWhyNothingHappened) {
    Start();
    Ticks(7);
    const std::string log = core::AllgVar.dtLog;
    const auto size = std::filesystem::file_size(log);
    // The log by its own name, and by another name of the same file.
    const auto link = Root() / "home" / "link\x07.lg1";
    std::filesystem::create_symlink(log, link);
    for (const std::string& name : {log, link.string()}) {
        services.prompt.shown.clear();
        EXPECT_FALSE(main->SaveLogAs(name));
        const std::string m = OnlyMessage(DialogType::Warning);
        EXPECT_EQ(m, core::TxtFormat(2061, {core::EscapeControls(name)}));
        EXPECT_EQ(std::filesystem::file_size(log), size);
    }
    EXPECT_TRUE(main->RecentNames().isEmpty());
    EXPECT_TRUE(core::ComVar1.se.open) << "recording goes on";
    // A copy that fails names the file and the reason.
    services.prompt.shown.clear();
    const std::string target = (Root() / "no-such-folder" / "copy.lg1").string();
    EXPECT_FALSE(main->SaveLogAs(target));
    const std::string m = OnlyMessage(DialogType::Error);
    EXPECT_EQ(Count(m, target), 1) << m;
    EXPECT_EQ(Count(m, std::strerror(ENOENT)), 1) << m;
}

// A data folder the program cannot write into: one message that names it, the reason and the
// folder used instead; the start goes on there without further messages.
TEST_F(MainPortMessagesTest, AnUnwritableDataFolderIsToldOnceWithTheReasonAndTheFolderUsed) {
    const std::string bad = "/sys/";
    int error = 0;
    if (!std::filesystem::is_directory(bad) || core::FolderWritable(bad, error)) GTEST_SKIP() << bad << " can be written";
    ASSERT_TRUE(core::RegDatenVerzSchreiben(bad));
    core::DatenVerzInit();
    core::ShowDataDirReports();
    const std::string used = core::AllgVar.DataDir;
    ASSERT_NE(used, bad);
    Start();
    Ticks(7);
    main->aGoOfflClick();
    main->aAFormatClick(5);
    EXPECT_TRUE(main->FormCloseQuery(false));
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    const std::string& m = services.prompt.shown[0].message;
    EXPECT_EQ(m, core::TxtFormat(2044, {bad, std::strerror(error), used}));
    EXPECT_TRUE(std::filesystem::exists(core::AllgVar.dtLog));
    EXPECT_EQ(core::AllgVar.dtLog.rfind(used, 0), 0u);
}

// Hints stay 6 s in every window of the program, unless a widget has a duration of its own; the
// rule ends with the main window.
TEST_F(MainPortMessagesTest, HintsStaySixSeconds) {
    Start();
    auto* lamp = main->findChild<QToolButton*>(QStringLiteral("tbtnR1"));
    ASSERT_NE(lamp, nullptr);
    lamp->ensurePolished();
    EXPECT_EQ(lamp->toolTipDuration(), 6000);
    auto later = std::make_unique<QLineEdit>();
    later->ensurePolished();
    EXPECT_EQ(later->toolTipDuration(), 6000) << "a window made later";
    auto own = std::make_unique<QLineEdit>();
    own->setToolTipDuration(1500);
    own->ensurePolished();
    EXPECT_EQ(own->toolTipDuration(), 1500);
    main.reset();
    auto after = std::make_unique<QLineEdit>();
    after->ensurePolished();
    EXPECT_EQ(after->toolTipDuration(), -1);
}

}  // namespace
}  // namespace z102::testing

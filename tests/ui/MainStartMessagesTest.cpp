// A message about one file is shown once in a start, though the start may meet the file more
// than once (a parameter file named on the command line is loaded before and after the log, a log
// that cannot be written is met by the start, the tick and the log view); the messages of a start
// are shown one after the other, never one over another.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FileMessages.h"
#include "log/ParamFile.h"
#include "platform/Services.h"
#include "tests/log/MemFiles.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

class MainStartMessagesTest : public MainWindowTest {
protected:
    // How many of the messages shown name the file.
    int MessagesNaming(const std::string& file) const {
        int n = 0;
        for (const auto& s : services.prompt.shown)
            if (s.message.find(file) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(MainStartMessagesTest, AMessageAboutOneFileIsShownOnceInAStart) {
    // A parameter file whose colours by type carry a wrong size field: it is taken in part.
    const std::string partial = (Root() / "partial.pa1").string();
    ASSERT_TRUE(log::ParSave(partial));
    {
        std::fstream f(partial, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offsetof(log::T_ParDatei, pft) + offsetof(core::T_TypUrsFarben, lg));
        const char wrong[4] = {7, 0, 0, 0};
        f.write(wrong, sizeof wrong);
        ASSERT_TRUE(f.good());
    }
    const std::string missing = (Root() / "missing.pa1").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;
    };
    const Case table[] = {
        {"a parameter file taken only in part", {partial}, partial},
        {"a missing file named twice", {missing, missing}, missing},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        services.prompt.shown.clear();
        Start(c.args);
        EXPECT_EQ(MessagesNaming(c.file), 1);
        main.reset();
        ports.clear();
    }
}

// Message boxes as the screen shows them: each waits for its answer in an event loop of its own,
// in which the program's timer goes on, until the user has read it: here until the program's tick
// has moved on by kReadTicks, or, when the tick stands still, as long as that would take. It
// notes how many boxes were open at once.
class ModalPrompt final : public platform::Prompt {
public:
    static constexpr int kReadTicks = 8;
    static constexpr int kTickMs = 55;
    std::vector<std::string> shown;
    int open = 0;
    int mostOpen = 0;

    platform::Answer Show(const std::string& message, platform::DialogType, platform::Buttons buttons) override {
        shown.push_back(message);
        mostOpen = std::max(mostOpen, ++open);
        const std::uint32_t from = core::AllgVar.Tick;
        int waited = 0;
        QEventLoop loop;
        QTimer reading;
        reading.setInterval(kTickMs);
        QObject::connect(&reading, &QTimer::timeout, &loop, [&] {
            if (core::AllgVar.Tick - from >= kReadTicks || ++waited >= 3 * kReadTicks) loop.quit();
        });
        reading.start();
        loop.exec();
        --open;
        return buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::No;
    }
    void ShowCentred(const std::string& message, platform::DialogType type) override {
        Show(message, type, platform::Buttons::Ok);
    }
};

TEST_F(MainStartMessagesTest, TheMessagesOfAStartComeOneAfterTheOther) {
    // A COM port file with a line that cannot be used, a parameter file named on the command line
    // that is not there, and no port assigned to either channel: three messages.
    {
        std::ofstream f(Data() / "comports");
        f << "1=/dev/ttyS0\nnot a line\n";
    }
    core::ComVar1.bp.cnr = 0;
    core::ComVar2.bp.cnr = 0;
    ModalPrompt prompt;
    platform::Services mine = platform::Get();
    mine.prompt = &prompt;
    const platform::Services old = platform::Install(mine);
    ui::MainOptions o;
    o.args = {(Root() / "missing.pa1").string()};
    o.makePort = [this] {
        auto p = std::make_unique<fakes::FakeSerialPort>();
        ports.push_back(p.get());
        return p;
    };
    o.makeTimer = [] { return std::make_unique<fakes::FakeOneShotTimer>(); };
    // The program's own timer and its own reading of the COM port file.
    main = std::make_unique<ui::TfmMain>(std::move(o));
    main->show();
    const std::string noPort = core::TxtHolen(1137);
    const auto shownNoPort = [&] {
        return std::any_of(prompt.shown.begin(), prompt.shown.end(), [&](const std::string& m) { return m == noPort; });
    };
    for (int i = 0; i < 2000 && !shownNoPort(); ++i) Pump(10);
    main.reset();
    platform::Install(old);

    ASSERT_EQ(prompt.shown.size(), 3u);
    EXPECT_NE(prompt.shown[0].find("missing.pa1"), std::string::npos) << prompt.shown[0];
    EXPECT_NE(prompt.shown[1].find("comports"), std::string::npos) << prompt.shown[1];
    EXPECT_EQ(prompt.shown[2], noPort);
    EXPECT_EQ(prompt.mostOpen, 1) << "a message was shown over another one";
}

TEST_F(MainStartMessagesTest, ALogThatCannotBeWrittenAtStartIsToldOnceAndTheProgramStaysOffline) {
    struct Case {
        const char* what;
        bool fullDisk;  // the log's file system has no room; else make puts something in its place
        std::function<bool(const std::string& log)> make;
        std::string reason;
    };
    const Case table[] = {
        {"a full disk", true, nullptr, std::strerror(ENOSPC)},
        {"a FIFO", false, [](const std::string& log) { return ::mkfifo(log.c_str(), 0600) == 0; },
         core::TxtHolen(core::kTxtNotRegularFile)},
        {"a folder", false, [](const std::string& log) { return std::filesystem::create_directory(log); }, std::strerror(EISDIR)},
    };
    // How the start is meant to go: online, offline, or online with its port missing (which
    // starts it offline once the ports are listed).
    struct Start {
        const char* what;
        bool online;
        std::vector<int> present;
    };
    const Start starts[] = {{"started online", true, {1, 2}}, {"started offline", false, {1, 2}}, {"started online, its port missing", true, {}}};
    for (const Case& c : table) {
        for (const Start& how : starts) {
            SCOPED_TRACE(std::string(c.what) + ", " + how.what);
            const std::string logName = core::DateiName(core::kTxtLogFile);
            std::error_code ec;
            std::filesystem::remove_all(logName, ec);
            MemFiles disk;
            disk.diskSpace = 0;
            log::BlockFileSystem* old = c.fullDisk ? log::InstallFiles(&disk) : nullptr;
            ASSERT_TRUE(c.fullDisk || c.make(logName));
            services.prompt.shown.clear();
            core::AllgVar.Tick = 0;
            core::Setup.startOnline = how.online ? 1 : 0;
            core::Setup.startOnlineView = how.online ? 1 : 0;
            MainWindowTest::Start({}, how.present);
            Ticks(40);
            // The log view shows the end of the log, as the redraw the program asked for does.
            main->Area().WMLogUpdate(log::kKeyEnd);
            for (int turns = 0; !main->Area().Idle() && turns < 100000; ++turns)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_TRUE(main->Area().Idle());
            EXPECT_EQ(core::Setup.startOnline, 0);
            EXPECT_EQ(Port(1).opens, 0) << "no port opens that could not be recorded";
            EXPECT_EQ(MessagesNaming(logName), 1) << "told at the start, not only when the program ends";
            main.reset();
            ports.clear();
            if (c.fullDisk) log::InstallFiles(old);
            std::filesystem::remove_all(logName, ec);

            std::vector<std::string> told;
            for (const auto& s : services.prompt.shown)
                if (s.message.find(logName) != std::string::npos) told.push_back(s.message);
            EXPECT_EQ(told.size(), 1U);
            for (const std::string& m : told) EXPECT_NE(m.find(c.reason), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace z102::testing

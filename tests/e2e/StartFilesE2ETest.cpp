// The real program started with files in the way of its start that are no regular files: the
// `comports` file of the data folder a FIFO (which once held up the start for good), the type-name
// file a link to /dev/zero (which once grew without bound) and the config file a FIFO. The start
// goes on, each file is named with the reason, and the program ends in order. And a log that cannot
// be written at the very first start (a full disk, or a FIFO, a link to /dev/zero or a folder in
// its place): one message names it with the reason, and the program stays offline.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class StartFiles : public IsolatedProgram {};

TEST_F(StartFiles, FilesThatAreNoRegularFilesAreNamedAndTheStartGoesOn) {
    InstallTexts();
    fs::create_directories(DataFolder());
    const fs::path comports = DataFolder() / "comports";
    ASSERT_EQ(::mkfifo(comports.c_str(), 0600), 0);
    const fs::path types = root_ / "prog" / "Z102Typ.txt";
    fs::remove(types);
    fs::create_symlink("/dev/zero", types);
    const fs::path config = root_ / "config" / "Morvel" / "DemoZedra102.conf";
    fs::create_directories(config.parent_path());
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);

    const std::string notRegular = ": it is not a regular file.";
    const std::string messages[] = {"Cannot read " + comports.string() + notRegular,
                                    "Cannot read " + types.string() + notRegular,
                                    "Cannot read " + config.string() + notRegular};
    auto p = Start("a");
    ASSERT_TRUE(p->started());
    const auto all = [&] {
        const std::string err = ReadAll(StderrFile("a"));
        for (const std::string& m : messages) {
            if (err.find(m) == std::string::npos) return false;
        }
        return true;
    };
    WaitUntil([&] { return all() || !p->running(); });
    EXPECT_TRUE(all()) << ReadAll(StderrFile("a"));
    p->term();
    EXPECT_EQ(p->wait(), 0) << ReadAll(StderrFile("a"));
    const std::string err = ReadAll(StderrFile("a"));
    for (const std::string& m : messages) {
        const auto first = err.find(m);
        EXPECT_NE(first, std::string::npos) << m;
        if (m == messages[0] || m == messages[2]) {
            EXPECT_EQ(err.find(m, first + 1), std::string::npos) << "said twice: " << m;
        }
    }
}


// What takes the log's place at the very first start, and the reason its one message gives.
struct LogInTheWay {
    const char* what;
    // Puts the obstacle at the log's name (the data folder exists); false when it cannot be made
    // here (a file system that cannot be mounted), and the case is passed over.
    std::function<bool(const fs::path& log)> make;
    std::string reason;
};

// A memory file system mounted on the data folder and filled to its last byte; unmounted again
// when the case ends.
struct FullDisk {
    fs::path folder;
    bool mounted = false;
    ~FullDisk() {
        if (mounted) UnmountSmallFs(folder);
    }
    bool Make() {
        if (MountSmallFs(folder, "64k") != 0) return false;
        mounted = true;
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string chunk(4096, 'x');
        for (int i = 0; i < 1024 && filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); ++i) filler.flush();
        return true;
    }
};

TEST_F(StartFiles, ALogThatCannotBeWrittenAtTheFirstStartIsToldOnceWithItsReasonAndTheProgramStaysOffline) {
    InstallTexts();
    Pty com1;
    OpenComPorts(com1);
    ASSERT_FALSE(HasFatalFailure());
    FullDisk disk{DataFolder()};
    const std::string notRegular = EnglishText(2051);
    ASSERT_FALSE(notRegular.empty());
    const LogInTheWay table[] = {
        {"a full disk", [&](const fs::path&) { return disk.Make(); }, std::strerror(ENOSPC)},
        {"a FIFO", [](const fs::path& log) { return ::mkfifo(log.c_str(), 0600) == 0; }, notRegular},
        {"a symbolic link to /dev/zero", [](const fs::path& log) {
             fs::create_symlink("/dev/zero", log);
             return true;
         }, notRegular},
        {"a folder", [](const fs::path& log) { return fs::create_directory(log); }, std::strerror(EISDIR)},
    };
    int ran = 0;
    for (const LogInTheWay& c : table) {
        SCOPED_TRACE(c.what);
        // The very first start: no settings, no log, nothing remembered.
        if (disk.mounted) UnmountSmallFs(DataFolder());
        disk.mounted = false;
        fs::remove_all(root_ / "data");
        fs::remove_all(root_ / "config");
        fs::create_directories(DataFolder());
        const fs::path log = LogFile();
        if (!c.make(log)) {
            std::cout << "[ skipped  ] " << c.what << ": cannot be made here\n";
            continue;
        }
        ++ran;
        const std::string tag = std::to_string(ran);
        auto p = Start(tag, {EnglishText(674)});
        ASSERT_TRUE(p->started());
        // The program says that it stays offline: it never was online (not that it has gone
        // offline).
        const std::string offline = EnglishText(1636);
        ASSERT_FALSE(offline.empty());
        EXPECT_TRUE(WaitFor(*p, [&] { return ReadAll(StderrFile(tag)).find(offline) != std::string::npos; }))
            << ReadAll(StderrFile(tag));
        p->term();
        EXPECT_EQ(p->wait(), 0) << ReadAll(StderrFile(tag));

        const std::string err = ReadAll(StderrFile(tag));
        std::vector<std::string> aboutLog;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.find(log.string()) != std::string::npos) aboutLog.push_back(line);
        std::cout << "[ figures  ] " << c.what << ": " << aboutLog.size() << " message(s) naming the log\n";
        EXPECT_EQ(aboutLog.size(), 1U) << err;
        EXPECT_EQ(err.find(EnglishText(1202)), std::string::npos) << err;
        for (const std::string& m : aboutLog) EXPECT_NE(m.find(c.reason), std::string::npos) << "the reason: " << c.reason;
        // The settings, where they can be written, keep the program offline.
        const std::string settings = ReadAll(SettingsFile(""));
        if (settings.size() == sizeof(z102::core::T_Setup)) {
            EXPECT_EQ(settings[offsetof(z102::core::T_Setup, startOnline)], 0);
        }
        // A settings file that the full disk keeps from being written is a file of its own: it is
        // named in a message of its own, once.
        std::size_t aboutSettings = 0;
        for (std::size_t at = err.find(SettingsFile("").string()); at != std::string::npos;
             at = err.find(SettingsFile("").string(), at + 1))
            ++aboutSettings;
        EXPECT_LE(aboutSettings, 1U) << err;
    }
    EXPECT_GE(ran, 3);
}

}  // namespace

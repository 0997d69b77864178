// The real program started in odd surroundings: a `comports` file written by another editor (a
// byte-order mark, CR line ends, a line that cannot be used) maps COM 1 to the pseudo-terminal it
// names, which the program opens, and the unusable line is named once; a variable or a `comports`
// file that names no device the program can use for COM 1 is named, and COM 1 opens no device at
// all rather than /dev/ttyS0; instance lock files that cannot be opened make the program say which
// file and why, not that two instances run, also when only slot 1's cannot be used.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

// The exit code of a start whose instance lock files cannot be used.
constexpr int kExitSlotUnusable = 98;

class StartSurroundings : public IsolatedProgram {
protected:
    // Sets variable name of the environment to value.
    void SetEnv(const std::string& name, const std::string& value) {
        std::erase_if(env_, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        env_.push_back(name + "=" + value);
    }
};

TEST_F(StartSurroundings, AComPortFileWithAByteOrderMarkAndCrEndsMapsComOneToItsDevice) {
    InstallTexts();
    Pty com1;
    com1.Open();
    ASSERT_FALSE(HasFatalFailure());
    fs::create_directories(DataFolder());
    const fs::path comports = DataFolder() / "comports";
    // As an editor elsewhere writes it: a byte-order mark, CR line ends, and a line for COM 2 with
    // a relative path.
    std::ofstream(comports, std::ios::binary) << "\xEF\xBB\xBF# written elsewhere\r1=" << com1.path << "\r2=ttyS1\r";
    const fs::path par = WriteParameterFile(root_ / "home" / "OnePort.pa1", [](core::T_BetriebsPar& bp1) {
        bp1.fkt = 0;
        core::ComVar2.bp.cnr = 0;
    });
    const fs::path log = LogFile();
    const auto opened = [&] {
        const std::vector<LogRecord> recs = DecodeLogRecords(ReadAll(log), LogWalk::kLenient);
        return std::any_of(recs.begin(), recs.end(), [](const LogRecord& r) { return r.ta == kTaText && r.stat == kPortOpened && r.la == 1; });
    };

    auto p = Start("a", {par.string(), EnglishText(674)});
    ASSERT_TRUE(p->started());
    EXPECT_TRUE(WaitFor(*p, opened)) << "COM 1 was not opened\n" << ReadAll(StderrFile("a"));
    // COM 1 is the pseudo-terminal: a frame written to it is recorded (had COM 1 gone to
    // /dev/ttyS0, that device would have been opened instead).
    const std::string frame = "\x10\x49\x01\x4A\x16";
    ASSERT_TRUE(com1.Write(std::vector<std::uint8_t>(frame.begin(), frame.end())));
    const auto received = [&] {
        const std::vector<LogRecord> recs = DecodeLogRecords(ReadAll(log), LogWalk::kLenient);
        return std::any_of(recs.begin(), recs.end(), [&](const LogRecord& r) { return r.ta != kTaText && r.Chars() == frame; });
    };
    EXPECT_TRUE(WaitFor(*p, received)) << "COM 1 is not " << com1.path << "\n" << ReadAll(StderrFile("a"));
    p->term();
    ASSERT_EQ(p->wait(), 0) << ReadAll(StderrFile("a"));
    // The line that cannot be used is named once, with the file, its number and why.
    const std::string err = ReadAll(StderrFile("a"));
    const std::string named = "line 3: the device of COM 2 is not an absolute path";
    const auto at = err.find(named);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_NE(err.find(comports.string()), std::string::npos) << err;
    if (at != std::string::npos) {
        EXPECT_EQ(err.find(named, at + 1), std::string::npos) << "said twice\n" << err;
    }
}

TEST_F(StartSurroundings, LockFilesThatCannotBeOpenedAreNamedWithTheReason) {
    InstallTexts();
    const fs::path run = root_ / "run";
    const fs::path lock1 = run / "Z102Vand1.lock";
    const fs::path lock2 = run / "Z102Vand2.lock";
    struct Case {
        const char* name;
        std::function<void()> make;  // puts something in the way of the lock files
        fs::path file1, file2;       // the lock files named; none for slot 2 when empty
        int error;                   // the system's reason
    };
    const fs::path notAFolder = root_ / "run-file";
    const Case cases[] = {
        {"folders in the place of the lock files",
         [&] {
             fs::create_directories(lock1);
             fs::create_directories(lock2);
         },
         lock1, lock2, EISDIR},
        {"links that lead round in a loop",
         [&] {
             fs::create_symlink(lock2, lock1);
             fs::create_symlink(lock1, lock2);
         },
         lock1, lock2, ELOOP},
        {"the runtime folder a regular file",
         [&] {
             std::ofstream(notAFolder) << "x";
             SetEnv("XDG_RUNTIME_DIR", notAFolder.string());
         },
         notAFolder / "Z102Vand1.lock", notAFolder / "Z102Vand2.lock", ENOTDIR},
        // Slot 2 is free, but whether slot 1 is is not known: no start as the second instance.
        {"only slot 1's lock file a folder", [&] { fs::create_directories(lock1); }, lock1, {}, EISDIR},
    };
    const std::string twoRun = EnglishText(1530);
    ASSERT_FALSE(twoRun.empty());
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEnv("XDG_RUNTIME_DIR", run.string());
        for (const fs::path& f : {lock1, lock2}) fs::remove_all(f);
        c.make();
        const std::string tag = std::to_string(++k);
        auto p = Start(tag);
        ASSERT_TRUE(p->started());
        EXPECT_EQ(p->wait(), kExitSlotUnusable);
        const std::string err = ReadAll(StderrFile(tag));
        EXPECT_EQ(err.find(twoRun), std::string::npos) << err;
        for (const auto& [slot, file] : {std::pair{1, c.file1}, std::pair{2, c.file2}}) {
            if (file.empty()) {
                EXPECT_EQ(err.find("Instance slot " + std::to_string(slot)), std::string::npos) << err;
                continue;
            }
            const std::string says = "Instance slot " + std::to_string(slot) + " cannot be taken: its lock file " + file.string() +
                                     " cannot be used: " + std::strerror(c.error) + ".";
            EXPECT_NE(err.find(says), std::string::npos) << says << "\n" << err;
        }
        EXPECT_FALSE(fs::exists(SettingsFile(""))) << "an instance without a slot wrote settings";
        EXPECT_FALSE(fs::exists(SettingsFile("2"))) << "an instance without a slot wrote settings";
    }
}

// COM 1 named by something the program cannot use: a relative or an empty variable, or a
// `comports` file that cannot be read whole (whose first line names a pseudo-terminal). The start
// names it and why, COM 1 has no device, and the program starts offline without opening anything;
// /dev/ttyS0, which nobody named, stays untouched. A variable naming a device still works beside
// a file that cannot be read.
TEST_F(StartSurroundings, ComOneNamedByNothingUsableOpensNoDeviceAndSaysWhy) {
    InstallTexts();
    Pty pty;
    pty.Open();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile(root_ / "home" / "OnePort.pa1", [](core::T_BetriebsPar& bp1) {
        bp1.fkt = 0;
        core::ComVar2.bp.cnr = 0;
    });
    const fs::path comports = DataFolder() / "comports";
    enum class File { None, TooLarge, Unreadable, Folder, Fifo };
    struct Case {
        const char* name;
        std::optional<std::string> var1;  // Z102_COM1; unset when empty
        File file;
        std::string says;                 // what the start says about it
        bool opens;                       // COM 1 opens (on the pseudo-terminal)
    };
    const std::string tooLarge = "Cannot read " + comports.string() + ": it is larger than 65536 bytes.";
    const std::string notRegular = "Cannot read " + comports.string() + ": it is not a regular file.";
    const Case cases[] = {
        {"a relative variable", "ttyfoo", File::None, "Z102_COM1=ttyfoo is not an absolute path: COM 1 has no device", false},
        {"an empty variable", "", File::None, "Z102_COM1 names no device: COM 1 has no device", false},
        {"a comports file too large", std::nullopt, File::TooLarge, tooLarge, false},
        {"a comports file that cannot be read", std::nullopt, File::Unreadable,
         "Cannot read " + comports.string() + ": " + std::strerror(ELOOP) + ".", false},
        {"a folder as comports", std::nullopt, File::Folder, notRegular, false},
        {"a FIFO as comports", std::nullopt, File::Fifo, notRegular, false},
        {"a comports file too large, COM 1 set by a variable", pty.path, File::TooLarge, tooLarge, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataFolder());
        fs::create_directories(DataFolder());
        std::erase_if(env_, [](const std::string& e) { return e.rfind("Z102_COM1=", 0) == 0; });
        if (c.var1) SetEnv("Z102_COM1", *c.var1);
        switch (c.file) {
            case File::None: break;
            case File::TooLarge: {
                std::string text = "1=" + pty.path + "\n";
                text.resize(64 * 1024 + 1, '#');
                std::ofstream(comports, std::ios::binary) << text;
                break;
            }
            case File::Unreadable: fs::create_symlink(comports, comports); break;
            case File::Folder: fs::create_directory(comports); break;
            case File::Fifo: ASSERT_EQ(::mkfifo(comports.c_str(), 0600), 0); break;
        }
        const std::string tag = "com-" + std::to_string(++k);
        const fs::path log = LogFile();
        const auto opened = [&] {
            const std::vector<LogRecord> recs = DecodeLogRecords(ReadAll(log), LogWalk::kLenient);
            return std::any_of(recs.begin(), recs.end(), [](const LogRecord& r) { return r.ta == kTaText && r.stat == kPortOpened; });
        };
        const auto said = [&] { return ReadAll(StderrFile(tag)).find(c.says) != std::string::npos; };
        auto p = Start(tag, {par.string(), EnglishText(674)});
        ASSERT_TRUE(p->started());
        if (c.opens) {
            EXPECT_TRUE(WaitFor(*p, [&] { return said() && opened(); })) << ReadAll(StderrFile(tag));
        } else {
            // The port decision is made before the start's messages are handled; a COM 1 that
            // took a device would open it soon after.
            EXPECT_TRUE(WaitFor(*p, [&] { return said() || opened(); }) && said()) << ReadAll(StderrFile(tag));
        }
        p->term();
        EXPECT_EQ(p->wait(), 0) << ReadAll(StderrFile(tag));
        EXPECT_EQ(opened(), c.opens) << ReadAll(StderrFile(tag));
        // COM 1 missing at start: the program started offline and stays so.
        const std::string set = ReadAll(SettingsFile(""));
        ASSERT_EQ(set.size(), 4360u);
        EXPECT_EQ(set[0xCC], c.opens ? 1 : 0);
    }
}

}  // namespace

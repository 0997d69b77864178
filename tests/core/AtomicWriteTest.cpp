// Whole files replaced atomically: two programs writing the same file at the same moment both
// succeed and the file is always one whole version; a write that fails leaves the file as it was
// and no temporary file behind. The temporary files that interrupted writes left are removed on
// request, but never one that a writer is writing at that moment.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/DataDir.h"
#include "core/Encoding.h"

namespace z102::core {
namespace {
namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("z102-atomic-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the folder other than those given.
    std::vector<std::string> Others(const std::vector<std::string>& known) const {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) left.push_back(n);
        }
        return left;
    }

    fs::path dir_;
};

// Runs write(k) for k = 0..rounds-1 in a child process; the child's exit code is the number of
// writes that failed (at most 255).
pid_t Writer(int rounds, const std::function<bool(int)>& write) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int failed = 0;
    for (int k = 0; k < rounds; ++k) {
        if (!write(k)) ++failed;
    }
    ::_exit(failed > 255 ? 255 : failed);
}

// True once the child has ended; it is not reaped (Failures does that).
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int Failures(pid_t pid) {
    int st = 0;
    if (::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
}

// Two processes replace the same file at the same time, each with versions of its own; a third
// reads it meanwhile. Every write succeeds, every reading is one whole version, and no temporary
// file is left.
TEST_F(AtomicWrite, TwoWritersAtOnceNeverFailAndTheFileIsAlwaysOneWholeVersion) {
    const fs::path target = dir_ / "DemoZedra102.conf";
    // Versions of two lengths and two fillings: a mixture or a cut version shows in either.
    const std::string versionA(40000, 'a');
    const std::string versionB(70000, 'b');
    const fs::path sourceA = dir_ / "a.src";
    const fs::path sourceB = dir_ / "b.src";
    std::ofstream(sourceA, std::ios::binary) << versionA;
    std::ofstream(sourceB, std::ios::binary) << versionB;
    struct Way {
        const char* name;
        std::function<bool(const std::string& version, const fs::path& source)> write;
    };
    const Way ways[] = {
        {"WriteFileAtomic", [&](const std::string& v, const fs::path&) { return WriteFileAtomic(target, v); }},
        {"FileCopyReplace", [&](const std::string&, const fs::path& src) { return FileCopyReplace(src.string(), target.string()); }},
    };
    constexpr int kRounds = 300;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        fs::remove(target);
        ASSERT_TRUE(WriteFileAtomic(target, versionA));
        const pid_t a = Writer(kRounds, [&](int) { return way.write(versionA, sourceA); });
        const pid_t b = Writer(kRounds, [&](int) { return way.write(versionB, sourceB); });
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        int readings = 0;
        int torn = 0;
        std::string example;
        // Read until both writers have ended (the first reading that finds them gone is the last).
        for (bool done = false; !done;) {
            done = Ended(a) && Ended(b);
            const std::string now = ReadAll(target);
            ++readings;
            if (now != versionA && now != versionB) {
                ++torn;
                if (example.empty()) example = std::to_string(now.size()) + " bytes";
            }
        }
        EXPECT_EQ(Failures(a), 0) << "writes of the first writer that failed";
        EXPECT_EQ(Failures(b), 0) << "writes of the second writer that failed";
        EXPECT_EQ(torn, 0) << "of " << readings << " readings; the first: " << example;
        EXPECT_EQ(Others({"DemoZedra102.conf", "a.src", "b.src"}), std::vector<std::string>{}) << "temporary files left";
    }
}

// A write that fails (the target is a folder that holds a file, or its folder is missing) says
// why, leaves the target as it was and removes its temporary file.
TEST_F(AtomicWrite, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    const fs::path folderInPlace = dir_ / "settings.set";
    fs::create_directories(folderInPlace / "x");
    const fs::path source = dir_ / "source.bin";
    std::ofstream(source, std::ios::binary) << "new";
    struct Case {
        const char* name;
        fs::path target;
        int error;
    };
    const Case cases[] = {
        {"folder in the place of the file", folderInPlace, EISDIR},
        {"folder missing", dir_ / "missing" / "settings.set", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_FALSE(WriteFileAtomic(c.target, "new"));
        EXPECT_EQ(errno, c.error);
        std::error_code why;
        EXPECT_FALSE(FileCopyReplace(source.string(), c.target.string(), &why));
        EXPECT_TRUE(why);
        EXPECT_TRUE(fs::is_directory(folderInPlace / "x"));
        EXPECT_EQ(Others({"settings.set", "source.bin"}), std::vector<std::string>{}) << "temporary files left";
    }
}

// Of the names beside a file only those of its own interrupted writes go: "<name>.tmp~" and six
// characters, a regular file that no writer holds. Files of other names, other files' temporary
// files, folders and links stay, and so does one that a writer has open now.
TEST_F(AtomicWrite, LeftTemporaryFilesOfAFileAreRemovedButNoneAWriterHolds) {
    const fs::path target = dir_ / "Z102Setup.set";
    std::ofstream(target, std::ios::binary) << "settings";
    fs::path live;
    const int liveFd = CreateTempBeside(target, live);
    ASSERT_GE(liveFd, 0);
    struct Entry {
        std::string name;
        enum { File, Folder, Link } kind;
        bool removed;
    };
    const Entry entries[] = {
        {"Z102Setup.set.tmp~AbC123", Entry::File, true},
        {"Z102Setup.set.tmp~zz0099", Entry::File, true},
        {"Z102Setup.set.tmp~AbC12", Entry::File, false},    // five characters
        {"Z102Setup.set.tmp~AbC1234", Entry::File, false},  // seven
        {"Z102Setup.set.tmp~AbC-23", Entry::File, false},   // a character no temporary name has
        {"Z102Setup.set.tmp~", Entry::File, false},
        {"Z102Setup2.set.tmp~AbC123", Entry::File, false},  // the other slot's settings
        {"Z102Setup.set.1234-1.tmp~", Entry::File, false},
        {"Z102Setup.set.tmp~Dir456", Entry::Folder, false},
        {"Z102Setup.set.tmp~Lnk789", Entry::Link, false},   // a link to the settings themselves
    };
    for (const Entry& e : entries) {
        const fs::path p = dir_ / e.name;
        switch (e.kind) {
            case Entry::File: std::ofstream(p, std::ios::binary) << "half"; break;
            case Entry::Folder: fs::create_directory(p); break;
            case Entry::Link: fs::create_symlink(target, p); break;
        }
    }
    EXPECT_EQ(RemoveLeftTempFiles(target), 2);
    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(fs::symlink_status(dir_ / e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(fs::exists(live)) << "the temporary file of a write going on now was removed";
    EXPECT_EQ(ReadAll(target), "settings");
    ::close(liveFd);
    // Once its writer is gone without renaming it, it is a leftover too.
    EXPECT_EQ(RemoveLeftTempFiles(target), 1);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(RemoveLeftTempFiles(dir_ / "missing" / "Z102Setup.set"), 0);
}

// A writer replacing the file over and over while leftovers are removed beside it again and
// again: no write fails, no temporary file of a finished write is left, and the file is whole.
TEST_F(AtomicWrite, RemovingLeftTemporaryFilesNeverTakesOneFromAWriter) {
    const fs::path target = dir_ / "Z102Par.pa1";
    const std::string version(100000, 'p');
    ASSERT_TRUE(WriteFileAtomic(target, version));
    constexpr int kRounds = 300;
    const pid_t writer = Writer(kRounds, [&](int) { return WriteFileAtomic(target, version); });
    ASSERT_GT(writer, 0);
    int sweeps = 0;
    while (!Ended(writer)) {
        RemoveLeftTempFiles(target);
        ++sweeps;
    }
    EXPECT_EQ(Failures(writer), 0) << "writes that failed, beside " << sweeps << " sweeps";
    EXPECT_EQ(ReadAll(target), version);
    EXPECT_EQ(Others({"Z102Par.pa1"}), std::vector<std::string>{}) << "temporary files left";
}

}  // namespace
}  // namespace z102::core

// Whole files replaced atomically: two programs writing the same file at the same moment both
// succeed and the file is always one whole version; a write that fails leaves the file as it was
// and no temporary file behind.

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace z102::core

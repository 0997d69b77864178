// Runs the real program with isolated folders and checks what it leaves behind, decoding the
// files here without the program's own readers.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Dword(const std::string& b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(i)]);
    return v;
}

// Text n of a program text file: the line whose columns 1-4 hold n, from column 7 to the last ';'.
std::string TextOf(const fs::path& file, int n) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 7 || line[0] == ';') continue;
        if (std::atoi(line.substr(0, 4).c_str()) != n || line.substr(0, 4).find_first_not_of(' ') == std::string::npos) continue;
        std::string t = line.substr(6);
        const auto semi = t.rfind(';');
        return semi == std::string::npos ? t : t.substr(0, semi);
    }
    return {};
}

class Instance {
public:
    Instance(const fs::path& exe, const std::vector<std::string>& env, const fs::path& errFile) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string prog = exe.string();
        char* argv[] = {prog.data(), nullptr};
        if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Instance() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool started() const { return pid_ > 0; }
    void term() { ::kill(pid_, SIGTERM); }
    // Exit code, or nullopt when the process has not ended within the time.
    std::optional<int> wait(std::chrono::milliseconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("z102e2e-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* d : {"prog", "home", "config", "data", "run"}) fs::create_directories(root_ / d);
        fs::copy_file(Z102_BINARY, root_ / "prog" / "zedra102");
        fs::permissions(root_ / "prog" / "zedra102", fs::perms::owner_all);
        env_ = {"HOME=" + (root_ / "home").string(),
                "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                "XDG_DATA_HOME=" + (root_ / "data").string(),
                "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                "QT_QPA_PLATFORM=offscreen",
                "LC_ALL=en_US.UTF-8",
                "ASAN_OPTIONS=detect_leaks=0",
                "PATH=/usr/bin:/bin"};
    }
    void TearDown() override { fs::remove_all(root_); }

    void InstallTexts() {
        for (const auto& e : fs::directory_iterator(Z102_TEXTS_DIR)) {
            if (e.is_regular_file()) fs::copy_file(e.path(), root_ / "prog" / e.path().filename());
        }
    }
    std::unique_ptr<Instance> Start(const std::string& tag) {
        return std::make_unique<Instance>(root_ / "prog" / "zedra102", env_, root_ / ("stderr-" + tag));
    }
    // True once the lock file of slot n is held by some process. Read from /proc/locks: taking
    // the lock to probe it would steal the slot from a program starting at that moment.
    bool SlotHeld(int n) {
        const fs::path lock = root_ / "run" / ("Z102Vand" + std::to_string(n) + ".lock");
        struct stat st {};
        if (::stat(lock.c_str(), &st) != 0) return false;
        const std::string inode = ":" + std::to_string(st.st_ino) + " ";
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
        }
        return false;
    }
    bool WaitForSlot(int n) {
        for (int i = 0; i < 1500 && !SlotHeld(n); ++i) std::this_thread::sleep_for(20ms);
        return SlotHeld(n);
    }
    fs::path DataFolder() const { return root_ / "data" / "Morvel" / "DemoZedra102"; }
    fs::path SettingsFile(const std::string& suffix) const {
        const fs::path texts = root_ / "prog" / "Z102Text.ger";
        return DataFolder() / (TextOf(texts, 1131) + suffix + TextOf(texts, 1132));
    }

    fs::path root_;
    std::vector<std::string> env_;
};

TEST_F(ProgramStart, MissingTextFileEndsWithCode99AndTheLoaderMessage) {
    auto p = Start("a");
    ASSERT_TRUE(p->started());
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Program text file missing/wrong"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(root_ / "data"));
}

TEST_F(ProgramStart, DamagedTextFileNamesItsLine) {
    InstallTexts();
    std::string t = ReadAll(root_ / "prog" / "Z102Text.ger");
    // Renumber text 500 as 502: the numbers jump there.
    const auto pos = t.find("\n 500  ");
    ASSERT_NE(pos, std::string::npos);
    t.replace(pos + 1, 4, " 502");
    std::ofstream(root_ / "prog" / "Z102Text.ger", std::ios::binary) << t;
    auto p = Start("a");
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Line number jumps, line:"), std::string::npos) << err;
    EXPECT_NE(err.find(" 502  "), std::string::npos) << err;
}

TEST_F(ProgramStart, NormalRunWritesTheSettingsFileAndRemembersTheDataFolder) {
    InstallTexts();
    auto p = Start("a");
    // Terminated as soon as it holds its slot, possibly before its window exists: the end
    // still runs in order.
    ASSERT_TRUE(WaitForSlot(1));
    p->term();
    ASSERT_EQ(p->wait(), 0) << ReadAll(root_ / "stderr-a");
    const std::string s = ReadAll(SettingsFile(""));
    ASSERT_EQ(s.size(), 4360u);
    EXPECT_EQ(Dword(s, 0), 0x5A000201u);
    EXPECT_EQ(Dword(s, 4), 4360u);
    EXPECT_EQ(Dword(s, 8), 16u);
    EXPECT_EQ(Dword(s, 0x18), 1u) << "English system, no settings before";
    EXPECT_EQ(Dword(s, 0x50), 9u);
    EXPECT_EQ(Dword(s, 0x54), 1u);
    EXPECT_EQ(Dword(s, 0x5C), 50u);
    const unsigned char pairs[] = {2, 15, 1, 15, 4, 15, 7, 15, 16, 15, 3, 15};
    EXPECT_EQ(std::memcmp(s.data() + 0x60, pairs, sizeof pairs), 0);
    EXPECT_EQ(s[0xD0], '\0');
    const std::string conf = ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf");
    EXPECT_NE(conf.find("DataDirectory=" + DataFolder().string() + "/"), std::string::npos) << conf;
}

TEST_F(ProgramStart, SecondInstanceUsesItsSuffixAndAThirdEndsAtOnce) {
    InstallTexts();
    auto a = Start("a");
    ASSERT_TRUE(WaitForSlot(1));
    auto b = Start("b");
    ASSERT_TRUE(WaitForSlot(2));
    auto c = Start("c");
    EXPECT_EQ(c->wait(), 0);
    EXPECT_FALSE(fs::exists(SettingsFile(""))) << "the third instance wrote settings";
    b->term();
    ASSERT_EQ(b->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("2")), 4360u);
    EXPECT_FALSE(fs::exists(SettingsFile("")));
    a->term();
    ASSERT_EQ(a->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u);
}

}  // namespace

// A settings change made in the real program's window survives a kill -9: the program runs on a
// virtual X display (Xvfb), keys are pressed in its window with xdotool as a user would press
// them, the process is killed without any chance to save, and the settings file it leaves is
// decoded here from its byte layout.

#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

extern char** environ;

namespace {
using namespace z102::e2e;

// The first of the folders of PATH that holds an executable named name.
fs::path FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Runs a tool to its end (at most limit) and returns its exit code, -1 when it did not end; out
// gets what it wrote to stdout.
int RunTool(const fs::path& exe, const std::vector<std::string>& args, const std::vector<std::string>& env,
            std::string* out = nullptr, std::chrono::milliseconds limit = 20s) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argStore{exe.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A virtual X display of its own; the server chooses a free display number and reports it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& errFile) {
        const fs::path xvfb = FindTool("Xvfb");
        if (xvfb.empty()) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string prog = xvfb.string();
        std::vector<std::string> args{prog, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // The number arrives, with a line end, once the server takes connections.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (pid_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":n", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class SettingsKept : public IsolatedProgram {
protected:
    // The test's environment for the program and for xdotool: the virtual display instead of the
    // offscreen platform.
    std::vector<std::string> DisplayEnv(const std::string& display) const {
        std::vector<std::string> env;
        for (const auto& e : env_)
            if (e.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(e);
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display);
        return env;
    }
};

TEST_F(SettingsKept, AKeyPressedJustBeforeKillNineIsInTheSettingsFile) {
    const fs::path xdotool = FindTool("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is missing (scripts/install-deps installs it)";
    ASSERT_FALSE(FindTool("Xvfb").empty()) << "Xvfb is missing (scripts/install-deps installs it)";
    VirtualDisplay display(root_ / "xvfb-stderr");
    ASSERT_FALSE(display.name().empty()) << ReadAll(root_ / "xvfb-stderr");
    InstallTexts();
    const std::vector<std::string> env = DisplayEnv(display.name());
    // Started offline by its command-line word, so that no port is opened and no message waits.
    auto p = std::make_unique<Instance>(root_ / "prog" / "zedra102", env, StderrFile("a"),
                                        std::vector<std::string>{EnglishText(673)});
    ASSERT_TRUE(p->started());

    // The main window, once it is shown.
    std::string window;
    for (int i = 0; i < 600 && window.empty() && p->running(); ++i) {
        std::string out;
        if (RunTool(xdotool, {"search", "--onlyvisible", "--classname", "zedra102"}, env, &out) == 0)
            window = out.substr(0, out.find('\n'));
        if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << ReadAll(StderrFile("a"));
    const fs::path settings = SettingsFile("");
    // Nothing has set the byte display format yet.
    if (fs::exists(settings)) {
        ASSERT_NE(Dword(ReadAll(settings), 0x10), 5u);
    }

    // The digit 5 chooses the byte display format, 2 turns the link-layer lines off.
    ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", window}, env), 0);
    ASSERT_EQ(RunTool(xdotool, {"key", "5"}, env), 0);
    ASSERT_EQ(RunTool(xdotool, {"key", "2"}, env), 0);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("a"));
    p.reset();  // SIGKILL: the program has no chance to save anything

    const std::string s = ReadAll(settings);
    ASSERT_EQ(s.size(), 4360u) << "no settings file after the kill";
    EXPECT_EQ(Dword(s, 0), 0x5A000201u);
    EXPECT_EQ(Dword(s, 4), 4360u);
    EXPECT_EQ(Dword(s, 8), 16u);
    EXPECT_EQ(Dword(s, 0x10), 5u) << "display format";
    EXPECT_EQ(static_cast<unsigned char>(s[0xCF]), 0u) << "link-layer lines";
    EXPECT_FALSE(fs::exists(settings.string() + ".tmp~"));

    // The next start takes the file as it is (nothing kept aside as damaged) and ends with it.
    auto again = Start("b");
    std::this_thread::sleep_for(1s);
    again->term();
    ASSERT_EQ(again->wait(), 0) << ReadAll(StderrFile("b"));
    const std::string after = ReadAll(settings);
    ASSERT_EQ(after.size(), 4360u);
    EXPECT_EQ(Dword(after, 0x10), 5u);
    EXPECT_FALSE(fs::exists(settings.string() + ".damaged"));
}

TEST_F(SettingsKept, AnUnwritableDataFolderIsToldOnceAndTheProgramWorksInItsOwnFolder) {
    // A folder that exists and that not even root can write into.
    const std::string bad = "/sys/";
    if (!fs::is_directory(bad)) GTEST_SKIP() << "no " << bad << " here";
    const fs::path probe = fs::path(bad) / "z102-probe";
    if (const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        GTEST_SKIP() << bad << " can be written here";
    }
    InstallTexts();
    fs::create_directories(root_ / "config" / "Morvel");
    std::ofstream(root_ / "config" / "Morvel" / "DemoZedra102.conf") << "[General]\nDataDirectory=" << bad << "\n";
    auto p = Start("a", {EnglishText(673)});
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("a"));
    p->term();
    ASSERT_EQ(p->wait(), 0);
    // One message names the folder, and the folder used instead; nothing else tells of it.
    std::istringstream err(ReadAll(StderrFile("a")));
    std::vector<std::string> told;
    for (std::string line; std::getline(err, line);)
        if (line.find(bad) != std::string::npos || line.find(DataFolder().string()) != std::string::npos) told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << ReadAll(StderrFile("a"));
    EXPECT_NE(told[0].find(DataFolder().string()), std::string::npos) << told[0];
    // Log and settings live in the program's own folder; the user's choice stays remembered.
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u);
    EXPECT_NE(ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf").find("DataDirectory=" + bad), std::string::npos);
}

}  // namespace

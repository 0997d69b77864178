#pragma once
// A virtual X display (Xvfb) for the end-to-end tests that press keys in the real program's
// windows with xdotool, and the running of such a tool: found on the PATH, run to its end with its
// output kept.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/E2eSupport.h"

extern char** environ;

namespace z102::e2e {

namespace xdisplay {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first of the folders of PATH that holds an executable named name.
inline fs::path FindTool(const std::string& name) {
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
inline int RunTool(const fs::path& exe, const std::vector<std::string>& args, const std::vector<std::string>& env,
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
        // -noreset: the server stays as it is when its last client leaves. One that resets then
        // drops every connection it has taken but not yet set up, so a program starting just as
        // an xdotool run or the program's previous instance ends would find no display.
        std::vector<std::string> args{prog, "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"};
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
    // The server's process, whose descriptors tell which connections it holds.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace xdisplay

// The folder tree of IsolatedProgram, with the environment for a program (and xdotool) on a
// virtual display instead of the offscreen platform.
class DisplayProgram : public IsolatedProgram {
protected:
    void TearDown() override {
        display_.reset();
        IsolatedProgram::TearDown();
    }
    // Starts a virtual display of the test's own (display_) once xdotool (xdotool_) and Xvfb are
    // there; the caller checks HasFatalFailure() after it.
    void StartDisplay() {
        xdotool_ = xdisplay::FindTool("xdotool");
        ASSERT_FALSE(xdotool_.empty()) << "xdotool is missing (scripts/install-deps installs it)";
        ASSERT_FALSE(xdisplay::FindTool("Xvfb").empty()) << "Xvfb is missing (scripts/install-deps installs it)";
        display_ = std::make_unique<xdisplay::VirtualDisplay>(root_ / "xvfb-stderr");
        ASSERT_FALSE(display_->name().empty()) << ReadAll(root_ / "xvfb-stderr");
    }
    std::vector<std::string> DisplayEnv(const std::string& display) const {
        std::vector<std::string> env;
        for (const auto& e : env_)
            if (e.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(e);
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display);
        return env;
    }

    // The first window that the xdotool command `search` (its arguments, "search" first) lists,
    // once it lists one; empty when the program ended or stop() held first.
    std::string WaitWindow(const std::vector<std::string>& env, const std::vector<std::string>& search, Instance& program,
                           const std::function<bool()>& stop = {}) const {
        std::string window;
        WaitUntil([&] {
            std::string out;
            if (xdisplay::RunTool(xdotool_, search, env, &out) == 0) window = out.substr(0, out.find('\n'));
            return !window.empty() || !program.running() || (stop && stop());
        });
        return window;
    }

    // Chooses an item of one of the program's menus as a user does: the menu's key (alt+f), then,
    // once its menu is on the screen, the item's key, then waits until the menu has gone. Keys sent
    // before the menu is up go to the window under it, which a busy machine makes likely. False
    // when the menu did not open or close, or the program ended.
    bool ChooseMenuItem(const std::vector<std::string>& env, Instance& program, const std::string& menuKey,
                        const std::string& itemKey) const {
        const auto visible = [&] {
            std::string out;
            xdisplay::RunTool(xdotool_, {"search", "--onlyvisible", "--classname", "zedra102"}, env, &out);
            std::vector<std::string> ids;
            std::istringstream lines(out);
            for (std::string id; std::getline(lines, id);)
                if (!id.empty()) ids.push_back(id);
            return ids;
        };
        const std::vector<std::string> before = visible();
        if (xdisplay::RunTool(xdotool_, {"key", menuKey}, env) != 0) return false;
        std::string menu;
        WaitUntil([&] {
            for (const std::string& id : visible())
                if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
            return !menu.empty() || !program.running();
        });
        if (menu.empty() || xdisplay::RunTool(xdotool_, {"key", itemKey}, env) != 0) return false;
        return WaitUntil([&] {
            const std::vector<std::string> now = visible();
            return std::find(now.begin(), now.end(), menu) == now.end() || !program.running();
        }) && program.running();
    }

    fs::path xdotool_;
    std::unique_ptr<xdisplay::VirtualDisplay> display_;
};
}  // namespace z102::e2e

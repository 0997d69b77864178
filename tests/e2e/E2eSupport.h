#pragma once
// Shared pieces of the end-to-end tests: the real program run as a child process in a folder tree
// of its own (program folder, HOME and the XDG folders), a pseudo-terminal as its COM port, the
// parameter file it is started with (written with the program's own writer), and small readers of
// what it leaves behind that know the files' byte layouts themselves instead of using the
// program's readers.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/SendRecords.h"
#include "core/Records.h"
#include "log/ParamFile.h"

namespace z102::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- waiting for conditions
// Tests wait for what they need (a slot taken, a file written, frames seen), never for a fixed
// time; the limit is one that only a real hang reaches.
constexpr std::chrono::milliseconds kHangLimit = 60s;

// Polls done() every 20 ms until it holds, at most limit; the result of the last poll.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kHangLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// True once the lock file of instance slot n in the runtime folder runDir is held by some process.
// Read from /proc/locks: taking the lock to probe it would steal the slot from a program starting
// at that moment.
inline bool SlotHeld(const fs::path& runDir, int n) {
    const fs::path lock = runDir / ("Z102Vand" + std::to_string(n) + ".lock");
    struct ::stat st {};
    if (::stat(lock.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    return false;
}

// True once the log file holds its first block. The record of a port's opening is the first one
// the program records, and the block being filled reaches the file in place shortly after it: a
// port is open once this holds.
inline bool PortOpenInLog(const fs::path& log) {
    constexpr std::uintmax_t kHeaderAndOneBlock = 2128 + 32768;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(log, ec);
    return !ec && size >= kHeaderAndOneBlock;
}

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian unsigned 32 bits at off; 0 past the end.
inline std::uint32_t Dword(const std::string& b, std::size_t off) {
    if (off + 4 > b.size()) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(i)]);
    return v;
}
inline std::uint16_t Word(const std::string& b, std::size_t off) {
    if (off + 2 > b.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[off]) | static_cast<unsigned char>(b[off + 1]) << 8);
}

// Text n of a program text file: the line whose columns 1-4 hold n, from column 7 to the last ';'.
inline std::string TextOf(const fs::path& file, int n) {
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

// The program as a child process with its own environment; stderr goes to a file (or a descriptor
// of the test), stdout is dropped. Killed when still running at destruction. It starts with
// SIGTERM, SIGINT and SIGHUP blocked: before its main() runs no process can catch a signal, and
// the program unblocks them once its handler is in place, so a signal sent at any moment after the
// start is one it handles.
class Instance {
public:
    Instance(const fs::path& exe, const std::vector<std::string>& env, const fs::path& errFile,
             const std::vector<std::string>& args = {}) {
        Spawn(exe, env, args, [&errFile](posix_spawn_file_actions_t& fa) {
            posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        });
    }
    // The same with stderr on the descriptor errFd of the test (a pipe, say).
    Instance(const fs::path& exe, const std::vector<std::string>& env, int errFd, const std::vector<std::string>& args = {}) {
        Spawn(exe, env, args, [errFd](posix_spawn_file_actions_t& fa) { posix_spawn_file_actions_adddup2(&fa, errFd, 2); });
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
    // Only a process not yet reaped: its id may belong to another process after that.
    void term() { signal(SIGTERM); }
    void signal(int sig) {
        if (pid_ > 0 && !status_) ::kill(pid_, sig);
    }
    // True while the process has not ended (an ended one is reaped and its status kept).
    bool running() {
        if (status_ || pid_ <= 0) return false;
        Reap(WNOHANG);
        return !status_;
    }
    // Exit code (128 + signal when killed), or nullopt when the process has not ended within the time.
    std::optional<int> wait(std::chrono::milliseconds limit = kHangLimit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            if (Reap(WNOHANG)) break;
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

private:
    void Spawn(const fs::path& exe, const std::vector<std::string>& env, const std::vector<std::string>& args,
               const std::function<void(posix_spawn_file_actions_t&)>& setStderr) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        setStderr(fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string prog = exe.string();
        std::vector<std::string> argStore = args;
        std::vector<char*> argv{prog.data()};
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, sig);
        posix_spawnattr_setsigmask(&attr, &blocked);
        // SIGPIPE as a shell leaves it, whatever the test runner did with it.
        sigset_t dflt;
        sigemptyset(&dflt);
        sigaddset(&dflt, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &dflt);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid_, prog.c_str(), &fa, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
    }

    bool Reap(int flags) {
        int st = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &st, flags) != pid_) return false;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// One pseudo-terminal: the master side stays with the test, the slave is the program's COM port
// (its path goes into Z102_COM<n>). The test keeps a slave descriptor of its own open, so that the
// program's opening and closing of the device (its port scan opens and closes it) never hangs up
// the master side.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() = default;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // Raw from the start, so that nothing is echoed or translated even before the program has
    // set the line up; close-on-exec, so that the program inherits no descriptor of ours.
    void Open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master, 0) << "no pseudo-terminal: " << std::strerror(errno);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        path = name;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave, 0) << path << ": " << std::strerror(errno);
        termios t{};
        ASSERT_EQ(::tcgetattr(slave, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
    }
    // Writes all of b to the master side; false when the program took nothing for a long time.
    bool Write(const std::vector<std::uint8_t>& b) {
        std::size_t done = 0;
        const auto end = std::chrono::steady_clock::now() + kHangLimit;
        while (done < b.size() && std::chrono::steady_clock::now() < end) {
            const ssize_t w = ::write(master, b.data() + done, b.size() - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return done == b.size();
    }
};

// Two pseudo-terminals joined like a null-modem cable: copies every byte that arrives at one
// master side to the other one, both ways, on a thread of its own, and keeps what each side sent.
class Cable {
public:
    Cable(int a, int b) : fd_{a, b}, thread_([this] { Run(); }) {}
    ~Cable() {
        stop_ = true;
        thread_.join();
    }
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    // What the program sent on side i (0: the first master side, 1: the second) so far.
    std::vector<std::uint8_t> Sent(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_[i];
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                std::uint8_t buf[512];
                const ssize_t got = ::read(fd_[i], buf, sizeof buf);
                if (got <= 0) continue;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    sent_[i].insert(sent_[i].end(), buf, buf + got);
                }
                // The far side is read continuously, so a full queue drains; only a hang reaches
                // the limit.
                std::size_t done = 0;
                const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
                while (done < static_cast<std::size_t>(got) && !stop_ && std::chrono::steady_clock::now() < deadline) {
                    const ssize_t w = ::write(fd_[1 - i], buf + done, static_cast<std::size_t>(got) - done);
                    if (w > 0) {
                        done += static_cast<std::size_t>(w);
                    } else {
                        std::this_thread::sleep_for(1ms);
                    }
                }
            }
        }
    }

    int fd_[2];
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::uint8_t> sent_[2];
    std::thread thread_;  // last: starts once everything it uses exists
};

// The request-reading side of a station thread on the far side of a master's line: reads what the
// master sends, on a thread of its own, and hands each fixed frame 10 C A CS 16 whose check sum
// and end octet hold to `answer` (which writes the station's own answer to fd); anything else is
// skipped octet by octet. An owner keeps it as its last member, so that the thread ends before
// anything the answers use.
class FixedFrameRequests {
public:
    FixedFrameRequests(int fd, std::function<void(const std::vector<std::uint8_t>& request)> answer)
        : fd_(fd), answer_(std::move(answer)), thread_([this] { Run(); }) {}
    ~FixedFrameRequests() {
        stop_ = true;
        thread_.join();
    }
    FixedFrameRequests(const FixedFrameRequests&) = delete;
    FixedFrameRequests& operator=(const FixedFrameRequests&) = delete;

private:
    void Run() {
        std::vector<std::uint8_t> in;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buf[256];
            const ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got <= 0) continue;
            in.insert(in.end(), buf, buf + got);
            while (!in.empty()) {
                if (in[0] != 0x10) {
                    in.erase(in.begin());
                    continue;
                }
                if (in.size() < 5) break;
                const std::vector<std::uint8_t> req(in.begin(), in.begin() + 5);
                in.erase(in.begin(), in.begin() + 5);
                if (req[4] == 0x16 && static_cast<std::uint8_t>(req[1] + req[2]) == req[3]) answer_(req);
            }
        }
    }

    int fd_;
    std::function<void(const std::vector<std::uint8_t>&)> answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts once everything it uses exists
};

// A variable frame 68 L L 68 data CS 16 around the given user data.
inline std::vector<std::uint8_t> VariableFrame(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> f = {0x68, static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size()), 0x68};
    std::uint8_t sum = 0;
    for (const std::uint8_t o : data) {
        f.push_back(o);
        sum = static_cast<std::uint8_t>(sum + o);
    }
    f.push_back(sum);
    f.push_back(0x16);
    return f;
}

// The variable frames (68 L L 68 ... CS 16) in a stream of bytes sent on a line, in order.
inline std::vector<std::vector<std::uint8_t>> VariableFrames(const std::vector<std::uint8_t>& stream) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t i = 0; i + 4 <= stream.size(); ++i) {
        if (stream[i] != 0x68 || stream[i + 3] != 0x68 || stream[i + 1] != stream[i + 2]) continue;
        const std::size_t end = i + stream[i + 1] + 6;
        if (end > stream.size() || stream[end - 1] != 0x16) continue;
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(i), stream.begin() + static_cast<std::ptrdiff_t>(end));
        i = end - 1;
    }
    return frames;
}

// Octets as two hex digits each, one space between them, for messages and comparisons.
inline std::string Hex(const std::vector<std::uint8_t>& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t o : b) {
        if (!s.empty()) s += ' ';
        s += digits[o >> 4];
        s += digits[o & 15];
    }
    return s;
}

// The block ring of a log file as its control block (at offset 2000 of the header) names it:
// the number of blocks, the oldest one and the one being filled.
struct LogRing {
    std::int32_t blocks = 0;
    std::int32_t oldest = 0;
    std::int32_t newest = 0;
    bool Valid() const { return blocks >= 1 && oldest >= 0 && oldest < blocks && newest >= 0 && newest < blocks; }
};
inline LogRing ReadLogRing(const std::string& f) {
    constexpr std::size_t kControl = 2000;
    return {static_cast<std::int32_t>(Dword(f, kControl + 4)), static_cast<std::int32_t>(Dword(f, kControl + 8)),
            static_cast<std::int32_t>(Dword(f, kControl + 12))};
}

// Writes the parameter file `name` with the program's own writer: the records at their defaults,
// channel 1 on COM 1 at 9600 baud, 8 data bits, no parity, one stop bit, then what `set` changes.
// The records are at their defaults again afterwards, so nothing of them stays in the test.
inline fs::path WriteParameterFile(const fs::path& name, const std::function<void(core::T_BetriebsPar& bp1)>& set) {
    core::Z2DatInit();
    core::TelListenDefault();
    core::T_BetriebsPar& bp1 = core::ComVar1.bp;
    bp1.cnr = 1;
    bp1.BaudI = 8;
    bp1.baud = 9600;
    bp1.data = 8;
    bp1.pari = 0;
    bp1.stop = 1;
    set(bp1);
    EXPECT_TRUE(log::ParSave(name.string())) << name;
    core::Z2DatInit();
    return name;
}

// Kinds of log records (stat) the tests look for, and the ta of a text record.
constexpr int kPortOpened = 48;
constexpr int kPortClosed = 49;
constexpr int kTextRecord = 52;
constexpr int kTaText = 4;

// Speeds of a channel as bp.BaudI numbers them.
constexpr int kBaudIndex9600 = 8;
constexpr int kBaudIndex115200 = 13;

// The roles of a channel (bp.fkt): the polling master and the station it polls.
constexpr int kRoleMaster = 1;
constexpr int kRoleSecondary = 2;

// Channel 1 the polling master of station 1 (one link-address octet, no further address octet),
// with a reply time-out long enough for a loaded machine and a class poll every second; channel 2
// that station on COM 2, otherwise set as bp1 is when this is called.
inline void MasterAndItsStation(core::T_BetriebsPar& bp1) {
    bp1.la.a[0] = 1;
    bp1.la.anz = 1;
    bp1.vwe5 = 0;
    bp1.qzt = 3000;
    bp1.zztpoll = 1000;
    bp1.fkt = kRoleMaster;
    core::ComVar2.bp = bp1;
    core::ComVar2.bp.cnr = 2;
    core::ComVar2.bp.fkt = kRoleSecondary;
}

// Both channels without link procedure (a channel of neither role), link address 1 of one octet;
// channel 2 on COM 2, otherwise set as bp1 is when this is called.
inline void TwoChannelsWithoutLinkProcedure(core::T_BetriebsPar& bp1) {
    bp1.fkt = 0;
    bp1.la.a[0] = 1;
    bp1.la.anz = 1;
    core::ComVar2.bp = bp1;
    core::ComVar2.bp.cnr = 2;
}

// Makes the folder tree of a run under root: prog (a copy of the binary), home, config, data and
// run, and returns the environment that points the program at them: offscreen, English, no leak
// report at exit.
inline std::vector<std::string> MakeProgramTree(const fs::path& root) {
    for (const char* d : {"prog", "home", "config", "data", "run"}) fs::create_directories(root / d);
    // A runtime folder must be private to its user, or Qt complains on stderr.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(Z102_BINARY, root / "prog" / "zedra102");
    fs::permissions(root / "prog" / "zedra102", fs::perms::owner_all);
    return {"HOME=" + (root / "home").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(),
            "QT_QPA_PLATFORM=offscreen",
            "LC_ALL=en_US.UTF-8",
            "ASAN_OPTIONS=detect_leaks=0",
            "PATH=/usr/bin:/bin"};
}

// Copies the program text files beside the binary in the tree under root.
inline void InstallTextsIn(const fs::path& root) {
    for (const auto& e : fs::directory_iterator(Z102_TEXTS_DIR)) {
        if (e.is_regular_file()) fs::copy_file(e.path(), root / "prog" / e.path().filename());
    }
}

// A fresh folder tree per test: prog (a copy of the binary; texts only on request), home,
// config, data and run, and the environment that points the program at them: offscreen, English,
// no leak report at exit.
class IsolatedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("z102e2e-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        env_ = MakeProgramTree(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void InstallTexts() { InstallTextsIn(root_); }
    // Opens the pseudo-terminal(s) and makes them the program's COM 1 (and COM 2); the caller
    // checks HasFatalFailure() after it.
    void OpenComPorts(Pty& com1) {
        com1.Open();
        if (HasFatalFailure()) return;
        env_.push_back("Z102_COM1=" + com1.path);
    }
    void OpenComPorts(Pty& com1, Pty& com2) {
        com1.Open();
        com2.Open();
        if (HasFatalFailure()) return;
        env_.push_back("Z102_COM1=" + com1.path);
        env_.push_back("Z102_COM2=" + com2.path);
    }
    std::unique_ptr<Instance> Start(const std::string& tag, const std::vector<std::string>& args = {}) {
        return std::make_unique<Instance>(root_ / "prog" / "zedra102", env_, StderrFile(tag), args);
    }
    fs::path StderrFile(const std::string& tag) const { return root_ / ("stderr-" + tag); }
    // Text n of the English program texts installed beside the binary (LC_ALL selects English).
    std::string EnglishText(int n) const { return TextOf(root_ / "prog" / "Z102Text.usa", n); }
    fs::path DataFolder() const { return root_ / "data" / "Morvel" / "DemoZedra102"; }
    // The log file the program writes with English texts.
    fs::path LogFile() const { return DataFolder() / (EnglishText(1199) + EnglishText(1200)); }
    // The settings the program finds in its data folder: the defaults with English texts and the
    // given options on. Written as the record's bytes.
    void WriteEnglishSettings(std::initializer_list<int> options) {
        core::T_Setup s = core::DefaultSetup();
        s.language = 1;
        for (const int o : options) s.options[o] = 1;
        fs::create_directories(DataFolder());
        std::ofstream(SettingsFile(""), std::ios::binary).write(reinterpret_cast<const char*>(&s), sizeof s);
    }
    // The parameter file home/Monitor.pa1: channel 1 watches COM 1 at the given speed without a
    // link procedure (a monitor); channel 2 has no port.
    fs::path WriteMonitorParameters(int baudIndex = kBaudIndex9600, int baud = 9600) {
        return WriteParameterFile(root_ / "home" / "Monitor.pa1", [baudIndex, baud](core::T_BetriebsPar& bp1) {
            bp1.fkt = 0;
            bp1.BaudI = baudIndex;
            bp1.baud = baud;
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 0;
        });
    }
    fs::path SettingsFile(const std::string& suffix) const {
        const fs::path texts = root_ / "prog" / "Z102Text.ger";
        return DataFolder() / (TextOf(texts, 1131) + suffix + TextOf(texts, 1132));
    }

    fs::path root_;
    std::vector<std::string> env_;
};

// ---------------------------------------------------------------- records of a log file

// One record of a log file as its bytes hold it: the record head (stat +4, ta +5, lg +6, time +8,
// number +16, link address +20 (the COM number of a port record), channel code +24) and its lg
// data octets from +30.
struct LogRecord {
    int stat = 0;
    int ta = 0;
    std::int32_t nr = 0;
    int la = 0;
    int ek = 0;
    double dt = 0;
    std::vector<std::uint8_t> b;
    // The data octets as a string of chars.
    std::string Chars() const { return std::string(b.begin(), b.end()); }
    // The text of a text record (its data bytes begin with the text's length).
    std::string Text() const {
        if (b.empty() || b[0] + 1u != b.size()) return Chars();
        return std::string(b.begin() + 1, b.end());
    }
};

// A block of the ring as its header holds it (offset of its last record +4, first and last record
// numbers +8 and +12, first and last times +16 and +24, record count +32), and where the walk found
// its records: `count` of them from out[begin] on, the last one at offset `lastOff`.
struct LogBlock {
    std::int32_t n = 0;
    std::int32_t ofs = 0;
    std::int32_t nra = 0;
    std::int32_t nre = 0;
    std::int32_t anz = 0;
    double first = 0;
    double last = 0;
    std::size_t begin = 0;
    int count = 0;
    std::size_t lastOff = 0;
};

// How a walk over a log file treats what does not hold together.
enum class LogWalk {
    // A file the program may still be writing: it may end in a block not yet written, so the walk
    // stops quietly at the first record that does not fit, and a file not yet a log gives none.
    kLenient,
    // A closed file: a control block or a chain that does not hold together is a test failure.
    kStrict,
};

// The records of a log file from its oldest block to the block being filled, each block's chain
// followed forward by lga from its first record to an empty link (lga 0) or the end of the block's
// room, as far as the file holds it (a full disk may cut the newest block short). Every record must
// link back to the one before it (lgv), its lga must be its lg plus the 32-octet head rounded up to
// an even count, lg at most 270, and it must end at least one octet before the block's end. With
// blocks, the header of each block walked and where its records are.
inline std::vector<LogRecord> DecodeLogRecords(const std::string& f, LogWalk walk, std::vector<LogBlock>* blocks = nullptr) {
    constexpr std::size_t kHdr = 2128, kBlk = 32768, kBlkHead = 64, kRecHead = 32;
    constexpr std::size_t kFitLimit = kBlk - kBlkHead - 1;
    const bool strict = walk == LogWalk::kStrict;
    std::vector<LogRecord> out;
    const LogRing ring = ReadLogRing(f);
    if (f.size() < kHdr || !ring.Valid()) {
        if (strict) {
            ADD_FAILURE() << "control block: size " << f.size() << " blocks " << ring.blocks << " oldest " << ring.oldest
                          << " newest " << ring.newest;
        }
        return out;
    }
    const auto dbl = [&f](std::size_t off) {
        double v = 0;
        if (off + sizeof v <= f.size()) std::memcpy(&v, f.data() + off, sizeof v);
        return v;
    };
    for (std::int32_t n = ring.oldest;; n = (n + 1) % ring.blocks) {
        const std::size_t base = kHdr + static_cast<std::size_t>(n) * kBlk;
        const std::size_t end = std::min(f.size(), base + kBlk);
        if (base + kBlkHead > end) {
            if (strict) ADD_FAILURE() << "block " << n << " lies beyond the end of the file";
            break;
        }
        LogBlock blk;
        blk.n = n;
        blk.ofs = static_cast<std::int32_t>(Dword(f, base + 4));
        blk.nra = static_cast<std::int32_t>(Dword(f, base + 8));
        blk.nre = static_cast<std::int32_t>(Dword(f, base + 12));
        blk.first = dbl(base + 16);
        blk.last = dbl(base + 24);
        blk.anz = static_cast<std::int32_t>(Dword(f, base + 32));
        blk.begin = out.size();
        std::size_t off = 0;
        std::uint16_t prev = 0;
        bool broken = false;
        for (;;) {
            const std::size_t r = base + kBlkHead + off;
            if (r + kRecHead > end) break;
            const std::uint16_t lga = Word(f, r + 2);
            if (lga == 0) break;
            const auto lg = static_cast<std::int16_t>(Word(f, r + 6));
            if (Word(f, r) != prev || lg < 0 || lg > 270 || lga != lg + 32 + ((lg + 32) & 1) || off + lga > kFitLimit ||
                r + lga > end) {
                if (strict) {
                    ADD_FAILURE() << "block " << n << " offset " << off << ": lgv " << Word(f, r) << " lga " << lga << " lg " << lg
                                  << " nr " << static_cast<std::int32_t>(Dword(f, r + 16));
                }
                broken = true;
                break;
            }
            LogRecord rec;
            rec.stat = static_cast<unsigned char>(f[r + 4]);
            rec.ta = static_cast<unsigned char>(f[r + 5]);
            rec.dt = dbl(r + 8);
            rec.nr = static_cast<std::int32_t>(Dword(f, r + 16));
            rec.la = Word(f, r + 20);
            rec.ek = static_cast<unsigned char>(f[r + 24]);
            rec.b.assign(f.begin() + static_cast<std::ptrdiff_t>(r + 30), f.begin() + static_cast<std::ptrdiff_t>(r + 30) + lg);
            out.push_back(std::move(rec));
            ++blk.count;
            blk.lastOff = off;
            prev = lga;
            off += lga;
            if (off + kRecHead > kFitLimit) break;
        }
        if (broken) break;
        if (blocks != nullptr) blocks->push_back(blk);
        if (n == ring.newest) break;
    }
    return out;
}

// What a closed log's records must show beside their chains: numbers that run on by one (the
// records after a hole are dropped), and each block's header agreeing with the records walked in
// it: its ofs at the last one, its count, its last number and, with firstNumber, its first number.
inline void CheckNumbersAndBlocks(std::vector<LogRecord>& recs, const std::vector<LogBlock>& blocks, bool firstNumber) {
    for (std::size_t i = 1; i < recs.size(); ++i) {
        if (recs[i].nr != recs[i - 1].nr + 1) {
            ADD_FAILURE() << "record " << i << ": nr " << recs[i].nr << " after " << recs[i - 1].nr;
            recs.resize(i);
            break;
        }
    }
    for (const LogBlock& b : blocks) {
        const std::size_t end = b.begin + static_cast<std::size_t>(b.count);
        if (b.count == 0 || end > recs.size()) continue;
        const std::int32_t lastNr = recs[end - 1].nr;
        EXPECT_EQ(static_cast<std::size_t>(b.ofs), b.lastOff) << "block " << b.n << ": the last record is not at ofs";
        EXPECT_EQ(b.anz, b.count) << "block " << b.n;
        EXPECT_EQ(b.nre, lastNr) << "block " << b.n;
        if (firstNumber) {
            EXPECT_EQ(b.nra, lastNr - b.count + 1) << "block " << b.n;
        }
    }
}

// A variable frame whose user data carries the counter k (little-endian, user data octets 6..9).
inline std::vector<std::uint8_t> CountedFrame(std::uint32_t k) {
    const std::vector<std::uint8_t> data = {0x08, 0x01, 0x64, 0x01, 0x05, 0x01, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                            static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
    return VariableFrame(data);
}

// The counter of a logged frame of that form; -1 for anything else.
inline std::int64_t CounterOf(const LogRecord& r) {
    if (r.ta != core::kTaVariable || r.b.size() != 16 || r.b[0] != 0x68 || r.b[1] != 10) return -1;
    return static_cast<std::int64_t>(r.b[10] | r.b[11] << 8 | r.b[12] << 16 | static_cast<std::uint32_t>(r.b[13]) << 24);
}

// Waits until done() holds, the process has ended or the limit (meant to be reached only by a
// hang) has passed; returns done() at the end.
inline bool WaitFor(Instance& p, const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (!p.running() || std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

}  // namespace z102::e2e

#include <sys/mount.h>

namespace z102::e2e {

// ---- a small file system and what a process holds open (the full-disk runs)

// Mounts a memory file system of the given size ("400k") on dir (which must exist): 0, or the
// system's reason (EPERM where the sandbox refuses mounting).
inline int MountSmallFs(const fs::path& dir, const std::string& size) {
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0 ? 0 : errno;
}
// Gives the file system mounted on dir a new size: 0, or the system's reason.
inline int ResizeSmallFs(const fs::path& dir, const std::string& size) {
    return ::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0 ? 0 : errno;
}
inline void UnmountSmallFs(const fs::path& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

// The ids of the processes running the program file exe.
inline std::vector<pid_t> ProcessesOf(const fs::path& exe) {
    std::vector<pid_t> out;
    std::error_code ec;
    const fs::path want = fs::canonical(exe, ec);
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec2;
        if (fs::read_symlink(e.path() / "exe", ec2) == want && !ec2) out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}
// Whether process pid holds the file path open.
inline bool HoldsOpen(pid_t pid, const fs::path& path) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
        std::error_code ec2;
        if (fs::read_symlink(e.path(), ec2) == path && !ec2) return true;
    }
    return false;
}

}  // namespace z102::e2e

// The POSIX serial port against real pseudo-terminal pairs: the port opens the slave side, the test
// plays the far end on the master side. A pty carries bytes but no line errors, breaks or modem
// lines; those are covered with hand-made streams in the input decoding tests.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ComPorts.h"
#include "platform/Clock.h"
#include "platform/posix/PosixSerialPort.h"

namespace z102::platform::posix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One pseudo-terminal pair. The test keeps a slave descriptor of its own (so the pair lives and
// the master never reads EIO before the port opens) and never reads from it.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0) return;
        slavePath_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Pty() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // The far end sends.
    void Send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "master write";
            done += static_cast<std::size_t>(n);
        }
    }
    // The far end takes what has arrived.
    void Take() {
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return;
            received.insert(received.end(), buf, buf + n);
        }
    }
    // Raw bytes waiting in the slave's input (with the PARMRK escapes).
    int SlaveInputWaiting() const {
        int n = -1;
        ::ioctl(slave_, FIONREAD, &n);
        return n;
    }
    Bytes received;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Runs the event loop (and the far end's reading) until done() holds; false after a minute,
// which only a hang reaches.
bool PumpUntil(Pty& pty, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pty.Take();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(1000);
    }
}

// Waits (bounded) until n raw bytes have come in and wait to be handed on (taken off the device
// by the port's input thread, or still in the driver), so the port hands them on all at once.
bool WaitInput(const PosixSerialPort& port, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (port.PendingInput() != n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(1000);
    }
    return true;
}

Bytes Pattern(std::size_t n, unsigned mul = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * mul) % 251);
    return b;
}

struct Received {
    Bytes bytes;
    std::vector<std::size_t> sizes;
    std::vector<std::uint16_t> errors;
    int failures = 0;
    std::string reason;
    bool openInFailure = true;
};

class PtyPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal"; }

    void Attach(PosixSerialPort& p, Received& r) {
        p.onData = [&r](std::span<const std::uint8_t> c, std::uint16_t e) {
            r.bytes.insert(r.bytes.end(), c.begin(), c.end());
            r.sizes.push_back(c.size());
            r.errors.push_back(e);
        };
        p.onFailed = [&r, &p](const std::string& why) {
            ++r.failures;
            r.reason = why;
            r.openInFailure = p.IsOpen();
        };
    }
    void OpenPort(const PortSettings& s = {}) {
        Attach(port, got);
        std::string error;
        ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), s, error)) << error;
    }

    Pty pty;
    PosixSerialPort port{nullptr};
    Received got;
};

TEST_F(PtyPort, OpensInEveryLineFormatAsAPortWithoutModemLines) {
    const PortSettings formats[] = {
        {9600, 8, Parity::Even, 1}, {12345, 7, Parity::Odd, 2}, {115200, 8, Parity::None, 1},
        {300, 5, Parity::Mark, 2},  {1, 6, Parity::Space, 1},   {4000000, 8, Parity::Even, 1},
    };
    int modemEvents = 0;
    port.onModemStatus = [&](std::uint8_t) { ++modemEvents; };
    for (const auto& f : formats) {
        Attach(port, got);
        std::string error;
        ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), f, error)) << f.baud << ": " << error;
        EXPECT_FALSE(port.HasModemLines());
        port.SetRts(false);
        port.SetDtr(false);
        port.PollModemStatus();
        EXPECT_EQ(port.ModemStatus(), 0);
        EXPECT_TRUE(port.IsOpen()) << f.baud;
        EXPECT_FALSE(port.Rts());
        EXPECT_FALSE(port.Dtr());
        port.SetRts(true);
        port.SetDtr(true);
        port.Close();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(got.failures, 0) << got.reason;
    EXPECT_EQ(modemEvents, 0);
}

// Raw both ways: no echo, no CR/LF translation, no signal or flow-control characters, and FF
// (which the line discipline doubles on input) and FF 00 x sent as data arrive as data.
TEST_F(PtyPort, CarriesEveryByteValueBothWays) {
    OpenPort({9600, 8, Parity::Even, 1});
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    const Bytes marks = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x41, 0x0D, 0x0A, 0x03, 0x13, 0x11, 0x1A, 0xFF};
    Bytes toPort = all;
    toPort.insert(toPort.end(), marks.begin(), marks.end());

    pty.Send(toPort);
    ASSERT_TRUE(PumpUntil(pty, [&] { return got.bytes.size() >= toPort.size(); })) << got.bytes.size();
    EXPECT_EQ(got.bytes, toPort);
    for (const auto e : got.errors) EXPECT_EQ(e, kLineOk);

    ASSERT_TRUE(port.Write(toPort));
    ASSERT_TRUE(PumpUntil(pty, [&] { return pty.received.size() >= toPort.size(); })) << pty.received.size();
    EXPECT_EQ(pty.received, toPort);
    EXPECT_EQ(got.failures, 0) << got.reason;
}

TEST_F(PtyPort, SixHundredWaitingBytesComeAs269And269And62) {
    OpenPort();
    const Bytes data = Pattern(600);  // no FF: the raw count below is the byte count
    pty.Send(data);
    ASSERT_TRUE(WaitInput(port, 600));
    ASSERT_TRUE(PumpUntil(pty, [&] { return got.bytes.size() >= 600; }));
    EXPECT_EQ(got.sizes, (std::vector<std::size_t>{269, 269, 62}));
    EXPECT_EQ(got.bytes, data);
}

// A chunk tells when its bytes came off the device, not when the UI thread got round to them:
// the bytes are read while the UI thread is busy elsewhere, and a slow receiver of the first chunk
// does not make the later ones late.
TEST_F(PtyPort, EachChunkTellsWhenItsBytesWereRead) {
    OpenPort();
    std::vector<std::uint64_t> at;
    port.onData = [&](std::span<const std::uint8_t>, std::uint16_t) {
        at.push_back(port.ArrivalMs());
        std::this_thread::sleep_for(30ms);  // the work on each chunk takes its time
    };
    const std::uint64_t sent = SystemSteadyMs();
    pty.Send(Pattern(600));
    // The UI thread is busy meanwhile: the input thread has read every byte off the device ...
    ASSERT_TRUE(WaitInput(port, 600));
    const auto allRead = [&] { return pty.SlaveInputWaiting() == 0; };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!allRead() && std::chrono::steady_clock::now() < end) ::usleep(1000);
    ASSERT_TRUE(allRead());
    const std::uint64_t readBy = SystemSteadyMs();
    // ... and some time passes before the UI thread gets round to them.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(PumpUntil(pty, [&] { return at.size() >= 3; }));
    ASSERT_EQ(at.size(), 3u);
    for (const std::uint64_t t : at) {
        EXPECT_GE(t, sent);
        EXPECT_LE(t, readBy) << "taken when handed on, not when read";
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

TEST_F(PtyPort, FlushDiscardsWhatWaits) {
    OpenPort();
    pty.Send({0x41, 0x42, 0xFF});
    ASSERT_TRUE(WaitInput(port, 4));
    port.FlushInput();
    EXPECT_EQ(port.PendingInput(), 0u);
    EXPECT_EQ(pty.SlaveInputWaiting(), 0);
    pty.Send({0x44, 0x45});
    ASSERT_TRUE(PumpUntil(pty, [&] { return got.bytes.size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(got.bytes, (Bytes{0x44, 0x45}));
}

// What a callback does to the port takes effect at once: the rest of the bytes already read is
// not handed on after a flush or a close inside onData.
TEST_F(PtyPort, FlushOrCloseInsideTheDataCallbackStopsTheRest) {
    for (const bool close : {false, true}) {
        Received r;
        Attach(port, r);
        std::string error;
        ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), {}, error)) << error;
        port.onData = [&](std::span<const std::uint8_t> c, std::uint16_t) {
            r.sizes.push_back(c.size());
            if (close) {
                port.Close();
            } else {
                port.FlushInput();
            }
        };
        pty.Send(Pattern(600));
        ASSERT_TRUE(WaitInput(port, 600));
        ASSERT_TRUE(PumpUntil(pty, [&] { return !r.sizes.empty(); }));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(r.sizes, (std::vector<std::size_t>{269})) << (close ? "close" : "flush");
        EXPECT_EQ(port.IsOpen(), !close);
        port.Close();
    }
}

// The master side does not read while the port writes far more than the pty can hold: Write
// never blocks, the queue keeps the order, and everything arrives once the far end reads.
TEST_F(PtyPort, WriteQueueHoldsWhatTheDriverCannotTakeYet) {
    OpenPort();
    const Bytes first = Pattern(300 * 1024, 7);
    const Bytes second = Pattern(100 * 1024, 3);
    ASSERT_TRUE(port.Write(first));
    EXPECT_GT(port.QueuedOutput(), 0u);
    ASSERT_TRUE(port.Write(second));
    // Beyond the queue's limit nothing is taken, and the port stays open.
    EXPECT_FALSE(port.Write(Bytes(PosixSerialPort::kMaxQueuedOutput, 0x55)));
    EXPECT_TRUE(port.IsOpen());

    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_TRUE(PumpUntil(pty, [&] { return pty.received.size() >= expected.size(); })) << pty.received.size();
    EXPECT_TRUE(pty.received == expected);
    EXPECT_EQ(port.QueuedOutput(), 0u);
    EXPECT_EQ(got.failures, 0) << got.reason;
}

// Found by the reading side alone, or first by the writing side when output waits.
TEST_F(PtyPort, HangUpClosesThePortAndReportsIt) {
    for (const bool outputWaiting : {false, true}) {
        Pty far;
        ASSERT_TRUE(far.Ok());
        Received r;
        Attach(port, r);
        std::string error;
        ASSERT_TRUE(port.OpenDevice(far.SlavePath(), {}, error)) << error;
        if (outputWaiting) {
            ASSERT_TRUE(port.Write(Pattern(200 * 1024)));
            ASSERT_GT(port.QueuedOutput(), 0u);
        }
        far.CloseMaster();
        ASSERT_TRUE(PumpUntil(far, [&] { return r.failures > 0; })) << "output waiting " << outputWaiting;
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(r.failures, 1);
        EXPECT_FALSE(r.openInFailure);
        EXPECT_NE(r.reason.find(far.SlavePath()), std::string::npos) << r.reason;
        // The device gives no more input: the system's reason is an I/O error.
        EXPECT_EQ(port.Fault().device, far.SlavePath());
        EXPECT_EQ(port.Fault().error, EIO) << std::strerror(port.Fault().error);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.Write(Bytes{0x41}));
        EXPECT_EQ(port.QueuedOutput(), 0u);
    }
}

TEST_F(PtyPort, HoldsTheDeviceExclusivelyUntilClosed) {
    OpenPort();
    PosixSerialPort second{nullptr};
    Received r2;
    Attach(second, r2);
    std::string error;
    EXPECT_FALSE(second.OpenDevice(pty.SlavePath(), {}, error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    EXPECT_FALSE(second.IsOpen());

    port.Close();
    ASSERT_TRUE(second.OpenDevice(pty.SlavePath(), {}, error)) << error;
    EXPECT_FALSE(port.OpenDevice(pty.SlavePath(), {}, error));
    second.Close();

    // The first port, opened again, reads and writes as before.
    ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), {}, error)) << error;
    pty.Send({0x31, 0x32});
    ASSERT_TRUE(port.Write(Bytes{0x33}));
    ASSERT_TRUE(PumpUntil(pty, [&] { return got.bytes.size() >= 2 && !pty.received.empty(); }));
    EXPECT_EQ(got.bytes, (Bytes{0x31, 0x32}));
    EXPECT_EQ(pty.received, (Bytes{0x33}));
    EXPECT_TRUE(r2.bytes.empty());
}

TEST_F(PtyPort, RefusesWhatCannotBeASerialPort) {
    const auto file = std::filesystem::temp_directory_path() / ("z102-port-" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string device;
        PortSettings settings;
        const char* says;
    };
    const Case cases[] = {
        {"/dev/z102-no-such-device", {}, "No such file"},
        {file.string(), {}, "not a character device"},
        {"/dev/null", {}, "not a tty"},
        {pty.SlavePath(), {0, 8, Parity::Even, 1}, "baud"},
        {pty.SlavePath(), {9600, 9, Parity::Even, 1}, "data bits"},
        {pty.SlavePath(), {9600, 4, Parity::Even, 1}, "data bits"},
        {pty.SlavePath(), {9600, 8, Parity::Even, 3}, "stop bits"},
        {pty.SlavePath(), {9600, 8, static_cast<Parity>(5), 1}, "parity"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(port.OpenDevice(c.device, c.settings, error)) << c.device;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(c.device), std::string::npos) << error;
        EXPECT_FALSE(port.IsOpen());
    }
    std::filesystem::remove(file);
}

// A refused open names the device and keeps the system's error number, so that the message can
// give the reason; the presence check finds the same reason without opening a port. An open that
// succeeds clears the fault.
TEST_F(PtyPort, ARefusedOpenKeepsTheDeviceAndTheSystemsReason) {
    const auto file = std::filesystem::temp_directory_path() / ("z102-fault-" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Pty locked;
    Pty denied;
    ASSERT_TRUE(locked.Ok() && denied.Ok());
    // Another program holds the lock of this one.
    const int holder = ::open(locked.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Only a user without privileges is refused a device without permissions.
    const bool privileged = ::geteuid() == 0;
    ASSERT_EQ(::chmod(denied.SlavePath().c_str(), 0), 0);
    struct Case {
        std::string device;
        int error;
        bool inUse;
    };
    std::vector<Case> cases = {
        {"/dev/z102-no-such-device", ENOENT, false},
        {file.string(), ENOTTY, false},
        {"/dev/null", ENOTTY, false},
        {locked.SlavePath(), EWOULDBLOCK, true},
    };
    if (!privileged) cases.push_back({denied.SlavePath(), EACCES, false});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(port.OpenDevice(c.device, {}, error)) << c.device;
        EXPECT_EQ(port.Fault().device, c.device);
        EXPECT_EQ(port.Fault().error, c.error) << c.device << ": " << std::strerror(port.Fault().error);
        EXPECT_EQ(port.Fault().inUse, c.inUse) << c.device;
        EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
        const DeviceCheck check = CheckDevice(c.device);
        EXPECT_EQ(check.error, c.error) << c.device << ": " << std::strerror(check.error);
        EXPECT_EQ(check.inUse, c.inUse) << c.device;
    }
    EXPECT_EQ(CheckDevice(pty.SlavePath()).error, 0);
    std::string error;
    ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), {}, error)) << error;
    EXPECT_TRUE(port.Fault().device.empty());
    EXPECT_EQ(port.Fault().error, 0);
    // A number that names no device: the system's "no such device".
    PosixSerialPort byNumber([](int) { return std::string(); });
    EXPECT_FALSE(byNumber.Open(7, {}, error));
    EXPECT_EQ(byNumber.Fault().error, ENODEV);
    ::close(holder);
    std::filesystem::remove(file);
}

// COM numbers reach the device through the map; a test maps them with Z102_COM<n>.
class PtyComPort : public PtyPort {
protected:
    void TearDown() override {
        ::unsetenv("Z102_COM201");
        ::unsetenv("Z102_COM202");
    }
};

TEST_F(PtyComPort, OpensByComNumberThroughTheEnvironment) {
    ::setenv("Z102_COM201", pty.SlavePath().c_str(), 1);
    PosixSerialPort byNumber([](int n) { return ComPortDevice(n, std::string("/nonexistent/")); });
    std::string error;
    ASSERT_TRUE(byNumber.Open(201, {}, error)) << error;
    EXPECT_EQ(byNumber.Device(), pty.SlavePath());
    ASSERT_TRUE(byNumber.Write(Bytes{0x68}));
    ASSERT_TRUE(PumpUntil(pty, [&] { return !pty.received.empty(); }));
    EXPECT_EQ(pty.received, (Bytes{0x68}));
    EXPECT_FALSE(byNumber.Open(0, {}, error));
    EXPECT_NE(error.find("COM0"), std::string::npos) << error;
    EXPECT_FALSE(byNumber.IsOpen());
}

// Present: a tty that can be opened and is not locked by someone else, or one held by a port of
// ours (which another opener could not use).
TEST_F(PtyComPort, PresenceCountsOurOwnPortButNotAForeignLock) {
    ::setenv("Z102_COM201", pty.SlavePath().c_str(), 1);
    ::setenv("Z102_COM202", "/dev/null", 1);
    const auto listed = [](int n) {
        const auto present = PresentComPorts("/nonexistent/");
        return std::find(present.begin(), present.end(), n) != present.end();
    };
    EXPECT_TRUE(listed(201));
    EXPECT_FALSE(listed(202)) << "not a tty";

    OpenPort();
    EXPECT_TRUE(listed(201)) << "held by our own port";
    port.Close();

    const int foreign = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(::flock(foreign, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(listed(201)) << "locked by another program";
    std::string error;
    EXPECT_FALSE(port.OpenDevice(pty.SlavePath(), {}, error));
    ::close(foreign);
    EXPECT_TRUE(listed(201));
}

// Two paths name one device when they reach the same terminal, also through a link; two
// pseudo-terminals are two devices. A second port of this process on the device is refused as in
// use, as a port of another program would be.
TEST(SameDevice, TellsOneTerminalFromTwo) {
    Pty a;
    Pty b;
    ASSERT_TRUE(a.Ok() && b.Ok());
    const std::filesystem::path link =
        std::filesystem::temp_directory_path() / ("z102-same-" + std::to_string(::getpid()));
    std::filesystem::remove(link);
    std::filesystem::create_symlink(a.SlavePath(), link);
    const struct {
        std::string x, y;
        bool same;
    } cases[] = {
        {a.SlavePath(), a.SlavePath(), true},
        {a.SlavePath(), link.string(), true},
        {a.SlavePath(), "/dev/pts/../pts/" + std::filesystem::path(a.SlavePath()).filename().string(), true},
        {a.SlavePath(), b.SlavePath(), false},
        {"/dev/null", "/dev/zero", false},
        {"/no/such/tty", "/no/such/../such/tty", true},
        {"/no/such/tty", "/no/such/tty2", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameDevice(c.x, c.y), c.same) << c.x << " " << c.y;

    PosixSerialPort first{nullptr};
    PosixSerialPort second{nullptr};
    std::string error;
    ASSERT_TRUE(first.OpenDevice(link.string(), {}, error)) << error;
    EXPECT_FALSE(second.OpenDevice(a.SlavePath(), {}, error));
    EXPECT_TRUE(second.Fault().inUse || second.Fault().error == EBUSY) << error;
    first.Close();
    std::filesystem::remove(link);
}

}  // namespace
}  // namespace z102::platform::posix

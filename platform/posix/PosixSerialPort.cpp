#include "platform/posix/PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ComPorts.h"
#include "platform/posix/LineFormat.h"

namespace z102::platform::posix {

namespace {

// Raw bytes read in one notifier call at most, so a flooding line cannot starve the UI; the
// notifier fires again for the rest.
constexpr std::size_t kMaxReadPerEvent = 64 * 1024;

std::string ErrnoText(int err) { return std::strerror(err); }

// A driver without modem lines or error counters (a pseudo-terminal) refuses these calls.
bool Refused(int err) { return err == ENOTTY || err == EINVAL; }

std::string CheckSettings(const PortSettings& s) {
    if (s.baud <= 0) return "baud rate " + std::to_string(s.baud) + " not possible";
    if (s.dataBits < 5 || s.dataBits > 8) return std::to_string(s.dataBits) + " data bits not possible";
    if (s.stopBits != 1 && s.stopBits != 2) return std::to_string(s.stopBits) + " stop bits not possible";
    switch (s.parity) {
    case Parity::None:
    case Parity::Odd:
    case Parity::Even:
    case Parity::Mark:
    case Parity::Space:
        return {};
    }
    return "parity " + std::to_string(static_cast<int>(s.parity)) + " not possible";
}

int ModemIoctl(int fd, unsigned long request, int bits) {
    return ::ioctl(fd, request, &bits) == 0 ? 0 : errno;
}

std::optional<serial_icounter_struct> ReadCounters(int fd) {
    serial_icounter_struct ic{};
    if (::ioctl(fd, TIOCGICOUNT, &ic) != 0) return std::nullopt;
    return ic;
}

std::optional<DriverErrorCounts> ReadErrorCounts(int fd) {
    const auto ic = ReadCounters(fd);
    if (!ic) return std::nullopt;
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return DriverErrorCounts{u(ic->parity), u(ic->frame), u(ic->overrun) + u(ic->buf_overrun), u(ic->brk)};
}

// The modem lines now; 0 or the errno of TIOCMGET.
int ReadModemSample(int fd, ModemSample& sample) {
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0) return errno;
    sample = {};
    if ((bits & TIOCM_CTS) != 0) sample.lines |= kModemCts;
    if ((bits & TIOCM_DSR) != 0) sample.lines |= kModemDsr;
    if ((bits & TIOCM_RNG) != 0) sample.lines |= kModemRi;
    if ((bits & TIOCM_CAR) != 0) sample.lines |= kModemDcd;
    if (const auto ic = ReadCounters(fd)) {
        sample.counted = true;
        sample.cts = static_cast<std::uint32_t>(ic->cts);
        sample.dsr = static_cast<std::uint32_t>(ic->dsr);
        sample.ring = static_cast<std::uint32_t>(ic->rng);
        sample.dcd = static_cast<std::uint32_t>(ic->dcd);
    }
    return 0;
}

}  // namespace

PosixSerialPort::PosixSerialPort(Resolver resolve)
    : resolve_(std::move(resolve)),
      context_(std::make_unique<QObject>()),
      decoder_([this](std::span<const std::uint8_t> chunk, std::uint16_t error) { return DeliverChunk(chunk, error); },
               [this](bool zeroByte) { return ClassifyMarked(zeroByte); }) {
    readNotifier_ = new QSocketNotifier(QSocketNotifier::Read, context_.get());
    writeNotifier_ = new QSocketNotifier(QSocketNotifier::Write, context_.get());
    QObject::connect(readNotifier_, &QSocketNotifier::activated, context_.get(), [this] { OnReadable(); });
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, context_.get(), [this] { OnWritable(); });
}

PosixSerialPort::~PosixSerialPort() { Close(); }

bool PosixSerialPort::Open(int comNumber, const PortSettings& settings, std::string& error) {
    const std::string device = resolve_ ? resolve_(comNumber) : std::string{};
    if (device.empty()) {
        Close();
        device_.clear();
        fault_ = {{}, ENODEV, false};
        error = "COM" + std::to_string(comNumber) + ": no device";
        return false;
    }
    return OpenDevice(device, settings, error);
}

bool PosixSerialPort::OpenDevice(const std::string& device, const PortSettings& settings, std::string& error) {
    Close();
    device_ = device;
    // Every refusal names the device, the step and the system's reason.
    const auto refuse = [&](const std::string& what, int err, int fd = -1, bool inUse = false) {
        if (fd >= 0) ::close(fd);
        fault_ = {device, err, inUse};
        error = device + ": " + (what.empty() ? std::string{} : what + ": ") + ErrnoText(err);
        return false;
    };
    if (const std::string bad = CheckSettings(settings); !bad.empty()) return refuse(bad, EINVAL);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse({}, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse("fstat", errno, fd);
    // A file or a device that is no terminal is no serial port: the system calls that ENOTTY.
    if (!S_ISCHR(st.st_mode)) return refuse("not a character device", ENOTTY, fd);
    if (::isatty(fd) != 1) return refuse("not a tty", ENOTTY, fd);
    // flock keeps out other programs that lock (and a second port of ours); TIOCEXCL keeps out
    // everyone else but root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return refuse("in use", err, fd, err == EWOULDBLOCK);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse("cannot be held exclusively", errno, fd);
    int err = ApplyLineFormat(fd, settings, true);
    if (err == EINVAL && settings.parity != Parity::None) err = ApplyLineFormat(fd, settings, false);
    if (err != 0) return refuse("line format refused", err, fd);

    // A driver that refuses one modem call is taken as one without modem lines.
    bool modemLines = true;
    for (const auto& [bit, on] : {std::pair{TIOCM_RTS, rts_}, std::pair{TIOCM_DTR, dtr_}}) {
        err = ModemIoctl(fd, on ? TIOCMBIS : TIOCMBIC, bit);
        if (Refused(err)) modemLines = false;
        else if (err != 0) return refuse("modem lines", err, fd);
    }
    ModemSample sample;
    if (modemLines) {
        err = ReadModemSample(fd, sample);
        if (Refused(err)) modemLines = false;
        else if (err != 0) return refuse("modem status", err, fd);
    }

    fd_ = fd;
    fault_ = {};
    rdev_ = st.st_rdev;
    ++openCount_;
    ++inputEpoch_;
    decoder_.Reset();
    queue_.clear();
    queueHead_ = 0;
    modemLines_ = modemLines;
    errors_.Start(ReadErrorCounts(fd_));
    modem_.Start(sample);
    NoteDeviceHeld(rdev_, true);
    readNotifier_->setSocket(fd_);
    writeNotifier_->setSocket(fd_);
    readNotifier_->setEnabled(true);
    return true;
}

void PosixSerialPort::Close() {
    if (fd_ < 0) return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    // Output still waiting would make close() wait for it to drain.
    ::tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
    NoteDeviceHeld(rdev_, false);
    ++inputEpoch_;
    decoder_.Reset();
    queue_.clear();
    queueHead_ = 0;
    modemLines_ = false;
}

bool PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return false;
    if (bytes.empty()) return true;
    if (QueuedOutput() + bytes.size() > kMaxQueuedOutput) {
        fault_ = {device_, ENOBUFS, false};
        return false;
    }
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    return Drain();
}

bool PosixSerialPort::Drain() {
    while (queueHead_ < queue_.size()) {
        const ssize_t n = ::write(fd_, queue_.data() + queueHead_, queue_.size() - queueHead_);
        if (n > 0) {
            queueHead_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
        Fail("write", errno);
        return false;
    }
    if (queueHead_ == queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
        writeNotifier_->setEnabled(false);
    } else {
        if (queueHead_ >= queue_.size() / 2) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_));
            queueHead_ = 0;
        }
        writeNotifier_->setEnabled(true);
    }
    return true;
}

void PosixSerialPort::OnWritable() {
    if (fd_ >= 0) Drain();
}

void PosixSerialPort::OnReadable() {
    if (fd_ < 0) return;
    readingEpoch_ = inputEpoch_;
    std::array<std::uint8_t, 4096> raw;
    std::size_t total = 0;
    int failure = 0;
    const char* failedStep = nullptr;
    for (;;) {
        const ssize_t n = ::read(fd_, raw.data(), raw.size());
        if (n > 0) {
            // False: a callback closed the port or flushed the input, which drops the rest.
            if (!decoder_.Feed(std::span<const std::uint8_t>(raw.data(), static_cast<std::size_t>(n)))) return;
            total += static_cast<std::size_t>(n);
            if (total >= kMaxReadPerEvent) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A tty reads 0 bytes only when hung up (device removed, other side of a pty closed): the
        // line gives no more input, which the system calls an I/O error.
        failedStep = n == 0 ? "hang-up" : "read";
        failure = n == 0 ? EIO : errno;
        break;
    }
    if (errors_.Counted()) {
        RefreshErrorCounts();
        if (errors_.TakeOverrun()) decoder_.MarkOverrun();
    }
    // What arrived before a failure is still handed on.
    if (!decoder_.Flush()) return;
    if (failedStep != nullptr) Fail(failedStep, failure);
}

bool PosixSerialPort::DeliverChunk(std::span<const std::uint8_t> chunk, std::uint16_t lineError) {
    if (onData) onData(chunk, lineError);
    return fd_ >= 0 && inputEpoch_ == readingEpoch_;
}

std::uint16_t PosixSerialPort::ClassifyMarked(bool zeroByte) {
    if (errors_.Counted()) RefreshErrorCounts();
    return errors_.Classify(zeroByte);
}

void PosixSerialPort::RefreshErrorCounts() {
    if (const auto counts = ReadErrorCounts(fd_)) errors_.Update(*counts);
}

void PosixSerialPort::FlushInput() {
    if (fd_ < 0) return;
    if (::tcflush(fd_, TCIFLUSH) != 0 && !Refused(errno)) {
        Fail("flush", errno);
        return;
    }
    ++inputEpoch_;
    decoder_.Reset();
    // Errors counted for the discarded bytes must not be claimed by later ones.
    errors_.Start(errors_.Counted() ? ReadErrorCounts(fd_) : std::nullopt);
}

bool PosixSerialPort::ApplyModemLine(int bit, bool on) {
    if (fd_ < 0 || !modemLines_) return true;
    const int err = ModemIoctl(fd_, on ? TIOCMBIS : TIOCMBIC, bit);
    if (err == 0 || Refused(err)) return true;
    Fail("modem lines", err);
    return false;
}

void PosixSerialPort::SetRts(bool on) {
    rts_ = on;
    ApplyModemLine(TIOCM_RTS, on);
}

void PosixSerialPort::SetDtr(bool on) {
    dtr_ = on;
    ApplyModemLine(TIOCM_DTR, on);
}

bool PosixSerialPort::SampleModem(ModemSample& sample) {
    const int err = ReadModemSample(fd_, sample);
    if (err == 0) return true;
    if (!Refused(err)) Fail("modem status", err);
    return false;
}

std::uint8_t PosixSerialPort::ModemStatus() {
    if (fd_ < 0 || !modemLines_) return 0;
    ModemSample sample;
    return SampleModem(sample) ? sample.lines : 0;
}

void PosixSerialPort::PollModemStatus() {
    if (fd_ < 0 || !modemLines_) return;
    ModemSample sample;
    if (!SampleModem(sample)) return;
    const std::uint8_t status = modem_.Update(sample);
    if ((status & (kModemDeltaCts | kModemDeltaDsr | kModemTrailingRi | kModemDeltaDcd)) != 0 && onModemStatus) {
        onModemStatus(status);
    }
}

void PosixSerialPort::Fail(const char* step, int err) {
    const std::uint64_t failedOpen = openCount_;
    fault_ = {device_, err, false};
    const std::string message = device_ + ": " + step + ": " + ErrnoText(err);
    Close();
    // Reported from the event loop, so no caller sees the port vanish inside its own call; a
    // report that a new open has overtaken is dropped.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, failedOpen, message] {
            if (openCount_ == failedOpen && fd_ < 0 && onFailed) onFailed(message);
        },
        Qt::QueuedConnection);
}

}  // namespace z102::platform::posix

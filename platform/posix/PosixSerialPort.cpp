// The serial port on a POSIX tty: exclusive, raw, any baud rate, its own input thread.
#include "platform/posix/PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "platform/posix/LineFormat.h"

namespace z102::platform::posix {

namespace {

// Raw bytes decoded in one notifier call at most, so a flooding line cannot starve the UI; the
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

void Signal(int eventFd) {
    const std::uint64_t one = 1;
    // A counter that is full wakes its reader already; nothing else can fail on an eventfd.
    if (::write(eventFd, &one, sizeof one) < 0) return;
}

}  // namespace

// Takes the bytes off the device on a thread of its own, each read with its time on the system's
// monotonic clock (the clock the program's time base reads), so that when bytes arrived does not
// depend on how busy the UI thread is. The bytes wait in a bounded queue until the UI thread takes
// them; every read and every discarding of the queue run under one lock, so a flush never lets
// bytes through that were read before it.
class InputThread {
public:
    struct Batch {
        std::uint64_t ms = 0;              // before the read that took the bytes
        std::vector<std::uint8_t> raw;
        const char* failedStep = nullptr;  // the device failed after these bytes
        int error = 0;
    };
    // Beyond this the thread stops reading until the UI thread has taken some: the driver then
    // holds the rest, as it would for a reader that is late.
    static constexpr std::size_t kMaxQueued = std::size_t{1} << 20;

    // Reads fd and signals the eventfd `wake` when the queue turns non-empty. Throws
    // std::system_error when the thread cannot be had.
    InputThread(int fd, int wake) : fd_(fd), wake_(wake) {
        stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (stop_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
            ::close(stop_);
            throw;
        }
    }
    ~InputThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        Signal(stop_);
        thread_.join();
        ::close(stop_);
    }
    InputThread(const InputThread&) = delete;
    InputThread& operator=(const InputThread&) = delete;

    // The oldest batch; false when none waits.
    bool Take(Batch& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        queued_ -= out.raw.size();
        room_.notify_all();
        return true;
    }
    // The oldest batch when its bytes were read at or before upToMs; false when none such waits
    // (also when the oldest tells of a failure, which the event loop reports).
    bool TakeReadBy(Batch& out, std::uint64_t upToMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty() || queue_.front().failedStep != nullptr || queue_.front().ms > upToMs) return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        queued_ -= out.raw.size();
        room_.notify_all();
        return true;
    }
    std::size_t Queued() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queued_;
    }
    // Runs flushDriver with reading held off, then drops every byte waiting. A failure of the
    // device stays: the thread has ended, and the UI thread must still hear of it.
    template <typename F>
    void Discard(F flushDriver) {
        std::lock_guard<std::mutex> lock(mutex_);
        flushDriver();
        std::optional<Batch> failure;
        for (Batch& b : queue_) {
            if (b.failedStep != nullptr) failure = Batch{b.ms, {}, b.failedStep, b.error};
        }
        queue_.clear();
        queued_ = 0;
        if (failure) {
            queue_.push_back(std::move(*failure));
            Signal(wake_);
        }
        room_.notify_all();
    }

private:
    void Run() {
        std::array<std::uint8_t, 4096> buf;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [this] { return stopping_ || queued_ < kMaxQueued; });
                if (stopping_) return;
            }
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                Fail("poll", errno, SystemSteadyMs());
                return;
            }
            if (p[1].revents != 0) return;
            if (p[0].revents == 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            const std::uint64_t ms = SystemSteadyMs();
            const ssize_t n = ::read(fd_, buf.data(), buf.size());
            if (n > 0) {
                Push(Batch{ms, std::vector<std::uint8_t>(buf.begin(), buf.begin() + n), nullptr, 0});
                continue;
            }
            const bool hungUp = (p[0].revents & (POLLHUP | POLLERR)) != 0;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !hungUp) continue;
            // A tty reads 0 bytes only when hung up (device removed, other side of a pty closed):
            // the line gives no more input, which the system calls an I/O error.
            const bool noInput = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
            PushFailure(noInput ? "hang-up" : "read", noInput ? EIO : errno, ms);
            return;
        }
    }
    void Fail(const char* step, int error, std::uint64_t ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        PushFailure(step, error, ms);
    }
    void PushFailure(const char* step, int error, std::uint64_t ms) { Push(Batch{ms, {}, step, error}); }
    // Under the lock.
    void Push(Batch b) {
        const bool wasEmpty = queue_.empty();
        queued_ += b.raw.size();
        queue_.push_back(std::move(b));
        if (wasEmpty) Signal(wake_);
    }

    const int fd_;
    const int wake_;
    int stop_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<Batch> queue_;
    std::size_t queued_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything it uses exists
};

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

    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) return refuse("input", errno, fd);
    try {
        input_ = std::make_unique<InputThread>(fd, wake);
    } catch (const std::system_error& e) {
        ::close(wake);
        return refuse("input thread", e.code().value() != 0 ? e.code().value() : EAGAIN, fd);
    }

    fd_ = fd;
    wake_ = wake;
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
    readNotifier_->setSocket(wake_);
    writeNotifier_->setSocket(fd_);
    readNotifier_->setEnabled(true);
    return true;
}

void PosixSerialPort::Close() {
    if (fd_ < 0) return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    // The input thread ends before the device closes, so it never reads a descriptor reused.
    input_.reset();
    // Output still waiting would make close() wait for it to drain.
    ::tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
    ::close(wake_);
    wake_ = -1;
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
    std::uint64_t wakeups = 0;
    if (::read(wake_, &wakeups, sizeof wakeups) < 0) wakeups = 0;  // nothing signalled: look anyway
    HandOn(std::nullopt);
}

void PosixSerialPort::DeliverRead(std::uint64_t upToMs) {
    if (fd_ < 0 || handingOn_) return;
    HandOn(upToMs);
}

void PosixSerialPort::HandOn(std::optional<std::uint64_t> readBy) {
    // Set while bytes are handed on: a DeliverRead from inside onData must not hand on the rest
    // of this port's bytes ahead of the chunk being taken in.
    struct HandingOn {
        bool& flag;
        const bool before;
        explicit HandingOn(bool& f) : flag(f), before(f) { flag = true; }
        ~HandingOn() { flag = before; }
        HandingOn(const HandingOn&) = delete;
        HandingOn& operator=(const HandingOn&) = delete;
    } handingOn(handingOn_);
    const bool event = !readBy.has_value();
    readingEpoch_ = inputEpoch_;
    if (event) arrivalMs_ = SystemSteadyMs();  // an overrun reported without bytes is known now
    std::size_t total = 0;
    int failure = 0;
    const char* failedStep = nullptr;
    bool more = false;
    InputThread::Batch batch;
    while (event ? input_->Take(batch) : input_->TakeReadBy(batch, *readBy)) {
        if (!batch.raw.empty()) {
            // The chunks that end in these bytes (also the one Flush hands on below) go out while
            // this value stands.
            arrivalMs_ = batch.ms;
            // False: a callback closed the port or flushed the input, which drops the rest.
            if (!decoder_.Feed(batch.raw)) return;
            total += batch.raw.size();
        }
        if (batch.failedStep != nullptr) {
            failedStep = batch.failedStep;
            failure = batch.error;
            break;
        }
        if (event && total >= kMaxReadPerEvent) {
            more = true;
            break;
        }
    }
    if (!event && total == 0) return;
    if (errors_.Counted()) {
        RefreshErrorCounts();
        if (errors_.TakeOverrun()) decoder_.MarkOverrun();
    }
    // What arrived before a failure is still handed on.
    if (!decoder_.Flush()) return;
    if (failedStep != nullptr) {
        Fail(failedStep, failure);
        return;
    }
    if (more) Signal(wake_);  // the rest in the next event, so that the UI goes on meanwhile
}

std::size_t PosixSerialPort::PendingInput() const {
    if (fd_ < 0) return 0;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    return input_->Queued() + static_cast<std::size_t>(waiting);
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
    int err = 0;
    input_->Discard([&] {
        if (::tcflush(fd_, TCIFLUSH) != 0) err = errno;
    });
    if (err != 0 && !Refused(err)) {
        Fail("flush", err);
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

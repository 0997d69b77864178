#pragma once
// The serial port on a POSIX tty: exclusive, raw, any baud rate, writes through a queue, never
// blocking. An input thread of its own takes the bytes off the device as they come, each read with
// its time, so that a busy UI thread cannot make them late; decoding and handing them on run on
// the UI thread (woken through a socket notifier). A pseudo-terminal is accepted as a port without
// parity and without modem lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/posix/SerialInput.h"

class QObject;
class QSocketNotifier;

namespace z102::platform::posix {

class InputThread;

class PosixSerialPort final : public SerialPort {
public:
    // Turns a COM number into a device path (ComPortDevice with the program's data folder).
    using Resolver = std::function<std::string(int comNumber)>;
    // Output waiting beyond this is refused; at the slowest line it is far more than any caller queues.
    static constexpr std::size_t kMaxQueuedOutput = std::size_t{1} << 20;

    explicit PosixSerialPort(Resolver resolve);
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool Open(int comNumber, const PortSettings& settings, std::string& error) override;
    // What Open does once the COM number is resolved.
    bool OpenDevice(const std::string& device, const PortSettings& settings, std::string& error);
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    bool Write(std::span<const std::uint8_t> bytes) override;
    void FlushInput() override;
    void DeliverRead(std::uint64_t upToMs) override;
    void SetRts(bool on) override;
    void SetDtr(bool on) override;
    bool Rts() const override { return rts_; }
    bool Dtr() const override { return dtr_; }
    std::uint8_t ModemStatus() override;
    void PollModemStatus() override;

    // The device of the open (or last opened) port.
    const std::string& Device() const { return device_; }
    // The open port answers the modem-line calls (false for a pseudo-terminal).
    bool HasModemLines() const { return modemLines_; }
    // Bytes queued and not yet taken by the driver.
    std::size_t QueuedOutput() const { return queue_.size() - queueHead_; }
    // Raw bytes received and not yet handed on: taken off the device and waiting for the UI
    // thread, or still in the driver.
    std::size_t PendingInput() const;

private:
    void OnReadable();
    // Hands on the bytes the input thread has read: every one (an event of the notifier, at most
    // kMaxReadPerEvent at a time, also a failure) or those read by a time (DeliverRead).
    void HandOn(std::optional<std::uint64_t> readBy);
    void OnWritable();
    // Hands queued bytes to the driver until it takes no more; false when the port failed.
    bool Drain();
    bool DeliverChunk(std::span<const std::uint8_t> chunk, std::uint16_t lineError);
    std::uint16_t ClassifyMarked(bool zeroByte);
    void RefreshErrorCounts();
    bool ApplyModemLine(int bit, bool on);
    // Reads the modem lines; a failing driver fails the port.
    bool SampleModem(ModemSample& sample);
    // Closes the port now and reports the failure of step with the system's error err from the
    // event loop.
    void Fail(const char* step, int err);

    Resolver resolve_;
    std::unique_ptr<QObject> context_;  // owns the notifiers; queued failure reports die with it
    QSocketNotifier* readNotifier_ = nullptr;  // on wake_: received bytes are waiting
    QSocketNotifier* writeNotifier_ = nullptr;  // on the device: it takes more output
    int fd_ = -1;  // the open device, -1 when closed
    int wake_ = -1;                      // eventfd: the input thread has bytes for the UI thread
    std::unique_ptr<InputThread> input_;  // reads the device off the UI thread
    std::uint64_t rdev_ = 0;  // the device's st_rdev while held open
    std::string device_;  // path of the open (or last opened) device
    std::uint64_t openCount_ = 0;   // changes with every open: stale failure reports are dropped
    std::uint64_t inputEpoch_ = 0;  // changes with every close and flush: stops a read in progress
    std::uint64_t readingEpoch_ = 0;  // the input epoch of the read being delivered
    bool rts_ = true;  // RTS level, applied at open
    bool dtr_ = true;  // DTR level, applied at open
    bool modemLines_ = false;  // the device answers the modem-line calls
    bool handingOn_ = false;  // received bytes are being handed on (onData may be running)
    ParmrkDecoder decoder_;  // undoes the driver's marking of erroneous bytes
    LineErrorCounter errors_;  // tells parity, framing, overrun and break apart
    ModemLineTracker modem_;  // finds modem-line changes
    std::vector<std::uint8_t> queue_;  // output not yet taken by the driver, from queueHead_
    std::size_t queueHead_ = 0;
};

}  // namespace z102::platform::posix

#pragma once
// A serial port as the link engine and the main window see it: one object per channel, used on
// the UI thread only. Callbacks run from the event loop, from PollModemStatus or from DeliverRead,
// never from inside Open, Close, Write, FlushInput or SetRts/SetDtr; a callback must not destroy
// the port.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace z102::platform {

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

struct PortSettings {
    int baud = 9600;       // any rate above 0
    int dataBits = 8;      // 5..8
    Parity parity = Parity::Even;
    int stopBits = 1;      // 1 or 2
};

// Line-error codes delivered with a chunk of received bytes.
enum LineError : std::uint16_t {
    kLineOk = 0,
    kLineOverrun = 1,  // bytes were lost before the chunk's last byte (the receiver was too slow)
    kLineParity = 2,   // also any faulty byte the driver does not classify
    kLineFraming = 3,
    kLineBreak = 5,
};

// Received bytes are handed on in chunks of at most this many.
inline constexpr std::size_t kMaxChunk = 269;

// Modem status byte, UART layout: change bits 0..3, line states 4..7.
inline constexpr std::uint8_t kModemDeltaCts = 0x01;
inline constexpr std::uint8_t kModemDeltaDsr = 0x02;
inline constexpr std::uint8_t kModemTrailingRi = 0x04;  // RI went off (end of a ring)
inline constexpr std::uint8_t kModemDeltaDcd = 0x08;
inline constexpr std::uint8_t kModemCts = 0x10;
inline constexpr std::uint8_t kModemDsr = 0x20;
inline constexpr std::uint8_t kModemRi = 0x40;
inline constexpr std::uint8_t kModemDcd = 0x80;

// Why a port could not be opened, or why it failed while open: the device and the system's reason.
struct PortFault {
    std::string device;  // the device of the COM number; empty when the number names none
    int error = 0;       // the system's error number (errno) of the step that failed
    bool inUse = false;  // another program holds the device's lock (error is then EWOULDBLOCK)
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens COM comNumber exclusively with the given line format, applies the cached RTS and DTR
    // levels and starts reading. An open port is closed first. On failure the port stays closed,
    // error says why in words and Fault() holds the device and the system's error number.
    virtual bool Open(int comNumber, const PortSettings& settings, std::string& error) = 0;
    // Closes at once: output not yet on the line is discarded. No callback runs for it.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues bytes for sending without blocking. False when nothing was queued: the port is closed
    // or has just failed (onFailed follows), or the output queue is full.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Discards every received byte not yet handed on, including a chunk being handed on now.
    virtual void FlushInput() = 0;
    // Hands on now, through onData on the calling thread, the bytes the port has already read from
    // the device at or before upToMs (Clock::SteadyMs) and not yet handed on, so that they are taken
    // in before what the caller does next (a frame written, a record made). Nothing while this
    // port is handing on bytes already (a call from inside its own onData), or when none waits. A
    // port that hands on every byte as it reads it has nothing to do.
    virtual void DeliverRead(std::uint64_t upToMs) { static_cast<void>(upToMs); }
    // RTS and DTR levels are kept while the port is closed and applied when it opens.
    virtual void SetRts(bool on) = 0;
    virtual void SetDtr(bool on) = 0;
    virtual bool Rts() const = 0;
    virtual bool Dtr() const = 0;
    // The present line states (bits 4..7, change bits 0); 0 when closed or the port has no modem lines.
    virtual std::uint8_t ModemStatus() = 0;
    // Looks for modem-line changes since the last look (the timer loop calls it every tick);
    // a change runs onModemStatus before this returns.
    virtual void PollModemStatus() = 0;

    // Received chunks of at most kMaxChunk bytes with the line error of their last byte. A chunk
    // ends at a faulty byte, so the bytes after it come in the next chunk. A break adds no byte: it
    // ends its chunk, which may then be empty; so may a chunk that only reports an overrun.
    std::function<void(std::span<const std::uint8_t>, std::uint16_t lineError)> onData;
    // Modem status with the change bits of the lines that changed since the last report.
    std::function<void(std::uint8_t modemStatus)> onModemStatus;
    // The port failed (device removed, hang-up, I/O error); it is closed when this runs, and
    // Fault() says which device and why.
    std::function<void(const std::string& reason)> onFailed;

    // The last failure: of the last Open that failed, or of the port while it was open (also an
    // output queue that refused bytes). An Open that succeeds clears it.
    const PortFault& Fault() const { return fault_; }

    // Inside onData: when the chunk's last byte was read from the device, in milliseconds of the
    // monotonic clock that the running program's Clock::SteadyMs reads. Taken at the read, before
    // any work on what was read, so that a chunk handed on late still tells when it came.
    std::uint64_t ArrivalMs() const { return arrivalMs_; }

protected:
    PortFault fault_;
    std::uint64_t arrivalMs_ = 0;
};

}  // namespace z102::platform

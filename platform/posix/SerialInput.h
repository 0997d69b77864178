#pragma once
// Plain decoding of what a tty delivers, apart from any I/O so that it can be tested with
// hand-made input: the PARMRK-marked byte stream into chunks with line errors, the driver's error
// counters into error kinds, and modem-line samples into a UART-layout status byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/SerialPort.h"

namespace z102::platform::posix {

// Un-escapes the input of a tty read with INPCK|PARMRK (and without IGNPAR, ISTRIP, IGNBRK,
// BRKINT): FF FF is a data byte FF, FF 00 x a faulty byte x, FF 00 00 a break (or a faulty NUL
// byte, which only the driver's counters can tell apart). An escape sequence split across reads
// is kept until its rest arrives.
class ParmrkDecoder {
public:
    // Takes one chunk; returning false stops decoding and drops the rest of the raw bytes.
    using Sink = std::function<bool(std::span<const std::uint8_t> chunk, std::uint16_t lineError)>;
    // The line error of a marked byte; zeroByte: the sequence was FF 00 00.
    using Classifier = std::function<std::uint16_t(bool zeroByte)>;

    // Without a classifier FF 00 00 is a break and every other marked byte a parity error.
    explicit ParmrkDecoder(Sink sink, Classifier classify = {});

    // Full chunks and chunks ending at a faulty byte or a break go to the sink at once; a clean
    // partial chunk waits for more bytes or Flush. False when the sink stopped decoding (the
    // decoder is then reset).
    bool Feed(std::span<const std::uint8_t> raw);
    // Everything waiting has been read: hands on the partial chunk, with kLineOverrun when
    // MarkOverrun was called (as an empty chunk when no byte is waiting).
    bool Flush();
    void MarkOverrun() { overrun_ = true; }
    // Forgets the partial chunk, a pending escape and a marked overrun.
    void Reset();

private:
    enum class Escape : std::uint8_t { None, Ff, FfZero };
    bool Append(std::uint8_t c, std::uint16_t lineError);
    bool Emit(std::uint16_t lineError);

    Sink sink_;
    Classifier classify_;
    std::array<std::uint8_t, kMaxChunk> chunk_{};
    std::size_t size_ = 0;
    Escape escape_ = Escape::None;
    bool overrun_ = false;
};

// Error counts as a driver keeps them (TIOCGICOUNT); overrun includes the tty buffer's overruns.
struct DriverErrorCounts {
    std::uint32_t parity = 0;   // parity errors
    std::uint32_t framing = 0;  // framing errors
    std::uint32_t overrun = 0;  // overruns
    std::uint32_t breaks = 0;   // line breaks
};

// Tells the kinds of marked bytes apart by the driver's counters: each marked byte claims one
// pending count of its kind. The driver counts an error before the byte reaches the reader, so a
// count taken after reading covers every marked byte read so far.
class LineErrorCounter {
public:
    // Starts from the counts now (after opening or flushing); nullopt when the driver keeps none.
    void Start(const std::optional<DriverErrorCounts>& now);
    // Adds what the counters rose by since the last call.
    void Update(const DriverErrorCounts& now);
    bool Counted() const { return counted_; }
    // The kind of a marked byte. Without counts: FF 00 00 is a break, anything else parity.
    std::uint16_t Classify(bool zeroByte);
    // An overrun counted and not yet reported; reports it once.
    bool TakeOverrun();

private:
    bool counted_ = false;         // the driver keeps counts
    DriverErrorCounts last_{};     // the counts at the last update
    DriverErrorCounts pending_{};  // counted errors not yet claimed by a marked byte
};

// A reading of the modem lines: states in the status-byte bits, and the driver's change counters.
struct ModemSample {
    std::uint8_t lines = 0;  // kModemCts | kModemDsr | kModemRi | kModemDcd
    bool counted = false;    // the counters below come from the driver
    std::uint32_t cts = 0;   // changes of CTS
    std::uint32_t dsr = 0;   // changes of DSR
    std::uint32_t ring = 0;  // trailing edges of RI
    std::uint32_t dcd = 0;   // changes of DCD
};

// Finds changes between readings: a line whose state differs, or whose counter moved (a pulse
// that came and went between two readings).
class ModemLineTracker {
public:
    void Start(const ModemSample& now) { last_ = now; }
    // The status byte of the reading with the change bits since the previous one.
    std::uint8_t Update(const ModemSample& now);

private:
    ModemSample last_{};
};

}  // namespace z102::platform::posix

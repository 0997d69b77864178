#pragma once
// A serial port for the engine's tests: records what is written with the time of the clock,
// keeps the history of RTS and DTR, and lets the test hand in received chunks with line errors,
// modem-line changes and failures. It behaves as the real port does where the engine can tell:
// nothing is written or received while closed, a failure closes the port before onFailed runs,
// and modem-line changes are reported by PollModemStatus. With holdInput, received bytes wait as
// the real port's input thread keeps them, each with the time it read them, until the event loop
// gets to them (HandOnHeld) or the engine asks for them (DeliverRead).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/Services.h"

namespace z102::fakes {

class FakeSerialPort final : public platform::SerialPort {
public:
    struct Written {
        std::uint64_t ms;
        std::vector<std::uint8_t> bytes;
    };
    enum class Line : std::uint8_t { Rts, Dtr };
    struct LineLevel {
        std::uint64_t ms;
        Line line;
        bool on;
        bool open;  // the port was open, so the level reached the line
    };

    // Times come from clock, or from the installed services' clock (FakeServices) when null.
    explicit FakeSerialPort(platform::Clock* clock = nullptr) : clock_(clock) {}

    // --- what the test sets up ---
    std::optional<std::string> failNextOpen;  // the next Open fails with this error
    platform::PortFault openFault;            // ... and this fault (device, errno, in use)
    bool refuseWrites = false;                // Write returns false as with a full queue
    bool holdInput = false;                   // Receive keeps the bytes until they are handed on

    // --- what the test reads ---
    int comNumber = 0;
    platform::PortSettings settings;
    int opens = 0;
    int closes = 0;
    int flushes = 0;
    int polls = 0;
    int deliverReads = 0;
    std::vector<Written> writes;
    std::vector<LineLevel> lineHistory;

    bool Open(int com, const platform::PortSettings& s, std::string& error) override {
        Close();
        comNumber = com;
        settings = s;
        if (failNextOpen) {
            error = *failNextOpen;
            fault_ = openFault;
            failNextOpen.reset();
            return false;
        }
        fault_ = {};
        open_ = true;
        ++opens;
        reported_ = lines_;
        return true;
    }
    void Close() override {
        if (!open_) return;
        open_ = false;
        ++closes;
    }
    bool IsOpen() const override { return open_; }
    bool Write(std::span<const std::uint8_t> bytes) override {
        if (refuseWrites && open_) fault_ = {{}, ENOBUFS, false};
        if (!open_ || refuseWrites) return false;
        if (!bytes.empty()) writes.push_back({Now(), {bytes.begin(), bytes.end()}});
        return true;
    }
    void FlushInput() override {
        if (!open_) return;
        ++flushes;
        held_.clear();
    }
    void DeliverRead(std::uint64_t upToMs) override {
        ++deliverReads;
        if (handingOn_) return;
        while (open_ && !held_.empty() && held_.front().ms <= upToMs) HandOnOldest();
    }
    void SetRts(bool on) override {
        rts_ = on;
        lineHistory.push_back({Now(), Line::Rts, on, open_});
    }
    void SetDtr(bool on) override {
        dtr_ = on;
        lineHistory.push_back({Now(), Line::Dtr, on, open_});
    }
    bool Rts() const override { return rts_; }
    bool Dtr() const override { return dtr_; }
    std::uint8_t ModemStatus() override { return open_ ? lines_ : 0; }
    void PollModemStatus() override {
        ++polls;
        if (!open_) return;
        const std::uint8_t status = WithChanges(reported_, lines_);
        reported_ = lines_;
        if ((status & 0x0F) != 0 && onModemStatus) onModemStatus(status);
    }

    // --- what the test does to the port ---
    // Bytes arriving with the line error of their last byte, handed on as the real port does: in
    // chunks of at most kMaxChunk, the error with the last one. An empty span with an error is an
    // error alone (a break). False when the port is closed (nothing is delivered).
    bool Receive(std::span<const std::uint8_t> bytes, std::uint16_t lineError = platform::kLineOk) {
        if (!open_) return false;
        if (bytes.empty() && lineError == platform::kLineOk) return true;
        if (holdInput) {
            held_.push_back({Now(), {bytes.begin(), bytes.end()}, lineError});
            return true;
        }
        HandOn(Now(), bytes, lineError);
        return true;
    }
    // The event loop gets to the bytes held (holdInput): all of them are handed on, oldest first.
    void HandOnHeld() {
        while (open_ && !held_.empty()) HandOnOldest();
    }
    std::size_t HeldReads() const { return held_.size(); }
    // When the oldest bytes held were read (only with HeldReads() > 0).
    std::uint64_t OldestHeldMs() const { return held_.empty() ? 0 : held_.front().ms; }
    bool Receive(const std::vector<std::uint8_t>& bytes, std::uint16_t lineError = platform::kLineOk) {
        return Receive(std::span<const std::uint8_t>(bytes), lineError);
    }
    // The modem lines (kModemCts | kModemDsr | kModemRi | kModemDcd) from now on; the next
    // PollModemStatus reports what changed.
    void SetModemLines(std::uint8_t lines) { lines_ = static_cast<std::uint8_t>(lines & 0xF0); }
    // The device fails (removed, hung up): the port closes, then onFailed runs.
    void Fail(const std::string& reason = "hang-up", platform::PortFault why = {{}, EIO, false}) {
        if (!open_) return;
        fault_ = std::move(why);
        Close();
        if (onFailed) onFailed(reason);
    }

    // --- helpers for assertions ---
    static std::string Hex(std::span<const std::uint8_t> bytes) {
        std::string s;
        char buf[4];
        for (const std::uint8_t b : bytes) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            if (!s.empty()) s += ' ';
            s += buf;
        }
        return s;
    }
    // The oldest write not yet taken, as hex ("" when none).
    std::string PopWriteHex() {
        if (popped_ >= writes.size()) return {};
        return Hex(writes[popped_++].bytes);
    }
    std::string LastWriteHex() const { return writes.empty() ? std::string{} : Hex(writes.back().bytes); }

private:
    struct Held {
        std::uint64_t ms;
        std::vector<std::uint8_t> bytes;
        std::uint16_t lineError;
    };
    void HandOnOldest() {
        Held h = std::move(held_.front());
        held_.erase(held_.begin());
        HandOn(h.ms, std::span<const std::uint8_t>(h.bytes), h.lineError);
    }
    void HandOn(std::uint64_t readMs, std::span<const std::uint8_t> bytes, std::uint16_t lineError) {
        arrivalMs_ = readMs;
        const bool outer = !handingOn_;
        handingOn_ = true;
        do {
            const std::size_t n = bytes.size() < platform::kMaxChunk ? bytes.size() : platform::kMaxChunk;
            const bool last = n == bytes.size();
            if (onData) onData(bytes.first(n), last ? lineError : std::uint16_t{platform::kLineOk});
            bytes = bytes.subspan(n);
        } while (!bytes.empty() && open_);
        if (outer) handingOn_ = false;
    }
    static std::uint8_t WithChanges(std::uint8_t before, std::uint8_t now) {
        const std::uint8_t flipped = static_cast<std::uint8_t>(before ^ now);
        std::uint8_t status = now;
        if ((flipped & platform::kModemCts) != 0) status |= platform::kModemDeltaCts;
        if ((flipped & platform::kModemDsr) != 0) status |= platform::kModemDeltaDsr;
        if ((before & platform::kModemRi) != 0 && (now & platform::kModemRi) == 0) status |= platform::kModemTrailingRi;
        if ((flipped & platform::kModemDcd) != 0) status |= platform::kModemDeltaDcd;
        return status;
    }
    std::uint64_t Now() { return clock_ != nullptr ? clock_->SteadyMs() : platform::Get().clock->SteadyMs(); }

    platform::Clock* clock_;
    bool open_ = false;
    bool rts_ = true;
    bool dtr_ = true;
    std::uint8_t lines_ = 0;
    std::uint8_t reported_ = 0;
    std::size_t popped_ = 0;
    std::vector<Held> held_;
    bool handingOn_ = false;
};

}  // namespace z102::fakes

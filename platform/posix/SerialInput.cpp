// Decoding of what a tty delivers: marked bytes into chunks, error counters, modem-line samples.
#include "platform/posix/SerialInput.h"

#include <utility>

namespace z102::platform::posix {

namespace {

constexpr std::uint8_t kMark = 0xFF;  // PARMRK escape
constexpr std::uint8_t kMarkFault = 0x00;

std::uint16_t DefaultClassify(bool zeroByte) { return zeroByte ? kLineBreak : kLineParity; }

// Claims one pending count: it decrements and answers true only when a count was left, so a
// counter at zero never wraps around.
bool TakeOne(std::uint32_t& count) {
    if (count == 0) return false;
    --count;
    return true;
}

}  // namespace

// An empty classifier falls back to DefaultClassify, so classify_ can always be called in Feed.
ParmrkDecoder::ParmrkDecoder(Sink sink, Classifier classify)
    : sink_(std::move(sink)), classify_(classify ? std::move(classify) : Classifier(DefaultClassify)) {}

// escape_ survives between calls, so an escape split across reads goes on where it stopped. For
// example, feeding FF, then 00, then 41 in three calls moves escape_ to Ff, then FfZero; the third
// call appends 0x41 with the classifier's error and emits its chunk at once.
bool ParmrkDecoder::Feed(std::span<const std::uint8_t> raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::uint8_t c = raw[i];
        bool goOn = true;
        switch (escape_) {
        case Escape::None:
            if (c == kMark) {
                escape_ = Escape::Ff;
            } else {
                goOn = Append(c, kLineOk);
            }
            break;
        case Escape::Ff:
            if (c == kMark) {
                escape_ = Escape::None;
                goOn = Append(kMark, kLineOk);
            } else if (c == kMarkFault) {
                escape_ = Escape::FfZero;
            } else {
                // Not a sequence the line discipline makes; keep both bytes as data.
                escape_ = Escape::None;
                // The && stops early: when the sink refuses the chunk that the FF completed, c is
                // never appended.
                goOn = Append(kMark, kLineOk) && Append(c, kLineOk);
            }
            break;
        case Escape::FfZero: {
            escape_ = Escape::None;
            // The classifier runs once per marked byte. A LineErrorCounter's Classify uses up one
            // pending count per call.
            const std::uint16_t error = classify_(c == 0);
            if (c == 0 && error == kLineBreak) {
                // Bytes waiting before the break go out as one chunk tagged kLineBreak. For
                // example, "AB" followed by FF 00 00 hands "AB" to the sink with kLineBreak. A
                // zero byte classified as anything else is kept as data.
                goOn = Emit(kLineBreak);  // a break is a condition, not a byte
            } else {
                // A classifier answering kLineOk still yields kLineParity, so a marked byte is
                // never passed on as clean.
                goOn = Append(c, error == kLineOk ? std::uint16_t{kLineParity} : error);
            }
            break;
        }
        }
        if (!goOn) {
            // Reset drops the partial chunk and any pending escape; the rest of raw is not
            // decoded.
            Reset();
            return false;
        }
    }
    return true;
}

bool ParmrkDecoder::Flush() {
    // An overrun with no bytes waiting still calls the sink, with an empty chunk.
    if (size_ == 0 && !overrun_) return true;
    const std::uint16_t error = overrun_ ? kLineOverrun : kLineOk;
    // The flag is cleared before the sink runs, so a sink that calls MarkOverrun again gets its
    // own later report.
    overrun_ = false;
    if (!Emit(error)) {
        Reset();
        return false;
    }
    return true;
}

void ParmrkDecoder::Reset() {
    size_ = 0;
    escape_ = Escape::None;
    overrun_ = false;
}

bool ParmrkDecoder::Append(std::uint8_t c, std::uint16_t lineError) {
    // size_ is below the chunk size here: a chunk that fills is emitted, and Emit sets size_ to 0
    // before the sink runs.
    chunk_[size_++] = c;
    // A faulty byte ends its chunk, so an error always belongs to the chunk's last byte.
    if (lineError != kLineOk || size_ == chunk_.size()) return Emit(lineError);
    return true;
}

bool ParmrkDecoder::Emit(std::uint16_t lineError) {
    // The chunk is taken before the sink runs, so a sink that resets the decoder loses nothing
    // it was handed.
    const std::size_t n = size_;
    size_ = 0;
    // The span points into chunk_ and is valid only during this call; later appends overwrite it.
    return sink_(std::span<const std::uint8_t>(chunk_.data(), n), lineError);
}

void LineErrorCounter::Start(const std::optional<DriverErrorCounts>& now) {
    counted_ = now.has_value();
    last_ = now.value_or(DriverErrorCounts{});
    // Errors counted before Start are never claimed by a marked byte.
    pending_ = {};
}

void LineErrorCounter::Update(const DriverErrorCounts& now) {
    if (!counted_) return;
    // Unsigned differences stay right when a counter wraps.
    pending_.parity += now.parity - last_.parity;
    pending_.framing += now.framing - last_.framing;
    pending_.overrun += now.overrun - last_.overrun;
    pending_.breaks += now.breaks - last_.breaks;
    last_ = now;
}

std::uint16_t LineErrorCounter::Classify(bool zeroByte) {
    if (!counted_) return DefaultClassify(zeroByte);
    // A break count is claimed only by FF 00 00. Framing is taken before parity: with framing 1
    // and parity 2 pending, three marked bytes get framing, parity, parity, and a fourth falls
    // back to DefaultClassify.
    if (zeroByte && TakeOne(pending_.breaks)) return kLineBreak;
    if (TakeOne(pending_.framing)) return kLineFraming;
    if (TakeOne(pending_.parity)) return kLineParity;
    return DefaultClassify(zeroByte);
}

bool LineErrorCounter::TakeOverrun() {
    if (pending_.overrun == 0) return false;
    // However many overruns were pending, they produce a single report.
    pending_.overrun = 0;
    return true;
}

std::uint8_t ModemLineTracker::Update(const ModemSample& now) {
    const std::uint8_t flipped = static_cast<std::uint8_t>(now.lines ^ last_.lines);
    // Counter changes count only when both readings have counters; otherwise only state flips are
    // seen.
    const bool counters = now.counted && last_.counted;
    std::uint8_t status = static_cast<std::uint8_t>(now.lines & (kModemCts | kModemDsr | kModemRi | kModemDcd));
    if ((flipped & kModemCts) != 0 || (counters && now.cts != last_.cts)) status |= kModemDeltaCts;
    if ((flipped & kModemDsr) != 0 || (counters && now.dsr != last_.dsr)) status |= kModemDeltaDsr;
    // Only a fall of RI from on to off sets the bit; a rise does not.
    if (((last_.lines & kModemRi) != 0 && (now.lines & kModemRi) == 0) || (counters && now.ring != last_.ring)) {
        status |= kModemTrailingRi;
    }
    if ((flipped & kModemDcd) != 0 || (counters && now.dcd != last_.dcd)) status |= kModemDeltaDcd;
    // The new reading becomes the base, so each change is reported once.
    last_ = now;
    return status;
}

}  // namespace z102::platform::posix

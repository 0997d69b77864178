// Receive framing: chunks from the serial port become units, each handed on when it is complete.
#include "link/Receive.h"

#include <algorithm>

#include "core/TimeBase.h"
#include "link/Ft12.h"
#include "link/ReceivedFrame.h"
#include "platform/SerialPort.h"

namespace z102::link {

namespace {

using core::T_ComVar;

// Largest line limit (bp.tlg) and reply time-out (bp.qzt, ms) the channel dialog accepts.
constexpr std::int32_t kMaxLineParam = 261;
constexpr std::int32_t kMaxTimeOutParam = 65535;

// Where the current byte goes.
enum class Mode : std::uint8_t { Frame, ModemText, TextLine };

Mode ModeOf(const T_ComVar& ch) {
    if (EmModemModus(ch)) return Mode::ModemText;
    if (ch.bp.fkt == kFktTextLines) return Mode::TextLine;
    return Mode::Frame;
}

bool IsStartCharacter(const T_ComVar& ch, std::uint8_t c) {
    return c == kStartVariable || c == kStartFixed || c == kSingleChar || (c == kSingleA2 && ch.bp.fkt == kFktMonitor);
}

// The octets of a text line: the channel's limit (bp.tlg, kept in em.tlg), at most 210.
std::uint16_t TextLineLimit(const T_ComVar& ch) {
    const std::uint16_t t = ch.em.tlg;
    return t >= 1 && t <= kTextLineMax ? t : kTextLineMax;
}

// Appends c to the open unit; false when the unit is full (nothing appended). The unit's time is
// that of its last octet, so a unit completed later (by a start character, the time-out) still
// carries the moment its last octet came in.
bool Append(T_ComVar& ch, std::uint8_t c) {
    auto& em = ch.em;
    if (em.bnr >= kUnitCapacity) return false;
    em.te.b[em.bnr++] = c;
    em.tlast = em.tchunk;
    return true;
}

// One byte in frame mode: true when it completes the open unit.
bool FrameByte(T_ComVar& ch, std::uint8_t c) {
    auto& em = ch.em;
    if (!em.syn && IsStartCharacter(ch, c)) {
        EmTelStart(ch, c);
        return false;
    }
    if (!Append(ch, c)) {
        // A full unit is closed and the byte opens the next one.
        EmTelFertig(ch);
        return FrameByte(ch, c);
    }
    if (em.bnr < em.tlg && em.bnr < kUnitCapacity) return false;
    if (em.tlg == kVariableHeader && em.te.b[0] == kStartVariable) {
        em.tlg = EmTelLaenge(ch);
        if (em.tlg != kVariableHeader) return false;
    }
    return true;
}

bool ModemByte(T_ComVar& ch, std::uint8_t c) {
    auto& em = ch.em;
    if (!Append(ch, c)) {
        EmTelFertig(ch);
        Append(ch, c);
    }
    if (c == kEndChar) return true;
    if ((c == kCr || c == kLf) && em.anz == 0) return true;  // a line end that ends its chunk
    return em.bnr >= em.tlg || em.bnr >= kUnitCapacity;
}

bool TextLineByte(T_ComVar& ch, std::uint8_t c) {
    if (!Append(ch, c)) {
        EmTelFertig(ch);
        Append(ch, c);
    }
    return EmZeileEnde(ch) || ch.em.bnr >= TextLineLimit(ch);
}

}  // namespace

bool EmZeileEnde(const T_ComVar& ch) {
    const auto& em = ch.em;
    if (em.bnr < 3) return false;
    const std::uint8_t first = em.te.b[0];
    return em.te.b[em.bnr - 1] == kCr && (first == kCr || first == kLf);
}

std::uint16_t EmTelLaenge(const T_ComVar& ch) {
    const auto& b = ch.em.te.b;
    const int l = b[1];
    if (b[2] == l && b[3] == kStartVariable && (l > kMinVariableL || ch.bp.fkt == kFktMonitor)) {
        return static_cast<std::uint16_t>(l + kVariableOverhead);
    }
    return kVariableHeader;
}

void EmTelStart(T_ComVar& ch, std::uint8_t c) {
    auto& em = ch.em;
    if (em.bnr > 0) EmTelFertig(ch);
    em.te.b[0] = c;
    em.bnr = 1;
    em.tlast = em.tchunk;  // a single character is complete with this octet
    em.syn = true;
    switch (c) {
        case kSingleChar:
        case kSingleA2:
            em.te.ta = core::kTaFixed;
            EmTelFertig(ch);
            break;
        case kStartVariable:
            em.te.ta = core::kTaVariable;
            em.tlg = kVariableHeader;
            break;
        default:
            em.te.ta = core::kTaFixed;
            em.tlg = static_cast<std::uint16_t>(4 + LinkAdrOctets());  // start, C, A.., checksum, end
            break;
    }
}

void EmBytes(T_ComVar& ch, const std::uint8_t* buffer) {
    auto& em = ch.em;
    // The port ends a chunk at its faulty byte, so the line error belongs to the unit that holds
    // the chunk's last byte; the units completed before it are clean.
    const std::uint16_t lineError = em.fehl;
    em.fehl = 0;
    // On a text-line channel the gap before this chunk may already have closed the open line.
    if (ch.bp.fkt == kFktTextLines && UnitTimedOut(ch)) EmTelFertig(ch);

    const std::uint8_t* p = buffer;
    while (em.anz > 0) {
        const std::uint8_t c = *p++;
        --em.anz;
        if (em.anz == 0 && lineError != 0) {
            // A faulty byte starts nothing and ends nothing: it is content of the open unit.
            if (!Append(ch, c)) {
                EmTelFertig(ch);
                Append(ch, c);
            }
            break;
        }
        bool complete = false;
        switch (ModeOf(ch)) {
            case Mode::Frame:
                complete = FrameByte(ch, c);
                break;
            case Mode::ModemText:
                complete = ModemByte(ch, c);
                break;
            case Mode::TextLine:
                complete = TextLineByte(ch, c);
                break;
        }
        if (complete) EmTelFertig(ch);
    }
    // A line error closes the open unit at the end of its chunk; with nothing open (a break) the
    // unit is the error octet alone. Either way it came with the chunk's end.
    if (lineError != 0) {
        em.fehl = lineError;
        em.tlast = em.tchunk;
        EmTelFertig(ch);
    }
    em.toc = core::MsTick() + em.TOut;
}

void EmBytes(T_ComVar& ch, std::span<const std::uint8_t> chunk, std::uint16_t lineError) {
    EmBytes(ch, chunk, lineError, core::MsTick());
}

void EmBytes(T_ComVar& ch, std::span<const std::uint8_t> chunk, std::uint16_t lineError, std::uint64_t arrivedMs) {
    ch.em.tchunk = arrivedMs;
    do {
        const std::size_t n = std::min(chunk.size(), platform::kMaxChunk);
        const bool last = n == chunk.size();
        ch.em.anz = static_cast<std::uint16_t>(n);
        ch.em.fehl = last ? lineError : std::uint16_t{0};
        EmBytes(ch, chunk.data());
        chunk = chunk.subspan(n);
    } while (!chunk.empty());
}

void ResetReceiver(T_ComVar& ch) {
    auto& em = ch.em;
    em.bnr = 0;
    em.syn = false;
    em.fehl = 0;
    em.anz = 0;
    em.te.ta = 0;
    em.te.lg = 0;
    if (ch.bp.fkt == kFktTextLines) {
        // Line limit and time-out come from a file or the dialog; a value out of range must not
        // leave a line unbounded or its time-out 49 days long.
        em.tlg = static_cast<std::uint16_t>(std::clamp<std::int32_t>(ch.bp.tlg, 1, kMaxLineParam));
        em.TOut = static_cast<std::uint32_t>(std::clamp<std::int32_t>(ch.bp.qzt, 1, kMaxTimeOutParam));
    } else {
        em.tlg = kIdleLimit;
    }
    em.tchunk = core::MsTick();
    em.tlast = em.tchunk;
    em.toc = em.tchunk + em.TOut;
}

}  // namespace z102::link

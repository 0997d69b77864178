// Text records and channel events the link engine writes into the telegram log.
#include "link/LogRecords.h"

#include <cstring>

#include "core/Texts.h"
#include "link/FrameCheck.h"
#include "link/RecordSink.h"

namespace z102::link {

namespace {

// Every field not set below stays zero, so an event record keeps lg 0 and no leftover octets.
core::T_Telegramm Zeroed() {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    return te;
}

}  // namespace

void LogTextTel(std::string_view text, std::uint8_t code, std::uint8_t channelCode) {
    core::T_Telegramm te = Zeroed();
    te.stat = code;
    te.ta = core::kTaText;
    te.ek = channelCode;
    te.s0.set(text);
    // The stored length plus one for the short string's length octet, so a 10-character text gives
    // lg 11.
    te.lg = static_cast<std::int16_t>(te.s0.size() + 1);
    RecordTelegram(te);
}

void LogMeldung(int n, std::uint8_t channelCode) { LogTextTel(core::TxtHolen(n), kStatText, channelCode); }

void LogEreignis(core::T_ComVar& ch, int code, std::uint16_t value) {
    core::T_Telegramm te = Zeroed();
    te.stat = static_cast<std::uint8_t>(code);
    // Code 43 gives kind fixed and channel em.enr, 44 gives text and em.enr, 50 gives fixed and
    // se.snr, and 32 or 45 give text and se.snr.
    te.ta = code == kEventModemLines || code == kEventRts ? core::kTaFixed : core::kTaText;
    te.ek = code == kEventModemLines || code == kEventRemoteReset ? ch.em.enr : ch.se.snr;
    te.la = value;
    RecordTelegram(te);
}

}  // namespace z102::link

#pragma once
// The records the link engine writes into the telegram log besides received and sent frames:
// text records (program texts, comments) and channel events.

#include <cstdint>
#include <string_view>

#include "core/Records.h"

namespace z102::link {

// Event codes (LogEreignis), also the record's result code.
inline constexpr int kEventLinkFailure = 32;   // value: link address of the station
inline constexpr int kEventModemLines = 43;    // value: modem status lines and their change bits
inline constexpr int kEventRemoteReset = 44;   // value: link address
inline constexpr int kEventLinkUp = 45;        // value: link address
inline constexpr int kEventRts = 50;           // value: 1 on, 0 off

// A text record: code as its result code, kind 4, the text (UTF-8, stored as Windows-1252, cut to
// 255 characters) as a short string in b, lg = its length + 1.
void LogTextTel(std::string_view text, std::uint8_t code, std::uint8_t channelCode);
// Program text n as a text record with code 52.
void LogMeldung(int n, std::uint8_t channelCode);
// An event record: the value in la, lg 0, everything else zero. Kind 2 for codes 43 and 50, else
// 4; channel code em.enr for 43 and 44, else se.snr.
void LogEreignis(core::T_ComVar& ch, int code, std::uint16_t value);

}  // namespace z102::link

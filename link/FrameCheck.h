#pragma once
// The check of a received unit against FT1.2, the link layer and the ASDU rules of
// IEC 60870-5-102, and the table of result codes (T_Telegramm.stat). The check never fails: every
// fault becomes a result code in the record.

#include <cstdint>

#include "core/Protocol.h"
#include "core/Records.h"

namespace z102::link {

// ---- result codes (program text 432 + code; from 40 up good; below 40 errors, except 19)
using core::kStatGood;
using core::kStatLineError;  // last octet of the record: the port's error value
using core::kStatLinkFailure;
using core::kStatLinkUp;
using core::kStatModemLines;
using core::kStatPortClosed;
using core::kStatPortOpened;
using core::kStatRaw;  // raw frame sent, modem text received, modem command
using core::kStatRemoteReset;
using core::kStatRts;
using core::kStatSignatureWrong;
using core::kStatText;
inline constexpr std::uint8_t kStatBadStart = 5;         // no start character opened the unit
inline constexpr std::uint8_t kStatStartsDiffer = 6;     // first and fourth octet of a variable frame
inline constexpr std::uint8_t kStatLDiffer = 7;          // L and L'
inline constexpr std::uint8_t kStatLength = 8;
inline constexpr std::uint8_t kStatChecksum = 9;
inline constexpr std::uint8_t kStatEndChar = 10;
inline constexpr std::uint8_t kStatE5NotAllowed = 12;
inline constexpr std::uint8_t kStatFcbNotToggled = 14;
inline constexpr std::uint8_t kStatLinkNotEstablished = 15;
inline constexpr std::uint8_t kStatFcvWrong = 16;        // also a broadcast with a function other than 4 and 8
inline constexpr std::uint8_t kStatFcNotAllowed = 17;
using core::kStatDfc;                                    // data flow control: no error
inline constexpr std::uint8_t kStatRequestAtMaster = 20;
inline constexpr std::uint8_t kStatUnexpected = 21;
inline constexpr std::uint8_t kStatKindWrong = 22;       // fixed or variable frame does not fit the function
inline constexpr std::uint8_t kStatBusy = 23;            // sending, or a secondary still owes an answer
inline constexpr std::uint8_t kStatVsq = 25;
inline constexpr std::uint8_t kStatAsduLength = 26;
inline constexpr std::uint8_t kStatCause = 27;
inline constexpr std::uint8_t kStatWrongStation = 29;
inline constexpr std::uint8_t kStatTypeUnsupported = 42;
inline constexpr std::uint8_t kStatCauseOwnColours = 47;

// Checks em.te of a completed unit (its first lg octets, em.syn as the framing left it) and sets
// em.te.stat and the decoded header fields. Only for units without a line error.
void EmTelPruefen(core::T_ComVar& ch);

// Decodes control field, link address, TI, VSQ, COT and CA from the octets of te. Reads only
// inside te.lg: a field the record does not hold stays 0.
void TelKopfLesen(core::T_Telegramm& te);
// Clears the decoded header fields: control field, link address, TI, VSQ, COT and CA.
void TelKopfLoeschen(core::T_Telegramm& te);

// Control-field check of a frame whose format is good: sets code only when it finds a fault, and
// keeps the FCB memories (se.usfcb, em.fcb, em.ela/em.efcb) and the current station.
void SteuerPruefen(core::T_ComVar& ch, std::uint8_t& code);

// se.usin := the position of em.te.la among the channel's link addresses (bp.la.anz when absent);
// 0 without link-address octets or for the broadcast address.
void StationSuchen(core::T_ComVar& ch);
// The received frame carries the broadcast link address.
bool IstGlobLa(const core::T_ComVar& ch);

// ASDU check of a variable frame: sets te.stat to the finding and returns te.stat == 40. A record
// of another kind returns true unchanged.
bool AsduPruefen(core::T_Telegramm& te);

// The digit of function code fc (0..15) in the program text of allowed function codes for PRM
// set or clear: 0 not allowed, else its lowest bit is the FCV the function needs. A text shorter
// than 16 characters, or a character that is no digit, leaves the function not allowed.
int FunctionDigit(const core::T_ComVar& ch, bool prm, int fc);

}  // namespace z102::link

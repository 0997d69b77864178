#pragma once
// The vocabulary of the serial link: the octets of FT1.2 frames, the bits of the control field,
// of the variable structure qualifier and of the cause of transmission, and the result codes a
// telegram record carries in its `stat` (record kinds: Records.h); the raw kinds and triggers of
// send telegrams and the functions of a channel.

#include <cstdint>

namespace z102::core {

// ---------------------------------------------------------------- FT1.2 frame octets
inline constexpr std::uint8_t kStartFixed = 0x10;       // start of a frame of fixed length
inline constexpr std::uint8_t kStartVariable = 0x68;    // start (twice) of a frame of variable length
inline constexpr std::uint8_t kSingleChar = 0xE5;       // the single control character
inline constexpr std::uint8_t kEndChar = 0x16;          // end of every frame

// ---------------------------------------------------------------- control field
inline constexpr std::uint8_t kBitDir = 0x80;           // direction (outside the standard's protocol)
inline constexpr std::uint8_t kBitPrm = 0x40;           // primary message
inline constexpr std::uint8_t kBitFcb = 0x20;           // frame count bit (primary)
inline constexpr std::uint8_t kBitFcv = 0x10;           // frame count bit valid (primary)
inline constexpr std::uint8_t kBitAcd = 0x20;           // access demand (secondary)
inline constexpr std::uint8_t kBitDfc = 0x10;           // data flow control (secondary)
inline constexpr std::uint8_t kFunctionMask = 0x0F;     // function code

// ---------------------------------------------------------------- application header
// Variable structure qualifier.
inline constexpr std::uint8_t kVsqSq = 0x80;            // objects in sequence
inline constexpr std::uint8_t kVsqCount = 0x7F;         // number of objects
// Cause of transmission.
inline constexpr std::uint8_t kCauseT = 0x80;           // test
inline constexpr std::uint8_t kCauseNeg = 0x40;         // negative confirmation (P/N)
inline constexpr std::uint8_t kCauseMask = 0x3F;        // the cause itself
// The cause with its P/N bit, without the T bit.
inline constexpr std::uint8_t kCauseWithoutTest = static_cast<std::uint8_t>(kCauseNeg | kCauseMask);
// Sequence and quality octet of integrated totals.
inline constexpr std::uint8_t kSeqIv = 0x80;            // invalid
inline constexpr std::uint8_t kSeqCa = 0x40;            // counter adjusted
inline constexpr std::uint8_t kSeqCy = 0x20;            // carry
inline constexpr std::uint8_t kSeqFlags = static_cast<std::uint8_t>(kSeqIv | kSeqCa | kSeqCy);
inline constexpr std::uint8_t kSeqNumberMask = 0x1F;    // sequence number
// From this type on the objects carry no object-address octet.
inline constexpr int kFirstTypeWithoutIoa = 71;
// Octets of time tag a (minute to year) and of time tag b (milliseconds, then time tag a).
inline constexpr int kTimeTagALg = 5;
inline constexpr int kTimeTagBLg = 7;

// ---------------------------------------------------------------- result codes (T_Telegramm.stat)
// Below kStatGood a record counts as faulty; up to kStatLastUndecoded it is not decoded at all.
inline constexpr std::uint8_t kStatLineError = 1;        // the last octet holds the line-error code
inline constexpr std::uint8_t kStatLastUndecoded = 12;   // up to here the lines after the header are a dump
inline constexpr std::uint8_t kStatFirstDecoded = 13;
inline constexpr std::uint8_t kStatDfc = 19;             // data flow control: no error
inline constexpr std::uint8_t kStatSignatureWrong = 28;  // a signature of integrated totals does not match
inline constexpr std::uint8_t kStatLinkFailure = 32;
inline constexpr std::uint8_t kStatGood = 40;            // from here on a record is good
inline constexpr std::uint8_t kStatModemLines = 43;      // the modem status lines changed
inline constexpr std::uint8_t kStatRemoteReset = 44;     // reset of the remote link received
inline constexpr std::uint8_t kStatLinkUp = 45;          // link established
inline constexpr std::uint8_t kStatPortOpened = 48;
inline constexpr std::uint8_t kStatPortClosed = 49;
inline constexpr std::uint8_t kStatRts = 50;             // RTS state
inline constexpr std::uint8_t kStatFirstGoodEvent = 50;  // text and event records from here on are good
inline constexpr std::uint8_t kStatRaw = 51;             // raw octets, not checked as a frame: a modem text
                                                         // received, a modem command or a raw frame sent
inline constexpr std::uint8_t kStatText = 52;            // a text record

// ---------------------------------------------------------------- send telegrams (T_SeTeKopf)
// Type identifications of the raw kinds, of the text line and of the frame file.
inline constexpr int kRawKindAsdu = 128;      // the ASDU, from the type identification on
inline constexpr int kRawKindFixed = 129;     // a fixed frame: control field, link address ...
inline constexpr int kRawKindVariable = 130;  // a variable frame from the control field on
inline constexpr int kRawKindFrame = 131;     // the whole frame, start and end characters included
inline constexpr int kRawKindText = 132;      // a text line: the memo's characters as they are
inline constexpr int kTypFrameFile = 133;     // pseudo type: the frames come from a text file
// Triggers (ausl): from kFirstTimedTrigger on a telegram is sent by the clock.
inline constexpr std::int32_t kTrigAtMinute = 11;       // at the minute auslpar
inline constexpr std::int32_t kTrigEveryNMinutes = 12;  // every auslpar minutes
inline constexpr std::int32_t kFirstTimedTrigger = kTrigAtMinute;

// ---------------------------------------------------------------- channel functions (fkt)
inline constexpr std::int32_t kFktNone = 0;
inline constexpr std::int32_t kFktPollingMaster = 1;
inline constexpr std::int32_t kFktSecondary = 2;
inline constexpr std::int32_t kFktMonitor = 3;     // no link procedure, no link or ASDU checks, A2h accepted
inline constexpr std::int32_t kFktTextLines = 4;

}  // namespace z102::core

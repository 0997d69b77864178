#pragma once
// Link-layer vocabulary of the engine: FT1.2 characters (IEC 60870-5-1), the control field and
// function codes of IEC 60870-5-2, the channel functions of the operating parameters and the
// roles they give in the link cycle.

#include <cstdint>

#include "core/Protocol.h"
#include "core/Records.h"

namespace z102::link {

// ---- FT1.2 characters and control field: the program's vocabulary, plus what only the link
// engine uses
using core::kBitAcd;
using core::kBitDfc;
using core::kBitFcb;
using core::kBitFcv;
using core::kBitPrm;
using core::kEndChar;
using core::kFunctionMask;
using core::kSingleChar;
using core::kStartFixed;
using core::kStartVariable;
inline constexpr std::uint8_t kSingleA2 = 0xA2;  // single character of function-3 channels
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kLf = 0x0A;
// Octets of a variable frame around its user data: 68h L L 68h ... CS 16h.
inline constexpr int kVariableHeader = 4;
inline constexpr int kVariableOverhead = 6;
// A variable frame needs L > this, except on a function-3 channel.
inline constexpr int kMinVariableL = 5;

// Function codes of requests (PRM = 1).
inline constexpr int kFcResetRemoteLink = 0;
inline constexpr int kFcUserDataConfirmed = 3;
inline constexpr int kFcUserDataNoReply = 4;
inline constexpr int kFcRequestAccessDemand = 8;
inline constexpr int kFcRequestLinkStatus = 9;
inline constexpr int kFcRequestClass1 = 10;
inline constexpr int kFcRequestClass2 = 11;
// Function code of a response (PRM = 0) carrying user data.
inline constexpr int kFcRespondUserData = 8;

// ---- channel functions (bp.fkt)
inline constexpr std::int32_t kFktNone = 0;
inline constexpr std::int32_t kFktPollingMaster = 1;
inline constexpr std::int32_t kFktSecondary = 2;
inline constexpr std::int32_t kFktMonitor = 3;     // no link procedure, no link or ASDU checks, A2h accepted
inline constexpr std::int32_t kFktTextLines = 4;

// ---- role in the link cycle (se.sim, set by ComInit from bp.fkt)
enum class Role : std::uint8_t { None = 0, PollingMaster = 2, Secondary = 3 };
inline Role RoleOf(const core::T_ComVar& ch) { return static_cast<Role>(ch.se.sim); }

// ---- link states (se.lks): from 6 on the modem states, in which the receiver takes modem text
inline constexpr std::uint8_t kLksFirstModemState = 6;

// ---- transmit states (se.Stat) in which a received frame cannot be evaluated
inline constexpr std::int32_t kSendStatRtsLead = 1;
inline constexpr std::int32_t kSendStatSendDelay = 4;

// ---- link-test flags (se.lt)
inline constexpr int kLtNoUserData = 9;

// The link-address octets of the general parameters (0, 1 or 2; any other stored value counts as 0).
inline int LinkAdrOctets() {
    const std::int32_t n = core::ParAlg.lalg;
    return n >= 0 && n <= 2 ? n : 0;
}
// The common-address octets derived from the general parameters (0..2).
inline int CommonAdrOctets() {
    const std::int32_t n = core::ParAlg.calg;
    return n >= 0 && n <= 2 ? n : 0;
}

}  // namespace z102::link

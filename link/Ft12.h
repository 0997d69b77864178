#pragma once
// Link-layer vocabulary of the engine: FT1.2 characters (IEC 60870-5-1), the control field and
// function codes of IEC 60870-5-2, the channel functions of the operating parameters and the
// roles they give in the link cycle, the stations of a channel, tick deadlines and the unit a
// channel's receiver builds.

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/Protocol.h"
#include "core/Records.h"
#include "core/TimeBase.h"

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

// ---- function codes of the link layer (IEC 60870-5-2), the low four bits of the control field
// Requests: sent by the primary station, PRM = 1.
inline constexpr int kFcResetRemoteLink = 0;
inline constexpr int kFcResetUserProcess = 1;
inline constexpr int kFcTestLink = 2;
inline constexpr int kFcUserDataConfirmed = 3;    // send/confirm
inline constexpr int kFcUserDataNoReply = 4;      // send/no reply
inline constexpr int kFcRequestAccessDemand = 8;
inline constexpr int kFcRequestLinkStatus = 9;
inline constexpr int kFcRequestClass1 = 10;
inline constexpr int kFcRequestClass2 = 11;
// Responses: sent by the secondary station, PRM = 0.
inline constexpr int kFcAck = 0;                  // positive acknowledgement
inline constexpr int kFcNack = 1;                 // message not accepted, link busy
inline constexpr int kFcRespondUserData = 8;
inline constexpr int kFcNoData = 9;               // requested data not available
inline constexpr int kFcLinkStatus = 11;          // status of link or access demand
inline constexpr int kFcLinkNotFunctioning = 14;
inline constexpr int kFcLinkNotImplemented = 15;

// A control field from its bits (kBitPrm, kBitFcb/kBitAcd, kBitFcv/kBitDfc) and function code.
constexpr std::uint8_t ControlField(int bits, int fc) {
    return static_cast<std::uint8_t>((bits & ~kFunctionMask) | (fc & kFunctionMask));
}
// ---- control fields the engine sends, before the frame count bit and the link-test flags
inline constexpr std::uint8_t kCtrlAck = ControlField(0, kFcAck);
inline constexpr std::uint8_t kCtrlNack = ControlField(0, kFcNack);
inline constexpr std::uint8_t kCtrlRespondUserData = ControlField(0, kFcRespondUserData);
inline constexpr std::uint8_t kCtrlNoData = ControlField(0, kFcNoData);
inline constexpr std::uint8_t kCtrlLinkStatus = ControlField(0, kFcLinkStatus);
inline constexpr std::uint8_t kCtrlLinkNotImplemented = ControlField(0, kFcLinkNotImplemented);
inline constexpr std::uint8_t kCtrlResetRemoteLink = ControlField(kBitPrm, kFcResetRemoteLink);
inline constexpr std::uint8_t kCtrlTestLink = ControlField(kBitPrm | kBitFcv, kFcTestLink);
inline constexpr std::uint8_t kCtrlUserDataConfirmed = ControlField(kBitPrm | kBitFcv, kFcUserDataConfirmed);
inline constexpr std::uint8_t kCtrlUserDataNoReply = ControlField(kBitPrm, kFcUserDataNoReply);
inline constexpr std::uint8_t kCtrlRequestLinkStatus = ControlField(kBitPrm, kFcRequestLinkStatus);
inline constexpr std::uint8_t kCtrlRequestClass1 = ControlField(kBitPrm | kBitFcv, kFcRequestClass1);
inline constexpr std::uint8_t kCtrlRequestClass2 = ControlField(kBitPrm | kBitFcv, kFcRequestClass2);
// The bits that tell a send/no-reply request apart: PRM and the function code (not DIR, FCB, FCV).
inline constexpr std::uint8_t kPrmAndFunction = kBitPrm | kFunctionMask;

// ---- channel functions (bp.fkt): core/Protocol.h
using core::kFktMonitor;
using core::kFktNone;
using core::kFktPollingMaster;
using core::kFktSecondary;
using core::kFktTextLines;

// ---- role in the link cycle (se.sim, set by ComInit from bp.fkt)
enum class Role : std::uint8_t { None = 0, PollingMaster = 2, Secondary = 3 };
inline Role RoleOf(const core::T_ComVar& ch) { return static_cast<Role>(ch.se.sim); }

// ---- link state (se.lks), transmit state (se.Stat), owed answer (se.sendq) and link-test flags
// (se.lt): core/LinkStates.h
using core::IsModemState;
using core::kEmpfqNone;
using core::kLksFirstModemState;
using core::Lks;
using core::LinkTestFlag;
using core::SendStat;
using core::Sendq;
using enum core::LinkTestFlag;
// se.ustele while the master's current request is a class poll.
inline constexpr std::uint8_t kUsteleClassPoll = 8;

// ---- stations
// A channel serves at most this many stations (bp.la.a holds one slot more, the broadcast address).
inline constexpr std::int32_t kMaxStations = 15;
// The stations of the channel: bp.la.anz kept within 1..15.
inline int StationCount(const core::T_ComVar& ch) {
    return std::clamp<std::int32_t>(ch.bp.la.anz, 1, kMaxStations);
}
// The bit of station i (0..15) in the per-station words se.uslstat, se.usfcb and em.efcb.
inline constexpr std::array<std::uint16_t, 16> BitMaskTab = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000,
};

// ---- tick deadlines
// A deadline in timer ticks has passed: AllgVar.Tick has reached it (unsigned, as the counter runs).
inline bool DeadlinePassed(std::uint32_t deadline) { return core::AllgVar.Tick >= deadline; }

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

// ---- the unit the receiver builds in em.te (FT1.2 frame, run of bytes, modem or text line)
// Octets a unit may hold: one less than a record can store, so that the line-error octet that
// EmTelFertig appends still fits. Every append is bounded by it.
inline constexpr std::uint16_t kUnitCapacity = 269;
// A text line ends at the latest after this many octets.
inline constexpr std::uint16_t kTextLineMax = 210;
// Limit of the next modem text line (after the first one).
inline constexpr std::uint16_t kModemLineLimit = 32;
// Limit of a unit that no start character opened, and em.tlg between units in frame mode.
inline constexpr std::uint16_t kIdleLimit = 16;
// The channel is in a modem link state: the receiver takes modem text.
inline bool EmModemModus(const core::T_ComVar& ch) { return IsModemState(ch.se.lks); }
// The open unit has outlived the character time-out (64-bit monotonic milliseconds).
inline bool UnitTimedOut(const core::T_ComVar& ch) {
    return ch.em.bnr > 0 && core::MsTick() > ch.em.toc;
}

}  // namespace z102::link

#pragma once
// Modem control: the modem link states above the link procedure (waiting for a connection,
// connected, hanging up, DTR toggled), modem text lines, the two connection timers and modem
// commands.
//
// UI thread only.

#include <cstdint>
#include <string_view>

#include "core/Records.h"

namespace z102::link {

// Program texts of the modem: the incoming call and the command that answers it.
inline constexpr int kTxtModemRing = 2011;
inline constexpr int kTxtModemAnswer = 2012;
inline constexpr int kTxtModemWaiting = 2002;
inline constexpr int kTxtModemReady = 2003;
inline constexpr int kTxtModemDtrBack = 2004;
inline constexpr int kTxtModemMaxTime = 2006;
inline constexpr int kTxtModemLinkTimeOut = 2007;
inline constexpr int kTxtOffline = 870;
// Passes of the hang-up state at which the hang-up command goes out and the wait ends; passes of
// the DTR state after which DTR is set back.
inline constexpr std::uint32_t kHangUpCommandPass = 21;
inline constexpr std::uint32_t kHangUpEndPass = 42;
inline constexpr std::uint32_t kDtrBackPass = 21;
// The collected modem text holds at most this many octets (the last ones are kept).
inline constexpr std::size_t kModemTextMax = 255;

// A received modem text line (the receiver is in a modem link state, se.lks >= 6): the unit in the
// first em.te.lg octets of em.te, the line error in em.fehl. Logs it as a record of kind 1 and code
// 51 (kind 3 and code 1 with a line error), collects it in ch.sModem and searches that for the
// connect string (-> state 7) and the incoming call (answered with program text 2012 only when
// wm.ata is set). An empty search string never matches. Leaves the receiver idle with the modem
// line limit.
void ModemText(core::T_ComVar& ch);
// One step of the modem states (se.lks >= 6); from LinkZyklus.
void ModemAblauf(core::T_ComVar& ch);
// Counts the connection timers se.udauer and se.ulink down by the timer ticks passed since they
// last counted (extra passes of the cycle within one tick count nothing); reaching 0 starts the
// hang-up with log text 2006 or 2007. From LinkZyklus on every pass while wm.vorh.
void ModemZeiten(core::T_ComVar& ch);
// Sends a modem command line: the octets of text (Windows-1252, as the modem record stores them)
// and CR LF, at most 255 octets, at once and outside the transmit sequencer, in a record of its
// own (a frame waiting in se.te for its send delay stays as it is). Logged as kind 1, code 51 only
// when the port took it. Offline: message 870, nothing sent or logged.
void ModemBefehl(core::T_ComVar& ch, std::string_view text);

}  // namespace z102::link

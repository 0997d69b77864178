#pragma once
// The transmit sequencer of a channel: send delay, RTS lead time, the frame on the line, its
// transmission time, the reply deadline started, RTS hold time, RTS back to rest.
//
// UI thread only; no nested event loops, no threads and no blocking: every wait ends on the
// channel's one-shot timer (ch.pTimer), whose expiry posts WM_COMSCHRITT, or at the latest on its
// tick deadline se.u1 (the current tick + 3 for a wait of up to 54 ms). Meanwhile the window goes
// on with ticks, received bytes and the user's actions; a pass of the cycle only finds the
// sequencer busy. The timer is cancelled when its wait ends and when the port closes (StopSending);
// an expiry that does not belong to the current wait changes nothing.

#include <cstdint>
#include <optional>
#include <span>

#include "core/Records.h"

namespace z102::link {

// The transmit step: every place that starts or continues a transmission calls it after it has
// built se.te. Runs SendeAblauf when the sequencer is idle or its deadline se.u1 has passed, and
// does nothing otherwise (so a transmission can never run twice). Nothing when the port is closed.
void SendStep(core::T_ComVar& ch);
// The role steps' fixed frame: kind k (link/Frames.h) built into se.te, then the transmit step.
void KurzTelBilden(core::T_ComVar& ch, int k);
// The transmit sequencer: advances se.Stat (core::SetSendStat) until a wait is not over or the transmission has ended.
void SendeAblauf(core::T_ComVar& ch);
// Starts a wait of ms milliseconds; true when it is over already (none asked for).
bool SeWarten(core::T_ComVar& ch, int ms);
// Starts a wait of ms milliseconds on the channel's timer and its tick deadline se.u1.
void SeWarteStart(core::T_ComVar& ch, int ms);
// Expiry of the one-shot timer started for the wait with id `id` (se.hTime): only when it is still
// the current wait, se.u1 := now and WM_COMSCHRITT is posted; a stale expiry changes nothing.
void MmTimerProc(core::T_ComVar& ch, std::uint32_t id);

// Puts se.te on the line and logs it. A refused write is reported, closes the port and is not
// logged as sent.
void TelSenden(core::T_ComVar& ch);
// After a frame went out: sets up the reply it awaits (se.wquit, se.loadu2, se.empfq, se.tew).
void AntwortErwarten(core::T_ComVar& ch);
// The function code of control field c is a request that expects a reply: 0..3 and 8..11.
bool FktMitAntwort(std::uint8_t c);
// The frame in se.te awaits a reply once sent: not on a secondary station, not a single octet,
// not a raw frame (stat 51), PRM set in se.fktorg and FktMitAntwort(se.fktorg). The polling master
// decides "awaiting reply" by this, never by octets of a raw frame.
bool ReplyExpected(const core::T_ComVar& ch);

// RTS switching by bp.rts (low two bits m: 0 on, 1 off, 2 on while sending, 3 off while sending;
// bit 2 holds DTR off). DTR is set with every RTS change; modes 2 and 3 log event 50.
// Sets RTS on.
void RtsEin(core::T_ComVar& ch);
// Sets RTS off.
void RtsAus(core::T_ComVar& ch);
// RTS as it must be while sending, before the RTS lead time (modes 2 and 3).
void RtsVorher(core::T_ComVar& ch);
// RTS back to rest after the RTS hold time (modes 2 and 3).
void RtsNachher(core::T_ComVar& ch);
// RTS at rest; the main window calls it when it opens the port.
void RtsRuhe(core::T_ComVar& ch);

// Writes octets to the channel's port at once (TelSenden; ModemBefehl for modem commands). False
// when the port refused them: then the failure is reported (EngineHooks::portFailed), the port is
// closed and StopSending has run.
bool PortWrite(core::T_ComVar& ch, std::span<const std::uint8_t> bytes);

// The port closes (by the main window, or after a failed write): cancels the timer wait, clears
// se.open and se.wait, and the sequencer is idle again.
void StopSending(core::T_ComVar& ch);

// Transmission time in ms of n octets of 11 bits plus 6 bit times, rounded half to even, + 2.
int TransmissionTimeMs(int octets, int baud);

// The timer loop runs tick `tick` (the count before it is counted up) at ms (MsTick); PortTick
// notes every tick once. The reply deadline counts from the tick count as it stands when a frame
// has left the line.
void NoteTimerTick(std::uint32_t tick, std::uint64_t ms);
// The tick in which moment ms fell: the count of the last tick noted before it. A moment before
// the oldest tick noted is counted back from it by the tick length (msjetick). None without
// current notes (the timer loop has not run, or its count was set anew since).
std::optional<std::uint32_t> TickOfMoment(std::uint64_t ms);
// PortTick runs the tick's work of a channel between SetTickWork(true) and SetTickWork(false): a
// transmission started there, with only short waits up to its line end, left the line within
// that tick's work.
void SetTickWork(bool running);

}  // namespace z102::link

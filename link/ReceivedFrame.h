#pragma once
// Received-frame handling: what happens to a unit the framing completed. EmTelFertig attaches the
// line error or runs the check, fires the answer and frame triggers of the send items, evaluates
// the frame for the link procedure of the channel's role, keeps received commands as the replies
// a secondary station will send, logs the record (unless it is a tolerated line spike), reports a
// received link reset and asks the UI thread to run the link cycle at once. PortTick is the
// per-tick entry of a channel.
//
// UI thread only.

#include <cstdint>

#include "core/Records.h"

namespace z102::link {

// A stored reply of a secondary station, one per station in se.c (36 bytes each).
#pragma pack(push, 1)
struct T_Antwort {
    std::uint16_t lg;       // octets stored, 0 = none
    std::uint8_t stat;      // result code of the request
    std::uint8_t b[32];     // the first octets of the request, kept as a whole frame
    std::uint8_t pad;
};
#pragma pack(pop)
static_assert(sizeof(T_Antwort) == 36);
inline constexpr int kStoredReplyMax = 32;

// Stored reply i (0..14) of the channel; out-of-range i gives an empty reply.
T_Antwort GetStoredReply(const core::T_ComVar& ch, int i);
// Stores reply i (0..14) of the channel; out-of-range i stores nothing.
void SetStoredReply(core::T_ComVar& ch, int i, const T_Antwort& a);

// Finishes the unit in the first em.bnr octets of em.te (see the header comment). Called by the
// framing, by PortTick's character time-out and by the early closes before something newer is
// sent or logged; a timed-out unit of the other channel whose last octet came earlier is finished
// first. Leaves the receiver idle.
void EmTelFertig(core::T_ComVar& ch);

// Evaluation of a checked frame for the link procedure of the channel's role: the reply the
// polling master awaits (se.wquit, se.empfq) or the answer a secondary station owes (se.sendq).
// May change em.te.stat to 12, 21 or 23.
void AntwortAuswerten(core::T_ComVar& ch);

// True: leave this record out of the log (at most 10 short bad units in a row, bp.spik = 1).
bool SpikeFilter(core::T_ComVar& ch);

// Answer triggers: idle items whose trigger 1..8 fits the received request become due (class 1).
void AntwortZuordnen(core::T_ComVar& ch);
// The answer trigger of one item: due (class 1) when its trigger fits the received request.
void AuslPruefen(core::T_ComVar& ch, core::T_SeTeKopf& k);
// Trigger 8 with parameter 256 (any variable frame) or 257 + function code, for every unit.
void AuslJedesTel(core::T_ComVar& ch);
// Trigger 8 of one item for the unit just received.
void AuslTelPruefen(core::T_ComVar& ch, core::T_SeTeKopf& k);
// Event triggers: 9 link established (from the polling master, with em.te.la the station's
// address), 10 remote link reset received.
inline constexpr int kTrigLinkUp = 9;
inline constexpr int kTrigRemoteReset = 10;
// Makes the items of the channel whose trigger is the event code due.
void AuslEreignis(core::T_ComVar& ch, int code);
// The event trigger of one item.
void AuslEreignisTel(core::T_ComVar& ch, core::T_SeTeKopf& k, int code);

// A received command (user data with a request TI, cause 6 or 8, bp.bcon = 1) is kept as the
// reply of the station it addressed, or of every station for the broadcast address.
void BefehlAuswerten(core::T_ComVar& ch);
// The received frame is a command to keep: bp.bcon = 1, a TI with a parameter block, cause 6 or 8.
bool IstBefehl(const core::T_ComVar& ch);
// Keeps the received frame (at most 32 octets) as the stored reply of the station.
void AntwortSpeichern(core::T_ComVar& ch, int station);

// Before anything newer is sent or logged: finishes the open unit of each channel whose character
// time-out has passed and whose last octet came at or before upToMs (a MsTick reading). Such a
// unit can take no more octets, so it is logged before the newer record, as its time says, and is
// not taken as the reply to a frame sent after it. A unit being finished already is left alone.
void CloseTimedOutUnits(std::uint64_t upToMs);

// Before anything newer is sent, decided or logged: the bytes that the port of each open channel
// has already read at or before upToMs (a MsTick reading) and not yet handed on are taken in now
// (SerialPort::DeliverRead), so that what arrived earlier is framed, evaluated and logged first and
// is not taken as the reply to a frame written after it. A channel whose unit is being finished
// takes in nothing meanwhile.
void TakeInReadBytes(std::uint64_t upToMs);

// Both, for a record made at upToMs: the bytes read by then are taken in, then the units timed
// out by then are finished, so that the record follows everything that came in before it.
void TakeInUpTo(std::uint64_t upToMs);

}  // namespace z102::link

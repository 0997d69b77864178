#pragma once
// The polling master of an unbalanced link: serves the stations of bp.la in turn, brings each
// station's link up (request status of link, reset of remote link), sends the due items addressed
// to it, polls it for class 2 data (class 1 after ACD), repeats unanswered requests, pauses after
// NACK or DFC and reports link failure and link establishment.
//
// UI thread only. Runs from LinkZyklus while the transmit sequencer is idle and se.lks < 6.

#include <cstdint>

#include "core/Records.h"

namespace z102::link {

// Link states (se.lks): 0 the secondary station or a channel without link role, 1..5 the polling
// master, 6..9 the modem states above the link procedure.
enum class Lks : std::uint8_t {
    None = 0,
    Idle = 1,             // master at the current station
    AwaitReply = 2,       // a request (user data, class poll, status after a pause) awaits its reply
    StatusRequested = 3,  // request status of link to a station whose link is not established
    ResetSent = 4,        // reset of remote link sent
    Pause = 5,            // pause after NACK or DFC
    ModemWaiting = 6,     // waiting for a connection
    ModemConnected = 7,   // connect string received; the link procedure starts 1 s later
    ModemHangUp = 8,      // hanging up
    ModemDtrToggled = 9,  // DTR toggled by the dial window
};
// se.lks as a state; a value above 9 reads as ModemWaiting (a modem state: the receiver takes text).
Lks LksOf(const core::T_ComVar& ch);
// The one place the link engine changes se.lks; a change is shown in the status grid.
void SetLks(core::T_ComVar& ch, Lks s);

// One step of the master; from LinkZyklus.
void MehrpunktAblauf(core::T_ComVar& ch);
// State 1 at the current station se.usi: status request, due item, or class poll.
void StationRuhe(core::T_ComVar& ch);
// State 1, no repetitions done, the next station (after the last the first).
void NaechsteStation(core::T_ComVar& ch);
// The kept frame se.tew again, marked 14, with its FCB, through the transmit step. Also the
// secondary station's repeat of its last answer.
void TelWiederholen(core::T_ComVar& ch);
// Reports a link failure (32) or a link established (45) of station se.usi with address la, once
// per change: the event record, ShowLinkState and, for 45, the items with trigger 9.
void LinkStatusMeld(core::T_ComVar& ch, int code, std::uint16_t la);

}  // namespace z102::link

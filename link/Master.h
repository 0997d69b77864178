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

// The link engine's way to change se.lks: through core::SetLks, and a change is shown in the
// status grid.
void SetLinkState(core::T_ComVar& ch, core::Lks s);

// One step of the polling master; from LinkZyklus.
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

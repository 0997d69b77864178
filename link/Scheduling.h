#pragma once
// Send scheduling: which due send item a channel sends next, building it, counting its sends or
// list cycles, its repeat interval; the operator's request and the minute triggers that make items
// due. Items are numbered 1..12 (send telegrams) and 13..24 (send lists).
//
// UI thread only.

#include <cstdint>

#include "core/Records.h"

namespace z102::link {

// Finds due items: se.nrcl1 (and for a secondary station se.nrcl2 and se.class1); -1 none.
void NaechstesTel(core::T_ComVar& ch);
// Secondary station: se.class1 := class 1 data pending for station se.usi, that is a stored reply
// of the station; then NaechstesTel, which also sets it when a class 1 item is due. Before an
// answer is chosen, and before a variable frame with ACD goes out (TelSenden).
void Klasse1Pruefen(core::T_ComVar& ch);
// NaechstesTel, then item se.nrcl1 built into se.te; true when one was found and built.
bool NaechstesBilden(core::T_ComVar& ch);
// Builds item n (1..24) into se.te and counts the send; false when n is out of range or the frame
// could not be built.
bool SeBilden(core::T_ComVar& ch, int n);
// Examines one item for the search (advances its interval states as a side effect).
bool SeFaellig(core::T_ComVar& ch, core::T_SeTeKopf& k, bool rawKind131);
// An item with link address la may go to the current station (always without link role).
bool SeLaPasst(const core::T_ComVar& ch, std::int32_t la);
// Notes a due item; true: stop the search.
bool SeMerken(core::T_ComVar& ch, int n, std::uint8_t antyp);
// Builds telegram t into se.te and counts the send; false when its frame does not fit.
bool SeTeSenden(core::T_ComVar& ch, core::T_SeTe& t);
// Builds the next frame of list t into se.te and counts rows and cycles; false without active rows.
bool SeLiSenden(core::T_ComVar& ch, core::T_SeLi& l);
// se.sofse may be honoured now: it is set, no reply is awaited and no answer is owed.
bool CanSendAtOnce(const core::T_ComVar& ch);
// WM_SELISCHRITT to the list's editor after a whole cycle; a failed post forgets the editor.
void SeLiSchrittMeld(core::T_SeLi& l);

// Results of SeRequest: 0 the item became due; else the program text of the refusal (871 asks
// the operator first: the item became due only when confirmed).
inline constexpr int kSeReqOk = 0;
inline constexpr int kSeReqLinkDown = 871;
inline constexpr int kSeReqLinkTest = 873;
inline constexpr int kSeReqNoPort = 1137;
inline constexpr int kSeReqOffline = 870;
// The operator asks to send item header k (telegram or list): the result code, last applicable
// test wins. Shows no message and changes nothing.
int SeRequestCheck(const core::T_SeTeKopf& k);
// Makes the item due as the operator's request (after SeRequestCheck gave 0, or 871 confirmed).
void SeRequestApply(core::T_SeTeKopf& k, int result);
// Both of the above with the messages of the main window (MeldungTxt / MeldungPos).
void SeRequest(core::T_SeTeKopf& k);
// Telegram n (1..12): error 1691 naming the telegram (number, name) and its type when no frame can
// be built of that type (core::SeTypSendbar); else SeRequest. The Send menu, its function keys and
// the telegram editor's Send button ask through here.
void SeTeRequest(int n);
// Program texts of the refusal of a telegram: the hint of its type in the editor; the message of
// Send (number, name, type).
inline constexpr int kTxtSeTeTypUnsendbar = 1690;
inline constexpr int kTxtSeTeSendUnsendbar = 1691;
// List n (1..12): error 874 without active rows; error 1601 naming the first active row whose type
// cannot be sent (core::SeLiErsteUnsendbare); else SeRequest.
void SeLiRequest(int n);

// Minute triggers (11 at minute N, 12 every N minutes) of all 24 items; from the tick when the
// minute changed (AllgVar.min holds the new minute).
void CheckZyklAll();
// The minute trigger of one item.
void CheckZyklTel(core::T_SeTeKopf& k);

}  // namespace z102::link

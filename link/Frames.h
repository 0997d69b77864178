#pragma once
// Frames the link engine sends: the control field (SteuerBilden, SteuerLt), fixed frames and the
// single character (KurzTelBilden), and the variable frames of send telegrams and send lists
// (TelBilden, LiTelBilden and their parts).
//
// Every builder keeps the frame within the record's 272 octets: a variable frame whose L would
// pass 255 is refused (TelBilden returns false, the record gets lg 0) or, for a list, cut to the
// objects that fit; raw kinds 131/132 go out as given, at most the record's capacity.

#include <cstdint>

#include "core/Records.h"

namespace z102::link {

// The longest variable frame: L = 255 plus 68 L L 68 and CS 16.
inline constexpr int kMaxVariableFrame = 255 + 6;

// Kinds of fixed frame (SetFixedFrame, KurzTelBilden): the fixed frames (and E5h) of the link
// procedures.
enum : int {
    kFixedAck = 0,                 // ACK; also any kind not listed here
    kFixedConfirm = 1,             // acknowledgement: ACK, NACK with kLtNack, or E5h by bp.vwe5
    kFixedNack = 2,                // NACK
    kFixedLinkStatus = 3,          // status of link
    kFixedNotImplemented = 4,      // link service not implemented
    kFixedResetRemoteLink = 5,     // reset of remote link
    kFixedTestLink = 6,            // test function for link
    kFixedRequestLinkStatus = 7,   // request status of link
    kFixedRequestClassData = 8,    // request class 2 data (class 1 after ACD of the station)
    kFixedNoData = 10,             // no data (09h, or E5h by bp.vwe5)
};

// Control field of a frame: chooses the function by role, keeps the FCB per link or per station
// (toggled on every call with PRM and FCV set, unless kLtKeepFcb), then SteuerLt. Changes the channel
// record it is given; to show a frame, call it on a copy (TelegramPreview).
std::uint8_t SteuerBilden(core::T_ComVar& ch, std::uint8_t c, bool variableFrame);
// Applies the link-test flags; stores se.fktorg := c (E5h is returned unchanged).
std::uint8_t SteuerLt(core::T_ComVar& ch, std::uint8_t c);
// Builds the fixed frame or E5h of kind k into se.te (stat 40); KurzTelBilden (link/Transmit.h)
// sends it.
void SetFixedFrame(core::T_ComVar& ch, int k);
// bp.la.a[se.usi] for a master or secondary station, else bp.la.a[0].
std::uint16_t LinkAdrAkt(const core::T_ComVar& ch);

// ---- variable frames
// Starts a variable frame from an item header into te (zeroed first).
void TelKopf(const core::T_SeTeKopf& k, core::T_Telegramm& te);
// Appends the object of the data row k.el and, when asked and the type has them, its time tags.
// False (nothing appended) when the octets would not fit into a frame of L <= 255.
bool TelObjekt(core::T_SeTeKopf& k, core::T_Telegramm& te, bool withTime);
// Encodes a time tag (a zero date is today, a zero time now); 7 octets for TI 1 and 72, else 5.
// Returns the number of octets written.
int ZeitKod(const core::T_SeZeit& z, std::uint8_t* dest, int typ);
// Checksum from octet 4 and 16h appended; L and L' set.
void TelAbschluss(core::T_Telegramm& te);
// Final control field by SteuerBilden (variable-frame flag), then TelAbschluss.
void TelSchluss(core::T_ComVar& ch, const core::T_SeTeKopf& k, core::T_Telegramm& te);
// A whole variable frame (at least 68h L L 68h C CS) whose control field has ACD set.
bool HasAcd(const core::T_Telegramm& te);
// Finishes variable frame te again without ACD: the control field loses the bit and the checksum
// octet its weight, so that a checksum made wrong on purpose stays as wrong as it was.
void ClearAcd(core::T_Telegramm& te);
// The next line of a frame-list telegram (pseudo type 133) at TypI; advances k.zeilen.
void DateiZeile(core::T_SeTe& t, core::T_Telegramm& te);

// The frame of send telegram t into dest. False when its type cannot be sent
// (core::SeTypSendbar) or the frame would not fit (dest.lg = 0).
bool TelBilden(core::T_ComVar& ch, core::T_SeTe& t, core::T_Telegramm& dest);
// TelBilden into se.te.
bool TelBildenSe(core::T_ComVar& ch, core::T_SeTe& t);
// A frame of send telegram t for display: built on a copy of the channel record and of the
// telegram, so the live FCB, se.fktorg and the item's counters stay as they are.
core::T_Telegramm TelegramPreview(const core::T_ComVar& ch, const core::T_SeTe& t);

// ---- send lists (rows 1-based; sendidx is the row to send next)
// The row walk takes only active rows of a type a frame can be built of (core::SeTypSendbar);
// an active row of any other type is passed over as if it were not active, so it is never sent.
// sendidx + 1, past letzte back to 1.
void ZeileWeiter(core::T_SeLi& l);
// The next active row from sendidx on (at most letzte rows looked at) into k.el; false when the
// list has no active row up to letzte.
bool ZeileHolen(core::T_SeLi& l);
// Rows the next frame of the list carries (1 when the type allows one object only).
int ObjAnzahl(const core::T_ComVar& ch, const core::T_SeLi& l);
// The next frame of list l into se.te (the caller put the current row into l.k.el by ZeileHolen).
void LiTelBilden(core::T_ComVar& ch, core::T_SeLi& l);

// Corrects letzte, aktanz and sendidx of a list loaded from a file (letzte within 0..3000 and at
// least the last active row, aktanz the number of active rows, sendidx within 1..letzte); only
// rows that can be sent count.
void CorrectListIndexes(core::T_SeLi& l);

}  // namespace z102::link

#pragma once
// Telegram records to text: the line dispatcher, header and status, dumps, frame fields,
// information objects, and the export format. The signatures of integrated totals are the core's
// (core/IntegratedTotals.h).
// Every builder reads the frame at the cursor ta.pb and never past the record's length.

#include <cstdint>
#include <string>
#include <string_view>

#include "interpret/TelegramOutputTypes.h"

namespace z102::interpret {

// ---- preparing a record for output (what every view and output does per record)
// Copies the record, chooses the channel record, sets the colour pair (channel pair or error
// pair), makes the running number relative to firstNr and resets the counters; keeps obja and
// counts tjs up. The drawing surface is left alone: the caller applies ta.tcl.
void TeleAusgabeStart(T_TeleAusgabe& ta, const T_Telegramm& te, std::int32_t firstNr);

// ---- dispatch, header, status, dumps
// The next line of the record into s (emptied first; an empty s: the record has no further line).
// A caller that reuses s for every line builds its lines without allocating.
void TeleAusgabeZeile(T_TeleAusgabe& ta, std::string& s);
std::string TeleAusgabeZeile(T_TeleAusgabe& ta);
// A good frame or an information record: result code 40 or above.
bool StatAb40(std::uint8_t stat);
// A link event (result code 32, 44 or 45) whose header shows the link address (when there is one).
bool StatMitLa(std::uint8_t stat);
// The record's information objects are done: the cursor reached the checksum, or (types 1..13) the
// object lines produced and the objects skipped before the first one shown (obja) reach what the
// variable structure qualifier counts.
bool TeleObjEnd(const T_TeleAusgabe& ta);
// Octets from the cursor up to the checksum; negative when the cursor stands past it.
int TeleRestLg(const T_TeleAusgabe& ta);
// The octet at the cursor, which moves on by one (0, and no move, at or past the record's end).
std::uint8_t TeleNaechstesByte(T_TeleAusgabe& ta);
// The header line: number, direction, time of day, time difference, link address of a link event,
// status text.
std::string TeleKopfZeile(T_TeleAusgabe& ta);
// The text of the record's result code; port, modem-line and RTS records add their details.
std::string TeleStatText(T_TeleAusgabe& ta);
// Seconds since the record that any stream output last (10 blanks for the first record, or for an
// equal time on the same channel); this record then counts as the one output last.
std::string ZeitDiffText(T_TeleAusgabe& ta);
// Program text n followed by v in decimal.
std::string TxtZahl(int n, std::int64_t v);
// Program text a followed by program text b (0 stands for an absent part: its text is empty).
std::string TxtPaar(int a, int b);
// The direction text of the record's channel code (receive or send, channel 1 or 2).
std::string RichtungText(const T_TeleAusgabe& ta);
// The direction text as the header line shows it, followed by the header's separator.
std::string RichtungKopf(const T_TeleAusgabe& ta);
// t padded to 9 columns, then a colon and two blanks.
std::string LabelText(std::string_view t);
// The label of program text n; the object label carries the object number when the telegram has
// several objects.
std::string FeldLabel(const T_TeleAusgabe& ta, int n);
// Hex dump line k (16 octets from octet 16k) behind its octet range; empty past the record's end.
std::string TeleHexZeile(T_TeleAusgabe& ta, int k);
// Plain-octet line k of a monitor or text-line channel (decimal in the long format, else bits);
// empty past the record's end.
std::string TeleDezZeile(T_TeleAusgabe& ta, int k);
// Up to 16 octets from the cursor in hex and as characters, each at its fixed column; the cursor
// moves past them.
std::string HexAsciiText(T_TeleAusgabe& ta, int n);
// n octets from the cursor in decimal (long format) or as bits (other formats); the cursor moves on.
std::string DezBitText(T_TeleAusgabe& ta, int n);
// The octet range first + 1 .. last + 1 as the label of a dump line, 12 columns wide ("Byte" in
// front of the first line's range).
std::string ByteBereichText(int first, int last);
// The one line of the compact format on a monitor or text-line channel: direction, number and
// time, the frame's octets in hex, status text.
std::string TeleKompaktHex(T_TeleAusgabe& ta);

// ---- information objects
// The information element at the cursor as text, by type identification; the cursor ends behind it.
std::string InfoObjText(T_TeleAusgabe& ta);
// Time tag a (5 octets) at the cursor: day of week, date, hours and minutes, tariff marks.
std::string ZeitAText(T_TeleAusgabe& ta);
// Time tag b (7 octets) at the cursor: as time tag a, with seconds and milliseconds.
std::string ZeitBText(T_TeleAusgabe& ta);
// A sequence and quality octet: the sequence number and the IV, CA and CY flags that are set.
std::string QualText(std::uint8_t q);
// A cause-of-initialisation octet: the cause and the mark for a changed parameter (bit 7).
std::string CoiText(std::uint8_t q);
// The address range of a request: its first and last object address octets.
std::string ObjBereichText(T_TeleAusgabe& ta);
// One time tag a of a request with its label.
std::string ZeitPunktText(T_TeleAusgabe& ta);
// The time range of a request: two time tags a ("from ... to").
std::string ZeitBereichText(T_TeleAusgabe& ta);
// An integrated total: value, sequence and quality flags, signature, and the notes for a value out
// of range or a wrong signature.
std::string ZaehlwertText(T_TeleAusgabe& ta);
// n octets at the cursor as a little-endian number; the cursor moves past them.
std::int64_t TeleWertLesen(T_TeleAusgabe& ta, int n);
// Octets of the information element of a type: what InfoObjText reads behind the object address
// (the signature included when the type carries one); 0 for a type without element.
int TeleElementLg(int typ);
// Index one past the record's data: the octets before checksum and end octet, never beyond the
// record's octet array (an element fits when cursor + its length <= this).
int TeleDataEnd(const T_Telegramm& te);

// ---- frame fields
// The control-field line: function, link address, the control field in hex and its bits.
std::string TeleSteuerZeile(T_TeleAusgabe& ta);
// The type line (in the short format with cause and common address); empty for a frame shorter
// than 9 octets, which ends the record.
std::string TeleTypZeile(T_TeleAusgabe& ta);
// The cause-of-transmission line.
std::string TeleUrsZeile(T_TeleAusgabe& ta);
// The common-address line: the address with its name, then the record address.
std::string TeleCaZeile(T_TeleAusgabe& ta);
// The line of the next information object to show; empty when none is left (the record ends).
std::string TeleObjZeile(T_TeleAusgabe& ta);
// The next hex line of a frame part that cannot be decoded (up to 16 octets before the checksum).
std::string TeleRestHexZeile(T_TeleAusgabe& ta);
// The compact format: the whole telegram with its first object on line 1, each further object on
// a line indented under the first one's address.
std::string TeleKompaktZeile(T_TeleAusgabe& ta);
// The bits of control field c: FCB and FCV of a primary frame, ACD and DFC of a secondary one.
std::string SteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c);
// The short name of the type identification from the type-name table, else its number.
std::string TypNameKurz(const T_TeleAusgabe& ta);
// The cause of transmission with its T and P/N marks, its number and its name.
std::string UrsLangText(const T_TeleAusgabe& ta);
// The cause of transmission as the compact line shows it, 5 columns wide.
std::string UrsKurzText(const T_TeleAusgabe& ta);
// The record address (the cursor moves past it); for integrated totals followed by the common
// time tag a at the frame's end.
std::string RadrText(T_TeleAusgabe& ta);
// Moves to the next object to show, passing over those that the display filter's object rows
// reject; false when none is left.
bool ObjWeiter(T_TeleAusgabe& ta);
// Takes the current object's address octet, counts its line, puts the cursor on its information
// and gives the address with its name.
std::string ObjAdrText(T_TeleAusgabe& ta);

// ---- export format
// The next line of the record in the export format (separator-terminated fields).
std::string TeleExpZeile(T_TeleAusgabe& ta);

}  // namespace z102::interpret

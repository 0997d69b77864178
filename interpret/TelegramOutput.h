#pragma once
// Telegram records to text: the line dispatcher, header and status, dumps, frame fields,
// information objects with the signatures of integrated totals, and the export format.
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
bool StatAb40(std::uint8_t stat);
bool StatMitLa(std::uint8_t stat);
bool TeleObjEnd(const T_TeleAusgabe& ta);
int TeleRestLg(const T_TeleAusgabe& ta);
std::uint8_t TeleNaechstesByte(T_TeleAusgabe& ta);
std::string TeleKopfZeile(T_TeleAusgabe& ta);
std::string TeleStatText(T_TeleAusgabe& ta);
std::string ZeitDiffText(T_TeleAusgabe& ta);
std::string TxtZahl(int n, std::int64_t v);
std::string TxtPaar(int a, int b);
std::string RichtungText(const T_TeleAusgabe& ta);
std::string RichtungKopf(const T_TeleAusgabe& ta);
std::string LabelText(std::string_view t);
std::string FeldLabel(const T_TeleAusgabe& ta, int n);
std::string TeleHexZeile(T_TeleAusgabe& ta, int k);
std::string TeleDezZeile(T_TeleAusgabe& ta, int k);
std::string HexAsciiText(T_TeleAusgabe& ta, int n);
std::string DezBitText(T_TeleAusgabe& ta, int n);
std::string ByteBereichText(int first, int last);
std::string TeleKompaktHex(T_TeleAusgabe& ta);

// ---- information objects and signatures
std::string InfoObjText(T_TeleAusgabe& ta);
bool TeleMitSig(int typ);
int TeleTypWertLg(int typ);
std::uint8_t TeleSigCalc(const T_Telegramm& te, int n);
bool TeleSigCheck(const T_Telegramm& te);
void TeleSigSet(T_Telegramm& te);
std::string ZeitAText(T_TeleAusgabe& ta);
std::string ZeitBText(T_TeleAusgabe& ta);
std::string QualText(std::uint8_t q);
std::string CoiText(std::uint8_t q);
std::string ObjBereichText(T_TeleAusgabe& ta);
std::string ZeitPunktText(T_TeleAusgabe& ta);
std::string ZeitBereichText(T_TeleAusgabe& ta);
std::string ZaehlwertText(T_TeleAusgabe& ta);
std::int64_t TeleWertLesen(T_TeleAusgabe& ta, int n);
// Octets of the information element of a type: what InfoObjText reads behind the object address
// (the signature included when the type carries one); 0 for a type without element.
int TeleElementLg(int typ);
// Index one past the record's data: the octets before checksum and end octet, never beyond the
// record's octet array (an element fits when cursor + its length <= this).
int TeleDatenEnde(const T_Telegramm& te);

// ---- frame fields
std::string TeleSteuerZeile(T_TeleAusgabe& ta);
std::string TeleTypZeile(T_TeleAusgabe& ta);
std::string TeleUrsZeile(T_TeleAusgabe& ta);
std::string TeleCaZeile(T_TeleAusgabe& ta);
std::string TeleObjZeile(T_TeleAusgabe& ta);
std::string TeleRestHexZeile(T_TeleAusgabe& ta);
std::string TeleKompaktZeile(T_TeleAusgabe& ta);
std::string SteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c);
std::string TypNameKurz(const T_TeleAusgabe& ta);
std::string UrsLangText(const T_TeleAusgabe& ta);
std::string UrsKurzText(const T_TeleAusgabe& ta);
std::string RadrText(T_TeleAusgabe& ta);
bool ObjWeiter(T_TeleAusgabe& ta);
std::string ObjAdrText(T_TeleAusgabe& ta);

// ---- export format
std::string TeleExpZeile(T_TeleAusgabe& ta);

}  // namespace z102::interpret

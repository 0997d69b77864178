#pragma once
// What the builders of telegram text (lines, fields, objects, export), the filters and the name
// tables share. Internal to this folder: no other folder includes it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/IntegratedTotals.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"

namespace z102::interpret {

// Display formats (core::SetupDisplayFormat).
inline constexpr int kFmtLong = 3;
inline constexpr int kFmtShort = 4;
inline constexpr int kFmtCompact = 5;
inline constexpr int kFmtHex = 6;
inline constexpr int kFmtExport = 7;

// Name modes of core::TypText and core::UrsText.
inline constexpr int kNameLong = 3;
inline constexpr int kNameShort = 0;

// Program texts shown by more than one builder.
inline constexpr int kTxtLa = 65;
inline constexpr int kTxtObjLabel = 405;

// Octets in one line of a dump (HexAsciiText shows at most this many).
inline constexpr int kDumpPerLine = 16;

using core::Lg;

// The time-column option (headers, numbers and times of good records are shown) and the
// link-layer option (good fixed frames and the control-field line are shown).
inline bool OptTime() { return core::Setup.showTime != 0; }
inline bool OptLink() { return core::Setup.showLinkLayer != 0; }

// A good fixed frame (or single character).
inline bool GoodFixedFrame(const T_Telegramm& te) { return te.ta == core::kTaFixed && te.stat >= core::kStatGood; }

using core::TypLow;

// Length of one object of the type in a frame: TypLow and the signature octet while signatures are on.
inline int ObjectSize(int typ) { return TypLow(typ) + (core::TeleMitSig(typ) ? 1 : 0); }

// The element of `n` octets at the cursor lies wholly inside the record's data.
inline bool Fits(const T_TeleAusgabe& ta, int n) { return ta.pb >= 0 && n >= 0 && ta.pb + n <= TeleDataEnd(ta.te); }

// v as a two's-complement number of `octets` octets (1..7; other widths leave v as it is).
inline std::int64_t SignExtend(std::int64_t v, int octets) {
    if (octets < 1 || octets >= 8) return v;
    const std::int64_t sign = std::int64_t{1} << (8 * octets - 1);
    const std::int64_t mask = (std::int64_t{1} << (8 * octets)) - 1;
    v &= mask;
    return (v ^ sign) - sign;
}

// The fields of time tag a (minute, hour, day, month and year octets) as they stand.
struct TimeTagAFields {
    int minute = 0;   // 0..63 as the minute octet's 6 bits give it
    int hour = 0;     // 0..31 as the hour octet's 5 bits give it
    int day = 0;      // day of month, 0..31 (0 and days beyond the month stand as they are)
    int dow = 0;      // day of week, 0 none
    int month = 0;    // 0..15 as the month octet's 4 bits give it
    int year = 0;     // 2000 + the year octet's 7 bits
    int res1 = 0;     // the two reserved bits of the hour octet
    int eti = 0;      // energy tariff information, 0..3
    int pti = 0;      // power tariff information, 0..3
    bool iv = false;  // the time is invalid
    bool su = false;  // summer time
    bool tis = false; // tariff information switch: eti and pti are shown
};

// Time tag a at the cursor, which moves past it; only called once Fits has vouched for it.
inline TimeTagAFields ReadTimeTagA(T_TeleAusgabe& ta) {
    const std::uint8_t* o = ta.te.b + ta.pb;
    TimeTagAFields z;
    z.minute = o[0] & 0x3F;
    z.tis = (o[0] & 0x40) != 0;
    z.iv = (o[0] & 0x80) != 0;
    z.hour = o[1] & 0x1F;
    z.res1 = (o[1] >> 5) & 3;
    z.su = (o[1] & 0x80) != 0;
    z.day = o[2] & 0x1F;
    z.dow = o[2] >> 5;
    z.month = o[3] & 0x0F;
    z.eti = (o[3] >> 4) & 3;
    z.pti = o[3] >> 6;
    z.year = 2000 + (o[4] & 0x7F);
    ta.pb += core::kTimeTagALg;
    return z;
}

// The milliseconds field in front of time tag a in time tag b: seconds x 1024 + milliseconds.
struct TimeTagBMs {
    int seconds = 0;  // 0..63 (field shr 10)
    int ms = 0;       // 0..1023 (field and $3FF)
};

// The milliseconds field at the cursor, which moves past it; only called once Fits has vouched for it.
inline TimeTagBMs ReadTimeTagBMs(T_TeleAusgabe& ta) {
    const unsigned f = ta.te.b[ta.pb] | (ta.te.b[ta.pb + 1] << 8);
    ta.pb += core::kTimeTagBLg - core::kTimeTagALg;
    return TimeTagBMs{static_cast<int>(f >> 10), static_cast<int>(f & 0x3FF)};
}

// s without the control characters and blanks at either end.
inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------- building lines in place
// Every builder appends its text to the line being built (one buffer that the caller reuses from
// line to line), so a line costs no temporary strings. The builders of the public header return
// the same text as a string of its own.

// Program text n appended (nothing for a number without text).
inline void AppendTxt(std::string& s, int n) { s += core::TxtView(n); }
// TxtZahl and TxtPaar appended.
inline void AppendTxtZahl(std::string& s, int n, std::int64_t v) {
    AppendTxt(s, n);
    core::AppendInt(s, v);
}
inline void AppendTxtPaar(std::string& s, int a, int b) {
    AppendTxt(s, a);
    AppendTxt(s, b);
}
// LinksBuendig of what was appended from `from` on: padded to width characters, at least one blank after it.
inline void LinksBuendigTail(std::string& s, std::size_t from, int width) {
    const std::string_view tail = std::string_view(s).substr(from);
    const auto len = static_cast<int>(std::min<std::size_t>(core::IsAscii(tail) ? tail.size() : core::Utf8Length(tail), INT32_MAX - 1));
    core::PadTail(s, from, std::max(width, len + 1), true);
}
// Removes the control characters and blanks at either end of what was appended from `from` on.
inline void TrimTail(std::string& s, std::size_t from) {
    std::size_t e = s.size();
    while (e > from && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    s.resize(e);
    std::size_t b = from;
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    s.erase(from, b - from);
}
// A name text's short part (before the first two blanks) or long part (after them, at most 255
// characters), as core::TxtTeil gives it, without a copy where the text allows; scratch holds the
// text otherwise.
std::string_view TxtTeilView(int n, int mode, std::string& scratch);
// core::TypText and core::UrsText appended.
void AppendTypText(std::string& s, int typ, int mode);
void AppendUrsText(std::string& s, int cause, int mode);

// Header, status and dumps.
// The header line: record number, direction, time, time difference and status.
void AppendTeleKopfZeile(T_TeleAusgabe& ta, std::string& s);
// The record's status: a text record's text, modem text, modem lines, port, RTS or the status text.
void AppendTeleStatText(const T_TeleAusgabe& ta, std::string& s);
// The time since the record output last (of any stream), blank for the same time on the same channel.
void AppendZeitDiffText(T_TeleAusgabe& ta, std::string& s);
// The direction text of the record's channel code.
void AppendRichtungText(const T_TeleAusgabe& ta, std::string& s);
// A label t padded to the label width, then a colon.
void AppendLabelText(std::string& s, std::string_view t);
// Program text n as a field label; the object label carries the object number when there are several.
void AppendFeldLabel(const T_TeleAusgabe& ta, int n, std::string& s);
// Dump line k of the record in hex and characters, with its octet range.
void AppendTeleHexZeile(T_TeleAusgabe& ta, int k, std::string& s);
// Dump line k of the record in decimal or bits, with its octet range.
void AppendTeleDezZeile(T_TeleAusgabe& ta, int k, std::string& s);
// Up to n octets from the cursor in hex columns and a character column.
void AppendHexAsciiText(T_TeleAusgabe& ta, int n, std::string& s);
// Up to n octets from the cursor: decimal in the long format, else as bits.
void AppendDezBitText(T_TeleAusgabe& ta, int n, std::string& s);
// The octet range first..last (counted from 1) that opens a dump line.
void AppendByteBereichText(int first, int last, std::string& s);
// The compact format of a monitor channel (first line only): direction, number and time as chosen,
// the data octets in hex, the status.
void AppendTeleKompaktHex(T_TeleAusgabe& ta, std::string& s);

// Information objects.
// The information element of the object at the cursor, by its type.
void AppendInfoObjText(T_TeleAusgabe& ta, std::string& s);
// Time information a at the cursor: date, clock and tariff.
void AppendZeitAText(T_TeleAusgabe& ta, std::string& s);
// Time information b at the cursor: date and clock with milliseconds.
void AppendZeitBText(T_TeleAusgabe& ta, std::string& s);
// The sequence qualifier q of a total: sequence number and the IV, CA and CY bits.
void AppendQualText(std::uint8_t q, std::string& s);
// The cause of initialisation q.
void AppendCoiText(std::uint8_t q, std::string& s);
// The range of objects at the cursor: first and last address.
void AppendObjBereichText(T_TeleAusgabe& ta, std::string& s);
// A point in time at the cursor (time information a).
void AppendZeitPunktText(T_TeleAusgabe& ta, std::string& s);
// A time range at the cursor: two times information a, from and to.
void AppendZeitBereichText(T_TeleAusgabe& ta, std::string& s);
// An integrated total at the cursor: value, sequence qualifier, signature and the marks of a wrong
// signature or a value out of range.
void AppendZaehlwertText(T_TeleAusgabe& ta, std::string& s);

// Frame fields.
// The control field line: function, link address, the control octet in hex and its bits.
void AppendTeleSteuerZeile(T_TeleAusgabe& ta, std::string& s);
// The bits of control octet c: DIR, PRM, then FCB and FCV or ACD and DFC.
void AppendSteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c, std::string& s);
// The type line: type identification and name, the number of objects; in the short format also cause
// and common address.
void AppendTeleTypZeile(T_TeleAusgabe& ta, std::string& s);
// The cause line: label (long format) and the cause of transmission in full.
void AppendTeleUrsZeile(T_TeleAusgabe& ta, std::string& s);
// The common address line: common address with its name, and the record address.
void AppendTeleCaZeile(T_TeleAusgabe& ta, std::string& s);
// One object line: object address and information element; nothing when no object is left.
void AppendTeleObjZeile(T_TeleAusgabe& ta, std::string& s);
// A hex line of what follows the objects in the frame.
void AppendTeleRestHexZeile(T_TeleAusgabe& ta, std::string& s);
// Line ta.znr of the compact format: the first holds direction, number and time as chosen and the
// frame's fields; each further one an object (or a hex rest), indented under the first.
void AppendTeleKompaktZeile(T_TeleAusgabe& ta, std::string& s);
// The type's short name: from the type-name file, else the program's own.
void AppendTypNameKurz(const T_TeleAusgabe& ta, std::string& s);
// The cause of transmission in full: test and negative bits, number and name.
void AppendUrsLangText(const T_TeleAusgabe& ta, std::string& s);
// The cause of transmission short: test and negative marks and the short name.
void AppendUrsKurzText(const T_TeleAusgabe& ta, std::string& s);
// The record address at the cursor, and for totals the common time tag.
void AppendRadrText(T_TeleAusgabe& ta, std::string& s);
// What ObjAdrText does besides its text: the object's address octet, count and cursor, and the
// colour when the object changed.
void ObjAdrSet(T_TeleAusgabe& ta);
// The object address at the cursor with its name (see ObjAdrSet).
void AppendObjAdrText(T_TeleAusgabe& ta, std::string& s);

// Export format.
// One line of the export format.
void AppendTeleExpZeile(T_TeleAusgabe& ta, std::string& s);

// Name tables.
// The object address of ta with its name; a new object sets its colour first.
void AppendAusgabeOa(T_TeleAusgabe& ta, std::string& s);
// Object address ioa and name i of the name table, padded to the address column.
void AppendOaMitText(std::uint32_t ioa, int i, std::string& s);
// Common address ca as shown: its text and its name.
void AppendCaAnzeige(std::uint32_t ca, std::string& s);
// The name of common address ca from the name table.
void AppendCaMitText(std::uint32_t ca, std::string& s);
// core::CaZuStr and core::OaZuStr appended.
void AppendCaZuStr(std::uint32_t ca, std::string& s);
void AppendOaZuStr(std::uint32_t ioa, std::string& s);

}  // namespace z102::interpret

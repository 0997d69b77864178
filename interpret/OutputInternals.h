#pragma once
// What the builders of telegram text (lines, fields, objects, export), the filters and the name
// tables share. Internal to this folder: no other folder includes it.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/Protocol.h"
#include "core/Vocabulary.h"
#include "core/Z2Dat.h"
#include "interpret/TeleAusgabe.h"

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

// The record's length as every reader sees it: never beyond the octets of te.b.
inline int Lg(const T_Telegramm& te) { return std::clamp<int>(te.lg, 0, static_cast<int>(sizeof te.b)); }

inline bool OptZeit() { return core::Setup.showTime != 0; }
inline bool OptLink() { return core::Setup.showLinkLayer != 0; }

// A good fixed frame (or single character).
inline bool GuterFesterRahmen(const T_Telegramm& te) { return te.ta == core::kTaFixed && te.stat >= core::kStatGood; }

// Length octet of the type's table entry: its element, with the one-octet object address below
// core::kFirstTypeWithoutIoa; 0 for a type outside the table.
inline int TypLow(int typ) {
    if (typ < 0 || typ >= static_cast<int>(core::TypInfoTab.size())) return 0;
    return core::TypInfoTab[static_cast<std::size_t>(typ)] & 0xFF;
}

// Length of one object of the type in a frame: TypLow and the signature octet while signatures are on.
inline int ObjGroesse(int typ) { return TypLow(typ) + (TeleMitSig(typ) ? 1 : 0); }

// The element of `n` octets at the cursor lies wholly inside the record's data.
inline bool Passt(const T_TeleAusgabe& ta, int n) { return ta.pb >= 0 && n >= 0 && ta.pb + n <= TeleDatenEnde(ta.te); }

// v as a two's-complement number of `octets` octets (1..7; other widths leave v as it is).
inline std::int64_t VorzeichenErw(std::int64_t v, int octets) {
    if (octets < 1 || octets >= 8) return v;
    const std::int64_t sign = std::int64_t{1} << (8 * octets - 1);
    const std::int64_t mask = (std::int64_t{1} << (8 * octets)) - 1;
    v &= mask;
    return (v ^ sign) - sign;
}

// The fields of time tag a (minute, hour, day, month and year octets) as they stand.
struct T_ZeitA {
    int minute = 0;
    int hour = 0;
    int day = 0;
    int dow = 0;      // day of week, 0 none
    int month = 0;
    int year = 0;     // 2000 + the year octet's 7 bits
    int res1 = 0;
    int eti = 0;
    int pti = 0;
    bool iv = false;
    bool su = false;
    bool tis = false;
};

// Time tag a at the cursor, which moves past it; only called once Passt has vouched for it.
inline T_ZeitA ZeitALesen(T_TeleAusgabe& ta) {
    const std::uint8_t* o = ta.te.b + ta.pb;
    T_ZeitA z;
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
struct T_ZeitBMs {
    int sekunden = 0;
    int ms = 0;
};

// The milliseconds field at the cursor, which moves past it; only called once Passt has vouched for it.
inline T_ZeitBMs ZeitBMsLesen(T_TeleAusgabe& ta) {
    const unsigned f = ta.te.b[ta.pb] | (ta.te.b[ta.pb + 1] << 8);
    ta.pb += core::kTimeTagBLg - core::kTimeTagALg;
    return T_ZeitBMs{static_cast<int>(f >> 10), static_cast<int>(f & 0x3FF)};
}

// s without the control characters and blanks at either end.
inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace z102::interpret

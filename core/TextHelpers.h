#pragma once
// Small helpers: number and text formatting, bits, block file access with I/O result codes,
// fields and numbers in text, bit strings, link-address lists.
// Strings are UTF-8; separator and marker characters are code points.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/Records.h"

namespace z102::core {

// ---- numbers and bits
// Index of the lowest set bit (0..31); 32 when v is 0.
int ErstesBit(std::uint32_t v);
// Bit (n modulo 32) of v is set.
bool BitGesetzt(std::uint32_t v, int n);
// Number of set bits in the low 16 bits.
int BitAnz16(std::uint32_t v);
// Two upper-case hexadecimal digits.
std::string HexByteStr(std::uint8_t b);
// v in decimal, right-aligned to width.
std::string IntStrBr(std::int64_t v, int width);
// Thousands separators of the C locale in effect (std::localeconv), no decimals, right-aligned.
std::string IntStrTsd(std::int32_t v, int width);
std::string CardStrTsd(std::uint32_t v, int width);
// Decimal digits with a separator between groups; grouping as std::lconv::grouping (sizes from
// the right, the last one repeats, CHAR_MAX ends grouping). No separator or grouping: unchanged.
std::string ThousandsGrouped(std::string_view digits, std::string_view separator, std::string_view grouping);
// The float with these bits, 7 significant digits; "0" for NaN and infinities.
std::string SingleStr(std::uint32_t bits);
// s left-aligned / right-aligned, padded with blanks to width characters.
std::string StrLinksBr(std::string_view s, int width);
std::string StrRechtsBr(std::string_view s, int width);
// n copies of ch.
std::string ZeichenStr(char32_t ch, int n);

// ---- the same appended to a buffer, without temporaries (the builders of telegram text fill one
// reused line buffer)
// Pads what was appended to out from `from` on with blanks to width characters: right-aligned
// (blanks inserted at from), or left-aligned for leftAlign or a negative width, as StrRechtsBr and
// StrLinksBr do.
void PadTail(std::string& out, std::size_t from, int width, bool leftAlign = false);
// v in decimal appended (any size; AppendInt below handles the small ones inline).
void AppendIntDigits(std::string& out, std::int64_t v);
// v in decimal appended; the small numbers that most fields hold without a call.
inline void AppendInt(std::string& out, std::int64_t v) {
    if (v >= 0 && v < 100) {
        if (v >= 10) out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
        return;
    }
    AppendIntDigits(out, v);
}
// True when every octet is below 0x80: the text has as many characters as octets.
bool IsAscii(std::string_view s);
// IntStrBr appended.
void AppendIntRight(std::string& out, std::int64_t v, int width);
// IntStrTsd and CardStrTsd appended.
void AppendIntGrouped(std::string& out, std::int32_t v, int width);
void AppendCardGrouped(std::string& out, std::uint32_t v, int width);
// ThousandsGrouped appended.
void AppendGrouped(std::string& out, std::string_view digits, std::string_view separator, std::string_view grouping);
// HexByteStr appended.
void AppendHexByte(std::string& out, std::uint8_t b);
// ZeichenStr appended.
void AppendChars(std::string& out, char32_t ch, int n);

// ---- binary files with I/O result codes (0 = success; else an errno value)
// Opening a file that is open closes it first. Files are unbuffered: a write reaches the file (or
// fails) at once. Reading past the end is no error; done counts the whole records transferred.
// Owns its stream: move-only, so a copy can never close the file twice.
struct DatFile {
    std::FILE* f = nullptr;     // the open stream, null when closed
    int recSize = 1;            // record size in bytes: record numbers count in these units
    bool isOpen() const { return f != nullptr; }
    DatFile() = default;
    DatFile(const DatFile&) = delete;
    DatFile& operator=(const DatFile&) = delete;
    DatFile(DatFile&& o) noexcept : f(o.f), recSize(o.recSize) { o.f = nullptr; }
    DatFile& operator=(DatFile&& o) noexcept {
        if (this != &o) {
            if (f) std::fclose(f);
            f = o.f;
            recSize = o.recSize;
            o.f = nullptr;
        }
        return *this;
    }
    ~DatFile() {
        if (f) std::fclose(f);
    }
};
// Opens an existing file for reading and writing.
int DatReset(DatFile& file, const std::string& name, int recSize);
// Creates the file, or empties it.
int DatRewrite(DatFile& file, const std::string& name, int recSize);
int DatClose(DatFile& file);
// Reads / writes count records from record recNo on; done gets the records transferred.
int DatLesen(DatFile& file, std::int64_t recNo, int count, void* buffer, int& done);
int DatSchreiben(DatFile& file, std::int64_t recNo, int count, const void* buffer, int& done);

// ---- fields and numbers in text
// Number of field separators (AllgVar.tz) in s.
int AnzTz(std::string_view s);
// field := the text before the first separator (all of s without one); s := the text after it.
void FeldAbtrennen(std::string& s, char32_t separator, std::string& field);
// FeldAbtrennen at the field separator AllgVar.tz.
void FeldAbtrennenTz(std::string& s, std::string& field);
// Field n (from 1) of a separated text; empty when the text has fewer fields.
std::string FeldNr(std::string_view s, int n);
// Each value in decimal followed by the field separator.
std::string IntListeStr(const std::vector<std::int64_t>& values);
// s without a leading double quote and its closing one; s unchanged when it does not begin with one.
std::string OhneAnf(std::string_view s);
// The program's one integer syntax: blanks, sign, decimal or $/x/0x hexadecimal (up to 8 digits,
// giving that 32-bit pattern); the text must end after the digits. v is 0 when the text is invalid.
bool StrToInt(std::string_view s, std::int32_t& v);
// StrToInt, accepted only within min..max (any value when min = max).
bool StrZuIntBer(std::string_view s, std::int32_t min, std::int32_t max, std::int32_t& v);
// A hexadecimal digit (any case) or the hexadecimal marker AllgVar.khex.
bool IstHexZeichen(char32_t ch);
// list[0] := n, list[1..n] := up to max numbers of the text.
void ZahlenListe(std::string_view text, std::vector<std::int32_t>& list, int max);

// ---- bits as text
// v as bit characters (AllgVar.bitz), most significant first: width 0 as many as needed, else
// exactly width.
std::string IntZuBinStr(std::uint32_t v, int width);
// IntZuBinStr with a blank before the last four bits (width > 4), right-aligned in 12 columns.
std::string IntZuBinStrFmt(std::uint32_t v, int width);
// Reads a bit string by the characters of program text 28; at an unknown character v gets its
// position (from 1) and the result is false.
bool BinStrZuInt(std::string_view s, std::uint32_t& v);

// ---- link addresses
// The channel's link addresses in decimal, each after a blank.
std::string LaListeStr(const T_ComVar& channel);
// Reads up to 15 link addresses into la and puts the broadcast address after them.
// Refuses numbers below 0 and at or above AllgVar.globla.
bool LaListeAusStr(std::string_view text, T_LinkAdr& la);

}  // namespace z102::core

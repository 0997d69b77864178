#pragma once
// Raw send telegrams as the telegram editor shows and takes them: the conversion of a structured
// telegram into one of the raw kinds (the frame the link engine would send, or the part of it the
// kind holds), the raw bytes as memo lines of hexadecimal pairs, and the memo text read back into
// raw bytes.
//
// UI thread only (the conversion reads the channel records and the general parameters).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Protocol.h"
#include "core/Records.h"

namespace z102::link {

// Type identifications of the raw kinds and of the text line: core/Protocol.h
using core::kRawKindAsdu;
using core::kRawKindFixed;
using core::kRawKindFrame;
using core::kRawKindText;
using core::kRawKindVariable;

// Bytes per memo line.
inline constexpr int kRawBytesPerLine = 10;

// Converts the structured telegram t into raw kind k (128..131): its raw bytes and count become
// those of the frame that the link engine would send for t now on the channel of its channel code
// (129: the control field 0 and the channel's first link address). Nothing else of t changes;
// the frame is built on copies of the channel record and of t, so the channel's FCB memory, its
// se.fktorg and t's own counters and sequence numbers stay as they are. A channel code without a
// channel leaves the raw bytes empty.
void ConvertToRaw(core::T_SeTe& t, int k);

// The raw bytes as memo lines: each byte two upper-case hexadecimal digits and a blank, ten bytes
// a line; no line for no bytes.
std::vector<std::string> RawLines(const core::T_SeTe& t);

// The memo of type position pos (0-based in the editor's type list) for the telegram t: when the
// editor switches from another position shownPos and t is still structured (type below 128), t
// is converted into the raw kind at pos first. Returns the memo lines.
std::vector<std::string> RawToMemo(core::T_SeTe& t, int pos, int shownPos);

// Reads the memo text into t's raw bytes and count (at most 264 bytes; the rest is ignored).
// Type 132 takes every character as one byte (its code's low 8 bits). Otherwise a double quote
// switches text mode on and off (and ends a pending single hexadecimal digit first, as any other
// separator does); in text mode every character is one byte; out of it two hexadecimal digits
// make one byte, and any other character ends a pending single digit as a byte of its own.
void MemoToRaw(std::u32string_view memo, core::T_SeTe& t);
// The same with the memo as UTF-8 (bytes that are no UTF-8 count as Windows-1252 characters).
void MemoToRaw(std::string_view memoUtf8, core::T_SeTe& t);

}  // namespace z102::link

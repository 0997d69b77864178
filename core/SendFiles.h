#pragma once
// Telegram files and the header lines they share with send-list files: writing and reading the
// separator-terminated text lines, loading a telegram file into a working copy, and the file
// access and messages the two editors use for their Load and Save.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Encoding.h"
#include "core/Records.h"

namespace z102::core {

// ---- fields of a file line

// A field in the files' integer syntax: leading blanks, an optional sign, decimal digits or a
// leading '$' (or x, 0x) for hexadecimal; the value must fit 32 bits (hexadecimal gives that bit
// pattern, $FFFFFFFF is -1). Empty, or not entirely a number: nullopt.
std::optional<std::int64_t> FileFieldNumber(std::string_view field);
// The same, accepted only within lo..hi (inclusive).
std::optional<std::int64_t> FileFieldInRange(std::string_view field, std::int64_t lo, std::int64_t hi);

// Splits a line at every separator, from the left. The text after the last separator is a field
// too, so "a;b;" gives "a", "b" and "". The views point into line, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line, char32_t sep);
// Number of separators in a line.
std::size_t CountSeparators(std::string_view line, char32_t sep);
// Field i (0-based) of a split line; a missing field reads as empty.
std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t i);

// ---- the lines (UTF-8, no line end; every field followed by AllgVar.tz)

// Header line 1: name and 15 numbers.
std::string SeTeKopf1Text(const T_SeTeKopf& k);
// Header line 2: T/PN byte, qualifier value and the two time tags.
std::string SeTeKopf2Text(const T_SeTeKopf& k);
// Reads header line 1, all or nothing: true when every field was valid and the header has taken
// them; false leaves the header unchanged (also for a line of fewer than 12 separators).
// maxRows bounds field 6 (a telegram's next frame line; a list's rows per cycle).
inline constexpr std::int64_t kMaxNextFrameLine = 100000;
bool SeTeKopf1Parse(std::string_view line, T_SeTeKopf& k, std::int64_t maxRows = kMaxNextFrameLine);
// Reads header line 2 field by field: each valid field is stored at once, the first invalid one
// ends the reading. A line of fewer than 5 separators changes nothing.
void SeTeKopf2Parse(std::string_view line, T_SeTeKopf& k);

// Telegram line 3: the raw byte count, then that many bytes.
std::string RawText(const T_SeTe& t);
// Reads line 3: an invalid count (not 0..264) changes nothing; otherwise the count is stored and
// the bytes are read in order until the first invalid one (bytes not read keep their values).
void RawFromText(std::string_view line, T_SeTe& t);

// ---- the telegram file

// The whole telegram file as UTF-8: the three lines, each ended by CR LF.
std::string SeTeFileText(const T_SeTe& t);
// The bytes of a telegram or send-list file for its text (UTF-8 lines with CR LF): Windows-1252,
// or UTF-8 behind a byte-order mark where the 8-bit bytes would not read back as that text.
std::string SendFileBytes(std::string_view text);
// The bytes written to disk: SendFileBytes of SeTeFileText.
std::string SeTeFileBytes(const T_SeTe& t);

// What loading a telegram file did to the working copy.
enum class SeTeLoad : std::uint8_t {
    Loaded,          // header lines and (when present) the raw bytes were taken
    TooShort,        // fewer than 2 lines: nothing changed
    Header1Refused,  // header line 1 did not read: nothing changed
};
// Loads the lines of a telegram file into a working copy. Fields the file does not hold (the
// minute of a timed trigger, the link-address index, the frame file name, the run-time fields and
// a type 133 frame list) keep their values.
SeTeLoad SeTeFromLines(const std::vector<std::string>& lines, T_SeTe& t);
// SeTeFromLines with the file's bytes (byte-order mark, UTF-8 or Windows-1252).
SeTeLoad SeTeFromBytes(std::string_view bytes, T_SeTe& t);

// ---- file access for the telegram and send-list editors

// The largest telegram or send-list file read (a full send list is about 3002 short lines).
inline constexpr std::uint64_t kSendFileMax = 4U << 20;

// Writes a text file atomically (temporary file beside it, renamed over the target; through a link,
// over the file it names). A write-protected file is refused. Returns 0, or the errno value of the
// failure; the target is then as it was.
int WriteSendFile(const std::filesystem::path& file, std::string_view bytes);
// Reads a telegram or send-list file bounded to kSendFileMax.
FileBytes ReadSendFile(const std::filesystem::path& file);

// Program texts of the messages below.
inline constexpr int kTxtSendFileNotWritten = 2070;    // file, the system's reason
inline constexpr int kTxtHeader1Refused = 2071;        // file
inline constexpr int kTxtSendFileTooShort = 2072;      // file

// "Cannot write <file>: <reason>." with the file name escaped.
std::string SendFileWriteMessage(const std::string& file, int error);
// The message about a file not read (missing, no access, too large ...).
std::string SendFileReadMessage(const std::string& file, const FileBytes& r);
// The message about a telegram file read but not loaded; empty for SeTeLoad::Loaded.
std::string SeTeLoadMessage(const std::string& file, SeTeLoad result);

// The outcome of one editor file operation: an empty message means success.
struct SendFileResult {
    bool ok = false;      // the file was written or read
    std::string message;  // what went wrong, naming the file and the reason
};
// Saves a telegram to a file (the file's text as SeTeFileBytes).
SendFileResult SeTeSaveFile(const std::filesystem::path& file, const T_SeTe& t);
// Reads a telegram file and loads it into the working copy; on any failure the copy is unchanged
// and the message says why.
SendFileResult SeTeLoadFile(const std::filesystem::path& file, T_SeTe& t);

}  // namespace z102::core

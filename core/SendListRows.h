#pragma once
// Send-list rows as text: the row line, reading row lines and lines of the log's export format,
// the clipboard text of a block of rows, copy / cut / paste over the 3000 rows of a working copy,
// the qualifier entry, the progress step of an editor that follows a sending list, and the
// send-list file (its text, loading its lines, saving and loading it with messages).
//
// Everything here works on plain records; the send-list editor only calls it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/SendFiles.h"
#include "core/Records.h"

namespace z102::core {

// ---- one row as a line (UTF-8, no line end)

// The six numbers active, object address, type, cause, value, qualifier, each followed by the
// separator AllgVar.tz; object address and value as signed 32-bit numbers (a float value is
// written as the integer with the same bits).
std::string SeLiZeileText(const T_SeLiEl& row);

// How many separators make a line an export line rather than a row line.
inline constexpr int kExportMinSeparators = 17;

// Reads one line into a row. The line ends at its first LF (a CR before it is dropped).
// A line with fewer than kExportMinSeparators separators is a row line; any other line is a line
// of the log's export format, which gives an active row and the common address it carries.
// All or nothing: the row (and exportCa) change only when the result is true. exportCa is set by an
// export line only; a row line leaves it alone.
bool SeLiZeileParse(std::string_view line, T_SeLiEl& row, std::uint32_t& exportCa);
// The same without the common address.
bool SeLiZeileParse(std::string_view line, T_SeLiEl& row);

// The qualifier cell's entry: empty is 0; a leading character of program text 29 chooses decimal
// (its first pair), the plain integer syntax (its second pair, e.g. '$' for hexadecimal) or a bit
// string of the characters of program text 28 (its later characters; padded with blanks to 8).
// Only 0..255 is accepted; octet is set only when the result is true.
bool QuaAusStr(std::string_view text, std::uint8_t& octet);

// ---- clipboard text

// The lines of a clipboard text: split at LF, a CR at the end of a line dropped (so text copied
// with LF or CR LF line ends reads the same). A last line without LF counts; nothing after the
// final LF is a line.
std::vector<std::string_view> SeLiTextLines(std::string_view text);

// The clipboard text of rows first..last (1-based, cut to 1..3000): each row line followed by CR LF.
// Empty when first > last after cutting.
std::string SeLiCopyRows(const T_SeLi& l, int first, int last);

// True when some line of the text reads as a row (row line or export line).
bool ClipHatSeLiZeile(std::string_view text);

// Cut of rows first..last (1-based, cut to 1..3000; copy them first with SeLiCopyRows): the rows
// after them move up to first, the freed rows at the end of the list become SeLiLeer.
void SeLiCutRows(T_SeLi& l, int first, int last);

// Paste of a clipboard text at row start (1..3000; outside, nothing happens). Lines are read in
// order while rows are left: a line that does not read is skipped; the first line read sets the
// list's common address when it is an export line; a later line is skipped when the last export
// line read carried a common address other than the list's. The lines taken go to rows start,
// start+1 ...; the rows that stood there move down behind them, rows pushed past 3000 are lost.
// Returns the number of rows inserted; 0 means the list is unchanged.
int SeLiPasteText(T_SeLi& l, int start, std::string_view text);

// ---- rows that can be sent

// The first active row (1-based) whose type cannot be sent (SeTypSendbar of a list row,
// core/SendRecords.h); 0 when there is none.
int SeLiErsteUnsendbare(const T_SeLi& l);

// Program texts of the refusal: the hint of such a row's type cell; the message of Send (row, type).
inline constexpr int kTxtSeLiTypUnsendbar = 1600;
inline constexpr int kTxtSeLiSendUnsendbar = 1601;

// ---- progress of an editor that follows its sending list

// One completed cycle of the list being sent: the working copy's current row (curRow) moves over
// the rows just sent: k active rows of the working copy, k = rows per cycle, or the active-row
// count when that is 0; past the stored list's last active row it wraps to 1. An active row of
// an integrated-totals type with stepped values (ZwtOptTyp) takes the stored row, whose value and
// sequence number the sender steps. The step ends after at most one pass over rows
// 1..last active row, also when the working copy has no active row there.
// Returns true when any row was taken from the stored list (the grid must repaint).
bool SeLiProgressStep(T_SeLi& work, const T_SeLi& stored);

// ---- the send-list file

// The rows a send-list file holds: the last row that differs from SeLiLeer in any byte, at least 1.
int SeLiFileRows(const T_SeLi& l);
// The file as UTF-8: header lines 1 and 2, then rows 1..SeLiFileRows, each line ended by CR LF.
std::string SeLiFileText(const T_SeLi& l);
// The bytes written to disk: SeLiFileText in Windows-1252, or, when those bytes would not read
// back as the same text (a character without a code there, such as an unusual separator, or bytes
// that also form valid UTF-8), UTF-8 with a byte-order mark.
std::string SeLiFileBytes(const T_SeLi& l);

// Header line 1 of a send list: as SeTeKopf1Parse (all or nothing), with rows per cycle read in
// 0..1000000, the range the list editor accepts.
bool SeLiHeader1Parse(std::string_view line, T_SeTeKopf& k);

// What loading the lines of a send-list file did.
struct SeLiLoadResult {
    bool loaded = false;          // false: the file had no line, the list is unchanged
    bool header1Refused = false;  // header line 1 did not read: the list keeps its default header
    int rows = 0;                 // rows taken
    int skipped = 0;              // row lines that did not read
    int beyond = 0;               // readable rows after row 3000, not taken
};
// Fills list l (number n, 1..12) from the lines of a send-list file: when there is a line, the
// list is reset to the default of list n, header line 1 and 2 are read, and every following line
// that reads as a row becomes the next row from row 1 on (lines that do not read take no row)
// until 3000 rows are filled. The current row and column become 1.
SeLiLoadResult SeLiLoadLines(T_SeLi& l, const std::vector<std::string>& lines, int n);

// Program texts of the messages below.
inline constexpr int kTxtSeLiFileEmpty = 2075;       // file
inline constexpr int kTxtSeLiHeader1Refused = 2076;  // file
inline constexpr int kTxtSeLiRowsBeyond = 2077;      // file, count

// The message about a list file that was read but not loaded as it stands; empty when it loaded
// cleanly. Lines skipped because they do not read give no message.
std::string SeLiLoadMessage(const std::string& file, const SeLiLoadResult& r);

// Saves the list to a file (atomically). On failure the message names the file and the reason.
SendFileResult SeLiSaveFile(const std::filesystem::path& file, const T_SeLi& l);
// Reads a send-list file into the working copy l of list n. ok false: nothing changed, the
// message says why. ok true with a message: the list was loaded, the message says what of the
// file it could not take.
SendFileResult SeLiLoadFile(const std::filesystem::path& file, T_SeLi& l, int n);

}  // namespace z102::core

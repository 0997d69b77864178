#pragma once
// The filter file: the raw 388-byte image of a telegram filter, with the checks an image must pass
// before any of it is used; the saved filters of the data folder (their file names, their list,
// loading, saving and deleting one) and the messages that name a filter file and the reason it
// failed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Encoding.h"
#include "core/Records.h"

namespace z102::core {

inline constexpr int kFltFileSize = 388;
static_assert(sizeof(T_FltDef) == kFltFileSize);

// Modes and kinds of a condition row that the filter dialog writes.
inline constexpr std::int32_t kFltModeCount = 3;  // off, include, exclude
inline constexpr std::int32_t kFltKindCount = 3;  // equal, equal to either, range

// Program texts of the filter files.
inline constexpr int kTxtFltExt = 2018;           // extension of a saved filter, without the dot
inline constexpr int kTxtFltDamaged = 2024;       // file
inline constexpr int kTxtFltNotWritten = 2025;    // file, the system's reason
inline constexpr int kTxtFltNotDeleted = 2026;    // file, the system's reason

// The list position a filter stores for a position in the list of saved filters: 0..254, and 255
// (none) for no position or one the byte cannot hold.
inline constexpr std::uint8_t kFltNoListPos = 255;
std::uint8_t FltListPos(int pos);
// The list entry a stored position selects in a list of count entries, -1 for none: the byte is
// read as a signed number, so 255 and anything above 127 select nothing.
int FltShownPos(std::uint8_t listPos, int count);

// A day count the date edits of the filter dialog can show (1 January 100 to 31 December 9999).
bool FltDayShown(double t);
// The time the dialog shows for a stored time-window edge: the edge itself, or day 0
// (30 December 1899) for one that is no date the date edits can show.
double FltShownDateTime(double t);

// A filter from a file image: false (out unchanged) when the image is not exactly 388 bytes, its
// size word is not 388, its row count, a mode or a kind lies outside what the dialog writes, or
// a time-window edge is no date the dialog can show.
bool FltFromImage(std::string_view bytes, T_FltDef& out);
// The file image of a filter; its size word is set to 388 first.
std::string FltFileImage(T_FltDef& flt);

enum class FltFileStatus { Ok, Missing, Damaged };
// Reads a filter file into out. Missing: the file does not exist. Damaged: it is no regular file,
// cannot be read, or its image fails FltFromImage; out is then unchanged. read (when given) gets
// what reading met: its refusal tells a file that could not be read (Failed, NotRegular) from
// one that was read and is damaged.
FltFileStatus FltFileRead(const std::string& file, T_FltDef& out, FileBytes* read = nullptr);
// Loads a filter file into the filter being edited: on Ok the edited filter takes the whole file
// except its row count, which stays (the rows are taken position by position; FltInit fits their
// field ids to the current address structures later). Otherwise edit is unchanged.
FltFileStatus FltFileLoad(const std::string& file, T_FltDef& edit, FileBytes* read = nullptr);

// What a write or a delete of a filter file met.
struct FltFileResult {
    int error = 0;  // the system's error number of the failure; 0 when it succeeded
    bool Ok() const { return error == 0; }
};
// Writes the image atomically (the file is created or replaced as a whole).
FltFileResult FltFileWrite(const std::string& file, T_FltDef& flt);
// Deletes a filter file. A file that is not there is no failure (nothing to delete); a folder of
// the name is never removed (the failure says it is a folder).
FltFileResult FltFileDelete(const std::string& file);

// The file of the saved filter of a name: data folder + name + "." + the filter extension.
std::string FltFileName(const std::string& name);
// The order of the list of saved filters: by name, letters of either case alike (ASCII and the
// Latin-1 letters, so that "Ärger" sorts with "ärger"), then by the bytes.
bool FltNameLess(std::string_view a, std::string_view b);
// The saved filters of the data folder: the names, without the extension, of the regular files
// (or links to them) named name + "." + the filter extension; hidden files (a leading dot) are
// none. Sorted by FltNameLess. A folder that cannot be read lists nothing.
std::vector<std::string> FltSavedNames();
// The saved filter a file is: its name when the file lies in the data folder and carries the filter
// extension, else nothing.
std::optional<std::string> FltSavedName(const std::string& file);

// The messages that name a filter file (its control characters escaped) and why it failed: one
// that could not be read gives the reason of the refusal, one that was read but fails the checks
// is damaged.
std::string FltNotLoadedMessage(const std::string& file, const FileBytes& read);
std::string FltNotWrittenMessage(const std::string& file, int error);
std::string FltNotDeletedMessage(const std::string& file, int error);

}  // namespace z102::core

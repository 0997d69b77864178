#pragma once
// Messages about files the program did not read: why (the system's reason, or the program's own
// for a file that is no regular file or has a size its format does not allow) and the message
// that names the file.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/Texts.h"

namespace z102::core {

inline constexpr int kTxtFileNotRead = 2050;         // file, the system's reason
inline constexpr int kTxtNotRegularFile = 2051;      // the reason: not a regular file
inline constexpr int kTxtFileTooLarge = 2052;        // limit in bytes
inline constexpr int kTxtFileWrongSize = 2053;       // the size required
inline constexpr int kTxtFileNotRegular = 2054;      // file
inline constexpr int kTxtFileNotReadLarge = 2055;    // file, limit in bytes
inline constexpr int kTxtFileNotReadSize = 2056;     // file, the size required
inline constexpr int kTxtFileNotFound = 883;         // file
inline constexpr int kTxtWrongIdentification = 1660; // offset, the value found, the value expected

// Program text n formatted with args, or the English wording when the texts are not loaded yet
// (or lack text n).
std::string TextOrEnglish(int n, const char* english, const std::vector<FmtArg>& args);

// The reason of a file refused for its identification: the offset of the value that does not
// match, the value found there and the one expected, each as the file's format writes it.
std::string WrongIdentificationReason(std::uint64_t offset, const std::string& found, const std::string& expected);

// The reason of a refusal in the program's language; the system's text for a file that is missing
// or could not be opened or read. Without program texts (the first load of the texts has not
// succeeded) the program's own reasons are given in English.
std::string ReadRefusalReason(const FileBytes& r);

// The message about a file not read, as a program text and its arguments, so that a message
// shown later (after the texts of the user's language are loaded) is worded in that language: the
// file name with its control characters escaped, and the reason or the size.
struct FileNotReadText {
    int text = 0;               // the program text used as the format
    std::vector<FmtArg> args;   // its arguments
};
// The message about a file not read, for a refusal r.
FileNotReadText FileNotReadTextOf(const std::string& file, const FileBytes& r);
// That message in the texts loaded now.
std::string FileNotReadMessage(const std::string& file, const FileBytes& r);

// The message about a file named to be loaded (on the command line, in the recent-file list) that
// is not there as a regular file: "File not found" when nothing of that name exists; the message
// of a file that is not a regular file for a folder, a FIFO, a device or a link to one; the
// system's reason when its kind cannot be found out. Empty for a regular file.
std::string FileToLoadMessage(const std::string& file);

}  // namespace z102::core

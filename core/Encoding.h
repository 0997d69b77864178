#pragma once
// Character encodings at the program's file boundaries.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z102::core {

// Windows-1252 bytes to UTF-8 (the five undefined codes map to U+0081 etc.).
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252; characters without a code become '?'. Invalid UTF-8 bytes are taken as 1252.
std::string Utf8ToCp1252(std::string_view utf8);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// Number of characters (code points) of a UTF-8 string.
std::size_t Utf8Length(std::string_view utf8);
// The first n characters of a UTF-8 string.
std::string Utf8Left(std::string_view utf8, std::size_t n);
// Characters [from, from+n) of a UTF-8 string (0-based).
std::string Utf8Mid(std::string_view utf8, std::size_t from, std::size_t n);
// Code of the first character of a UTF-8 string, 0 when empty.
char32_t Utf8First(std::string_view utf8);
// One code point as UTF-8.
std::string Utf8FromCode(char32_t c);
// The code points of a UTF-8 string.
std::u32string Utf8ToU32(std::string_view utf8);
// Code points as UTF-8.
std::string U32ToUtf8(std::u32string_view s);

// Decodes a text file's bytes: UTF-8 or UTF-16 with a byte-order mark, else UTF-8 when valid,
// else Windows-1252. Lines end at CR LF, LF or CR; the result holds the lines without their ends.
std::vector<std::string> DecodeTextLines(std::string_view bytes);

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file);

// Why ReadFileBounded left a file unread.
enum class ReadRefusal : std::uint8_t {
    None,        // read in full
    Missing,     // no such file (error holds ENOENT or ENOTDIR)
    Failed,      // it could not be opened or read (error holds the errno value)
    NotRegular,  // a folder, a device, a FIFO or a socket
    TooLarge,    // more than limit bytes
    WrongSize,   // not exactly limit bytes
};

// The bytes of a file read by ReadFileBounded, or why it was not read.
struct FileBytes {
    std::string bytes;                        // the file's bytes when it was read
    ReadRefusal refusal = ReadRefusal::None;  // why it was not read
    int error = 0;                            // errno of Missing and Failed
    std::uint64_t limit = 0;                  // the size limit of TooLarge, the size required of WrongSize
    bool Ok() const { return refusal == ReadRefusal::None; }
};

// Reads a whole file only when it is a regular file of at most maxSize bytes (of exactly maxSize
// bytes with exactSize). The name is looked at before it is opened, so a device is never opened;
// the file is opened without waiting (a FIFO put in its place meanwhile cannot block) and checked
// again on the open handle, and at most maxSize + 1 bytes are ever read, so a file that grows
// while it is read is refused, not followed.
FileBytes ReadFileBounded(const std::filesystem::path& file, std::uint64_t maxSize, bool exactSize = false);

// Creates a new, empty file for writing in the folder of target, named target's name + ".tmp~" and
// six characters that no other writer uses at the same time (it is created exclusively, mode 0644
// less the umask): two programs replacing one file at once never take each other's temporary
// file. The descriptor holds an exclusive lock on the file until it is closed, which tells
// RemoveLeftTempFiles that it is being written: a writer renames it before it closes it. The
// descriptor (tmp gets the name), or -1 with errno set.
int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tmp);

// Removes the temporary files that writes of target left beside it when they were interrupted
// (the process ended between creating and renaming them): regular files named as
// CreateTempBeside names them. One that a writer holds now stays. Returns how many were removed.
int RemoveLeftTempFiles(const std::filesystem::path& target);

// Writes a whole file atomically: a temporary file of its own beside it (CreateTempBeside), fsync,
// rename over the target. Returns false (and leaves the target as it was, and no temporary file)
// on any failure; errno then tells why.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);

// Writes a whole new file the same way, but never over a file that has its name: false with errno
// EEXIST when one has (and on any other failure, with errno telling why); nothing is left then.
bool WriteFileNew(const std::filesystem::path& file, std::string_view bytes);

// A path or a line from outside, made safe to quote in a message: control characters (below 32,
// and 127) become \xNN, a backslash becomes \\, bytes that are not valid UTF-8 become \xNN;
// everything else stays as it is.
std::string EscapeControls(std::string_view text);

// Joins lines with CR LF after each, as UTF-8 (the form of the program's own text files).
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace z102::core

#pragma once
// Files in the way of a reader that expects a regular file of bounded size: a FIFO (which would
// block a reader for good), a link to a device that never ends, a folder, and a file over the
// size the reader allows. Only the standard library and POSIX, so that every test program can
// use them whatever it links.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace z102::fakes {

enum class OddFile { Fifo, DevZero, Folder, TooLarge };

// The kinds that are no regular files, and all kinds.
inline constexpr OddFile kNotRegularFiles[] = {OddFile::Fifo, OddFile::DevZero, OddFile::Folder};
inline constexpr OddFile kOddFiles[] = {OddFile::Fifo, OddFile::DevZero, OddFile::Folder, OddFile::TooLarge};

// What the kind is, for a test's trace.
inline const char* OddFileName(OddFile kind) {
    switch (kind) {
        case OddFile::Fifo: return "a FIFO";
        case OddFile::DevZero: return "a link to /dev/zero";
        case OddFile::Folder: return "a folder";
        case OddFile::TooLarge: return "a file over the limit";
    }
    return "";
}

// Puts the kind of file at `file`, whose folder must exist and where nothing may be yet. A file
// TooLarge is `size` bytes long and sparse: its size is all that counts. Returns why it could not
// be made, empty when it was.
inline std::string MakeOddFile(OddFile kind, const std::string& file, std::uint64_t size = 0) {
    std::error_code ec;
    switch (kind) {
        case OddFile::Fifo:
            if (::mkfifo(file.c_str(), 0600) != 0) return "mkfifo " + file + ": " + std::strerror(errno);
            return {};
        case OddFile::DevZero:
            std::filesystem::create_symlink("/dev/zero", file, ec);
            break;
        case OddFile::Folder:
            std::filesystem::create_directory(file, ec);
            break;
        case OddFile::TooLarge: {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return "open " + file + ": " + std::strerror(errno);
            const int failed = ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0;
            ::close(fd);
            if (failed != 0) return "ftruncate " + file + ": " + std::strerror(failed);
            return {};
        }
    }
    return ec ? file + ": " + ec.message() : std::string();
}

}  // namespace z102::fakes

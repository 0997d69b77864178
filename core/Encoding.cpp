// Character encodings at the program's file boundaries.
#include "core/Encoding.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

namespace z102::core {
namespace {

// Code points of Windows-1252 bytes $80..$9F; the undefined ones map to the C1 control of the same value.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; returns its length, or 0 when it is not well-formed.
std::size_t DecodeOne(std::string_view s, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

char32_t Cp1252Code(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b; }

// Splits decoded text into lines at CR LF, LF or CR; a last line without an end counts when it
// is not empty.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t d = unit(i + 2);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 whose bytes outside well-formed sequences are taken as Windows-1252 (as Utf8ToU32 reads
// them), as well-formed UTF-8.
std::string Utf8OrCp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t j = i;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
        out.append(bytes.substr(i, j - i));
        if (j == bytes.size()) break;
        char32_t c = 0;
        const std::size_t n = DecodeOne(bytes, j, c);
        if (n == 0) {
            AppendUtf8(out, Cp1252Code(static_cast<unsigned char>(bytes[j])));
            i = j + 1;
        } else {
            out.append(bytes.substr(j, n));
            i = j + n;
        }
    }
    return out;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII are copied as they are.
        std::size_t j = i;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
        out.append(bytes.substr(i, j - i));
        if (j == bytes.size()) break;
        AppendUtf8(out, Cp1252Code(static_cast<unsigned char>(bytes[j])));
        i = j + 1;
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const std::size_t n = DecodeOne(utf8, i, c);
        if (n == 0) {  // not UTF-8: keep the byte as it is
            out += utf8[i];
            ++i;
            continue;
        }
        i += n;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = DecodeOne(bytes, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u32string Utf8ToU32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        std::size_t n = DecodeOne(utf8, i, c);
        if (n == 0) {
            c = Cp1252Code(static_cast<unsigned char>(utf8[i]));
            n = 1;
        }
        out += c;
        i += n;
    }
    return out;
}

std::string U32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char32_t c : s) AppendUtf8(out, c);
    return out;
}

std::string Utf8FromCode(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

// Counted in place, as Utf8ToU32 decodes: a byte outside a well-formed sequence is one character.
std::size_t Utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t k = DecodeOne(utf8, i, c);
        i += k == 0 ? 1 : k;
    }
    return n;
}

std::string Utf8Left(std::string_view utf8, std::size_t n) { return Utf8Mid(utf8, 0, n); }

std::string Utf8Mid(std::string_view utf8, std::size_t from, std::size_t n) {
    const std::u32string u = Utf8ToU32(utf8);
    if (from >= u.size()) return {};
    return U32ToUtf8(std::u32string_view(u).substr(from, n));
}

char32_t Utf8First(std::string_view utf8) {
    if (utf8.empty()) return 0;
    char32_t c = 0;
    if (DecodeOne(utf8, 0, c) == 0) c = Cp1252Code(static_cast<unsigned char>(utf8[0]));
    return c;
}

std::vector<std::string> DecodeTextLines(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // Bytes that are no UTF-8 behind the mark are taken as Windows-1252, one by one.
        const std::string_view rest = bytes.substr(3);
        if (IsValidUtf8(rest)) return SplitLines(rest);
        return SplitLines(Utf8OrCp1252ToUtf8(rest));
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return SplitLines(Utf16ToUtf8(bytes.substr(2), false));
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return SplitLines(Utf16ToUtf8(bytes.substr(2), true));
    if (IsValidUtf8(bytes)) return SplitLines(bytes);
    return SplitLines(Cp1252ToUtf8(bytes));
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

FileBytes ReadFileBounded(const std::filesystem::path& file, std::uint64_t maxSize, bool exactSize) {
    FileBytes r;
    r.limit = maxSize;
    const auto refuse = [&r](ReadRefusal why, int error) {
        r.refusal = why;
        r.error = error;
        r.bytes.clear();
        return std::move(r);
    };
    const auto failed = [&refuse](int error) {
        return refuse(error == ENOENT || error == ENOTDIR ? ReadRefusal::Missing : ReadRefusal::Failed, error);
    };
    const auto sizeRefusal = [&](std::uint64_t size) {
        if (exactSize) return size == maxSize ? ReadRefusal::None : ReadRefusal::WrongSize;
        return size <= maxSize ? ReadRefusal::None : ReadRefusal::TooLarge;
    };
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return refuse(ReadRefusal::NotRegular, 0);
    if (const ReadRefusal why = sizeRefusal(static_cast<std::uint64_t>(st.st_size)); why != ReadRefusal::None) return refuse(why, 0);

    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    const auto closeAnd = [fd](FileBytes result) {
        ::close(fd);
        return result;
    };
    // The name may have been given to another file between the look and the open.
    if (::fstat(fd, &st) != 0) return closeAnd(failed(errno));
    if (!S_ISREG(st.st_mode)) return closeAnd(refuse(ReadRefusal::NotRegular, 0));
    if (const ReadRefusal why = sizeRefusal(static_cast<std::uint64_t>(st.st_size)); why != ReadRefusal::None) {
        return closeAnd(refuse(why, 0));
    }
    // One byte more than allowed is asked for, so that growth is seen.
    const std::uint64_t room = maxSize + 1;
    r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) + 1, room)));
    std::size_t done = 0;
    for (;;) {
        if (done == r.bytes.size()) {
            if (done >= room) break;
            r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(room, std::uint64_t{done} * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return closeAnd(failed(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    r.bytes.resize(done);
    if (const ReadRefusal why = sizeRefusal(done); why != ReadRefusal::None) return closeAnd(refuse(why, 0));
    return closeAnd(std::move(r));
}

std::string EscapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto hex = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of printable ASCII are copied as they are.
        std::size_t j = i;
        while (j < text.size() && text[j] >= 0x20 && text[j] < 0x7F && text[j] != '\\') ++j;
        out.append(text.substr(i, j - i));
        i = j;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
        } else if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // One whole UTF-8 sequence is kept; a byte that starts none is shown by its code.
            char32_t code = 0;
            const std::size_t n = DecodeOne(text, i, code);
            if (n != 0) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                hex(c);
                ++i;
            }
        }
    }
    return out;
}

namespace {

// The characters that follow ".tmp~" in a temporary file's name, and how many.
constexpr std::string_view kTempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempCharCount = 6;
constexpr std::string_view kTempMark = ".tmp~";

// The name is one that CreateTempBeside gives a temporary file of the file named base.
bool IsTempNameOf(std::string_view name, std::string_view base) {
    if (!name.starts_with(base) || !name.substr(base.size()).starts_with(kTempMark)) return false;
    const std::string_view rest = name.substr(base.size() + kTempMark.size());
    return rest.size() == kTempCharCount && rest.find_first_not_of(kTempChars) == std::string_view::npos;
}

// The name still names the file held (the same file, not another one put in its place).
bool NamesFile(const std::string& path, const struct stat& held) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

}  // namespace

int RemoveLeftTempFiles(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    const std::string base = target.filename().string();
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTempNameOf(name, base)) continue;
        const std::string path = it->path().string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        // A writer holds the lock from the file's creation until it has renamed it: while it is
        // held the file is being written. Once the lock is taken here, the name is removed only
        // while it still names the file locked (the writer may have renamed it meanwhile).
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(path, held) &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tmp) {
    static std::atomic<std::uint64_t> counter{0};
    // Seeded once per process; the process id and a running count make every name of this
    // process differ from those of any other, also of one forked from it.
    static const std::uint64_t seed = std::random_device{}();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t v = seed ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ULL;
        v ^= v >> 32;
        std::string name = target.string();
        name += kTempMark;
        for (std::size_t i = 0; i < kTempCharCount; ++i) {
            name += kTempChars[v % kTempChars.size()];
            v /= kTempChars.size();
        }
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        // Between the creation and the lock the file looks left behind: a RemoveLeftTempFiles
        // that took it first removes it, and another name is taken. A file system without locks
        // leaves the file unlocked.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat own {};
        if (taken || ::fstat(fd, &own) != 0 || !NamesFile(name, own)) {
            ::close(fd);
            continue;
        }
        tmp = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace {

// Writes bytes into a new temporary file beside file (CreateTempBeside) and syncs it. Returns its
// descriptor, which still holds the lock, so that no one takes the file for left behind before it
// has its name; -1 (errno set, no temporary file left) on any failure.
int WriteTempBeside(const std::filesystem::path& file, std::string_view bytes, std::filesystem::path& tmp) {
    const int fd = CreateTempBeside(file, tmp);
    if (fd < 0) return -1;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) {
        const int error = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Gives the temporary file of descriptor fd its name: over the file (replace) or only where no
// file has it yet; then closes fd, which only gives up the lock (the bytes are on the disk).
// false (errno set, the temporary file removed) when that fails.
bool MoveIntoPlace(int fd, const std::filesystem::path& tmp, const std::filesystem::path& file, bool replace) {
    int rc = 0;
    if (replace) {
        rc = ::rename(tmp.c_str(), file.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
        // A file system without the no-replace rename: a second link cannot replace either.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            rc = ::link(tmp.c_str(), file.c_str());
            if (rc == 0) ::unlink(tmp.c_str());
        }
    }
    if (rc != 0) {
        const int error = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = error;
        return false;
    }
    ::close(fd);
    // Make the new name itself durable.
    const int dfd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Writes bytes to file through a temporary file beside it (see MoveIntoPlace for replace).
bool WriteThroughTemp(const std::filesystem::path& file, std::string_view bytes, bool replace) {
    std::filesystem::path tmp;
    const int fd = WriteTempBeside(file, bytes, tmp);
    return fd >= 0 && MoveIntoPlace(fd, tmp, file, replace);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes) { return WriteThroughTemp(file, bytes, true); }

bool WriteFileNew(const std::filesystem::path& file, std::string_view bytes) { return WriteThroughTemp(file, bytes, false); }

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

}  // namespace z102::core

// The file under a log: byte-addressed reads and writes on a POSIX file, with I/O result codes.
#include "log/BlockFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace z102::log {

namespace {

// Returns errno when the failed call set it, else fallback, so a failure never comes back as 0;
// each caller clears errno before its system call so a value left over from an earlier call is not
// reported.
int Errno(int fallback) { return errno != 0 ? errno : fallback; }

// Wraps a descriptor duplicated from a PosixBlockFile and closes it exactly once in the
// destructor, which is why copying is deleted. fdatasync through the duplicate flushes the data
// written through the original, since both refer to the same open file.
class PosixDataSync final : public DataSync {
public:
    explicit PosixDataSync(int fd) : fd_(fd) {}
    ~PosixDataSync() override { ::close(fd_); }
    PosixDataSync(const PosixDataSync&) = delete;
    PosixDataSync& operator=(const PosixDataSync&) = delete;

    int SyncData() override {
        errno = 0;
        return ::fdatasync(fd_) == 0 ? 0 : Errno(EIO);
    }

private:
    int fd_;
};

// fd_ becomes -1 after Close; from then on every method returns EBADF or does nothing, and the
// destructor does not close again.
class PosixBlockFile final : public BlockFile {
public:
    explicit PosixBlockFile(int fd) : fd_(fd) {}
    ~PosixBlockFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    PosixBlockFile(const PosixBlockFile&) = delete;
    PosixBlockFile& operator=(const PosixBlockFile&) = delete;

    // pread may move fewer bytes than asked, so the loop goes on from done until n bytes or end of
    // file, retrying on EINTR. Example: n = 100 with 60 bytes left past offset, the first pread
    // gives 60, the second 0, so it returns 0 with done = 60. On an error, done keeps the bytes
    // already read.
    int ReadAt(std::int64_t offset, void* buffer, std::size_t n, std::size_t& done) override {
        done = 0;
        if (fd_ < 0) return EBADF;
        if (offset < 0) return EINVAL;
        auto* p = static_cast<char*>(buffer);
        while (done < n) {
            errno = 0;
            const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Errno(EIO);
            }
            if (r == 0) break;  // end of file
            done += static_cast<std::size_t>(r);
        }
        return 0;
    }

    int WriteAt(std::int64_t offset, const void* buffer, std::size_t n, std::size_t& done) override {
        done = 0;
        if (fd_ < 0) return EBADF;
        if (offset < 0) return EINVAL;
        const auto* p = static_cast<const char*>(buffer);
        while (done < n) {
            errno = 0;
            const ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Errno(EIO);
            }
            // A pwrite that moves nothing would loop forever, so it ends the write as ENOSPC.
            if (r == 0) return ENOSPC;
            done += static_cast<std::size_t>(r);
        }
        return 0;
    }

    int Size(std::int64_t& size) override {
        size = 0;
        if (fd_ < 0) return EBADF;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Errno(EIO);
        size = static_cast<std::int64_t>(st.st_size);
        return 0;
    }

    void WillNeed(std::int64_t offset, std::size_t n) override {
        if (fd_ >= 0 && offset >= 0) ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
    }

    int Sync() override {
        if (fd_ < 0) return EBADF;
        return ::fsync(fd_) == 0 ? 0 : Errno(EIO);
    }

    std::unique_ptr<DataSync> MakeDataSync() override {
        if (fd_ < 0) return nullptr;
        // F_DUPFD_CLOEXEC sets close-on-exec on the duplicate, as O_CLOEXEC did on the original,
        // so a child process inherits neither.
        const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixDataSync>(fd);
    }

    Named NamedBy(const std::string& name) override {
        if (fd_ < 0) return Named::Same;
        struct stat mine {};
        if (::fstat(fd_, &mine) != 0) return Named::Same;
        struct stat there {};
        errno = 0;
        if (::stat(name.c_str(), &there) != 0) {
            // Gone with its folder, or the name leads nowhere now; any other failure tells nothing.
            return errno == ENOENT || errno == ENOTDIR ? Named::Gone : Named::Same;
        }
        // The same device and inode mean the name still leads to this open file; any other pair
        // means a different file now has the name.
        return there.st_dev == mine.st_dev && there.st_ino == mine.st_ino ? Named::Same : Named::Other;
    }

    int Close() override {
        if (fd_ < 0) return EBADF;
        // fd_ is cleared before close, so even a failing close leaves the object closed, and
        // close's error is passed on as the result.
        const int fd = fd_;
        fd_ = -1;
        // The lock goes with the descriptor.
        return ::close(fd) == 0 ? 0 : Errno(EIO);
    }

private:
    int fd_;
};

class PosixFiles final : public BlockFileSystem {
public:
    int Open(const std::string& name, OpenMode mode, std::unique_ptr<BlockFile>& file) override {
        file.reset();
        if (name.empty()) return ENOENT;
        int flags = O_CLOEXEC | O_NONBLOCK;  // never block on a FIFO or device named as a log
        switch (mode) {
            case OpenMode::ReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::ReadOnly:
                flags |= O_RDONLY;
                break;
            case OpenMode::Create:
                // No O_TRUNC: the file is emptied only after the lock shows nobody records into it.
                flags |= O_RDWR | O_CREAT;
                break;
            case OpenMode::CreateNew:
                flags |= O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        errno = 0;
        const int fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0) return Errno(EIO);
        // f owns the descriptor from here, so each early return below closes it through its
        // destructor.
        auto f = std::make_unique<PosixBlockFile>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) return Errno(EIO);
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return ENODEV;
        const int fl = ::fcntl(fd, F_GETFL);
        // O_NONBLOCK is only needed for the open itself; it is taken off once the file is known to
        // be regular, so the descriptor works as a plainly opened one.
        if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        if (mode != OpenMode::ReadOnly) {
            // One recorder per log file: a second instance may view it but not record into it.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EWOULDBLOCK : Errno(EIO);
            if (mode == OpenMode::Create && ::ftruncate(fd, 0) != 0) return Errno(EIO);
        }
        file = std::move(f);
        return 0;
    }

    int Rename(const std::string& from, const std::string& to) override {
        if (from.empty() || to.empty()) return ENOENT;
        errno = 0;
        // rename replaces an existing to in one step.
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Errno(EIO);
    }

    int Remove(const std::string& name) override {
        if (name.empty()) return ENOENT;
        errno = 0;
        return ::unlink(name.c_str()) == 0 ? 0 : Errno(EIO);
    }

    int MakeFolderOf(const std::string& name) override {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(name).parent_path();
        // A bare file name has no folder part, so there is nothing to make.
        if (folder.empty()) return 0;
        std::filesystem::create_directories(folder, ec);
        if (ec) return ec.value();
        // The final check gives ENOTDIR when the path still does not lead to a folder after
        // create_directories.
        return std::filesystem::is_directory(folder, ec) ? 0 : ENOTDIR;
    }

    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (from.empty() || to.empty()) return ENOENT;
        errno = 0;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // EINVAL, ENOSYS and ENOTSUP mean the flag or the call is not supported; any other error,
        // EEXIST among them, is the answer.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Errno(EIO);
        // A file system without the no-replace rename: a second link cannot replace either.
        errno = 0;
        // link fails with EEXIST when to exists, which keeps the no-replace rule.
        if (::link(from.c_str(), to.c_str()) != 0) return Errno(EIO);
        errno = 0;
        if (::unlink(from.c_str()) != 0) {
            // When the old name cannot be removed, the new link is undone so the file keeps its
            // one name, and the unlink error is returned.
            const int rc = Errno(EIO);
            ::unlink(to.c_str());
            return rc;
        }
        return 0;
    }
};

PosixFiles gPosixFiles;
BlockFileSystem* gFiles = &gPosixFiles;

}  // namespace

BlockFileSystem& Files() { return *gFiles; }

BlockFileSystem* InstallFiles(BlockFileSystem* fs) {
    BlockFileSystem* old = gFiles;
    // Installing null puts the POSIX files back; the old pointer is returned so a test can restore
    // it.
    gFiles = fs ? fs : &gPosixFiles;
    return old;
}

// These three codes mean the file is there but writing to it was refused, unlike ENOENT or
// EWOULDBLOCK.
bool IsNotWritable(int rc) { return rc == EACCES || rc == EROFS || rc == EPERM; }

}  // namespace z102::log

#pragma once
// The file under a log: byte-addressed reads and writes with I/O result codes (0 = success,
// else an errno value) and the count of bytes moved. Nothing raises. The log store reaches files
// only through this interface, so tests can put an in-memory or failing file underneath.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace z102::log {

// Makes the data written to a file durable, from a thread other than the one that writes it: it
// holds a handle of its own, so it shares nothing with the BlockFile it came from. Destroying it
// releases that handle.
class DataSync {
public:
    virtual ~DataSync() = default;
    // fdatasync: 0, or an errno value.
    virtual int SyncData() = 0;
};

class BlockFile {
public:
    virtual ~BlockFile() = default;
    // Reads up to n bytes at offset; reading past the end is no error (done tells how many).
    virtual int ReadAt(std::int64_t offset, void* buffer, std::size_t n, std::size_t& done) = 0;
    // Writes n bytes at offset; fewer than n written is an error (ENOSPC when nothing else is known).
    virtual int WriteAt(std::int64_t offset, const void* buffer, std::size_t n, std::size_t& done) = 0;
    virtual int Size(std::int64_t& size) = 0;
    // Asks the system to read n bytes at offset ahead, without waiting for them: a hint, which a
    // file may ignore.
    virtual void WillNeed(std::int64_t offset, std::size_t n) {
        (void)offset;
        (void)n;
    }
    // Makes what was written durable before the caller goes on (the header only ever describes
    // blocks that reached the disk).
    virtual int Sync() = 0;
    // A handle for syncing this file's data from another thread; null when none can be made now.
    // While it lives it keeps the file's lock.
    virtual std::unique_ptr<DataSync> MakeDataSync() = 0;
    // Closes the file; the result tells whether the data written reached it. Further calls fail.
    virtual int Close() = 0;
    // Whether name still names this open file: another process may have deleted it, put another
    // file in its place or removed its folder. A file that cannot tell answers Same.
    enum class Named { Same, Gone, Other };
    virtual Named NamedBy(const std::string& name) {
        (void)name;
        return Named::Same;
    }
};

enum class OpenMode {
    ReadWrite,  // an existing file, locked for recording
    ReadOnly,   // an existing file, for reading beside the recorder (no lock)
    Create,     // created or emptied, locked for recording; a file another instance records into is left alone
    CreateNew,  // created, locked for recording; EEXIST when the name is taken
};

class BlockFileSystem {
public:
    virtual ~BlockFileSystem() = default;
    // Opens name. Results the store tells apart: ENOENT (missing), EACCES/EROFS/EPERM (not
    // writable), EWOULDBLOCK (another process records into it), EISDIR/ENODEV (not a regular file).
    virtual int Open(const std::string& name, OpenMode mode, std::unique_ptr<BlockFile>& file) = 0;
    // Renames from to to, but never over an existing file: EEXIST when to exists.
    virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
    // Renames from to to, replacing a file of that name.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Removes the file name.
    virtual int Remove(const std::string& name) = 0;
    // Makes the folder of the file name, with the folders above it that are missing: 0 when it
    // exists afterwards.
    virtual int MakeFolderOf(const std::string& name) = 0;
};

// The file system in use: POSIX files unless a test installed another. Returns the previous one.
BlockFileSystem& Files();
BlockFileSystem* InstallFiles(BlockFileSystem* fs);

// Whether an open result means "the file exists but may not be written".
bool IsNotWritable(int rc);

}  // namespace z102::log

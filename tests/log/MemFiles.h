#pragma once
// An in-memory file system under the log store, with faults to inject: a full disk, writes that
// fail after a number of writes (torn: a failing write may still put some bytes down), read errors
// at an offset, reads that end early (a truncated file), files that may not be written, files
// that another process records into (held lock), data syncs that fail, renames that fail.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log/BlockFile.h"

namespace z102::testing {

class MemFiles final : public log::BlockFileSystem {
public:
    struct File {
        std::vector<std::uint8_t> bytes;
        bool readOnly = false;          // opening for writing gives EACCES
        bool lockedByOther = false;     // another process records into it
        const void* lockHolder = nullptr;
    };

    std::map<std::string, std::shared_ptr<File>> files;

    // Faults.
    std::int64_t diskSpace = -1;        // a file cannot grow beyond this many bytes (-1: no limit)
    int writesLeft = -1;                // successful writes left before every write fails with EIO (-1: no limit)
    std::size_t tornBytes = 0;          // bytes a failing write still puts down
    std::int64_t readErrorAt = -1;      // a read that covers this offset fails with EIO
    std::int64_t readEnd = -1;          // reads see the file end here (-1: its real end)
    int syncResult = 0;
    int dataSyncResult = 0;             // result of a sync from the background syncer
    int renameResult = 0;               // a rename fails with this (0: it works)
    // diskSpace limits only the files whose names begin with this (empty: every file), so that a
    // copy can go to another disk with room.
    std::string fullDisk;
    // Folders that are gone: creating a file in one fails (ENOENT) until MakeFolderOf makes it.
    std::vector<std::string> goneFolders;
    int closeResult = 0;

    // Counters.
    int writes = 0;
    int reads = 0;
    int opens = 0;
    std::atomic<int> dataSyncs{0};      // syncs run by the background syncer
    // Offsets and sizes of the writes, oldest first.
    std::vector<std::pair<std::int64_t, std::size_t>> writeLog;

    std::vector<std::uint8_t>& Bytes(const std::string& name) { return Get(name)->bytes; }
    bool Exists(const std::string& name) const { return files.count(name) != 0; }
    std::shared_ptr<File> Get(const std::string& name) {
        auto& f = files[name];
        if (!f) f = std::make_shared<File>();
        return f;
    }
    void Put(const std::string& name, std::vector<std::uint8_t> bytes) { Get(name)->bytes = std::move(bytes); }

    int Open(const std::string& name, log::OpenMode mode, std::unique_ptr<log::BlockFile>& out) override {
        ++opens;
        out.reset();
        auto it = files.find(name);
        if (mode == log::OpenMode::CreateNew && it != files.end()) return EEXIST;
        if (it == files.end()) {
            if (mode != log::OpenMode::Create && mode != log::OpenMode::CreateNew) return ENOENT;
            if (InGoneFolder(name)) return ENOENT;
            it = files.emplace(name, std::make_shared<File>()).first;
        }
        const auto f = it->second;
        auto h = std::make_unique<Handle>(*this, f, mode == log::OpenMode::ReadOnly);
        if (mode != log::OpenMode::ReadOnly) {
            if (f->readOnly) return EACCES;
            if (f->lockedByOther || f->lockHolder != nullptr) return EWOULDBLOCK;
            f->lockHolder = h.get();
            if (mode == log::OpenMode::Create) f->bytes.clear();
        }
        out = std::move(h);
        return 0;
    }

    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (renameResult != 0) return renameResult;
        auto it = files.find(from);
        if (it == files.end()) return ENOENT;
        if (files.count(to) != 0) return EEXIST;
        auto f = it->second;
        files.erase(it);
        files.emplace(to, std::move(f));
        return 0;
    }

    int Rename(const std::string& from, const std::string& to) override {
        if (renameResult != 0) return renameResult;
        auto it = files.find(from);
        if (it == files.end()) return ENOENT;
        auto f = it->second;
        files.erase(it);
        files[to] = std::move(f);
        return 0;
    }

    int Remove(const std::string& name) override { return files.erase(name) != 0 ? 0 : ENOENT; }

    int MakeFolderOf(const std::string& name) override {
        const std::string folder = name.substr(0, name.rfind('/') + 1);
        goneFolders.erase(std::remove_if(goneFolders.begin(), goneFolders.end(),
                                         [&](const std::string& g) { return folder.rfind(g, 0) == 0; }),
                          goneFolders.end());
        return 0;
    }

    // Takes a folder away with every file in it (an open handle keeps its file).
    void RemoveFolder(const std::string& folder) {
        for (auto it = files.begin(); it != files.end();) it = it->first.rfind(folder, 0) == 0 ? files.erase(it) : std::next(it);
        goneFolders.push_back(folder);
    }

private:
    bool InGoneFolder(const std::string& name) const {
        for (const auto& g : goneFolders)
            if (name.rfind(g, 0) == 0) return true;
        return false;
    }

    class DataSyncHandle final : public log::DataSync {
    public:
        DataSyncHandle(std::atomic<int>& count, int result) : count_(count), result_(result) {}
        int SyncData() override {
            ++count_;
            return result_;
        }

    private:
        std::atomic<int>& count_;
        int result_;
    };

    class Handle final : public log::BlockFile {
    public:
        Handle(MemFiles& fs, std::shared_ptr<File> f, bool ro) : fs_(fs), f_(std::move(f)), ro_(ro) {}
        ~Handle() override { Release(); }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        int ReadAt(std::int64_t offset, void* buffer, std::size_t n, std::size_t& done) override {
            done = 0;
            if (!f_) return EBADF;
            ++fs_.reads;
            if (fs_.readErrorAt >= 0 && fs_.readErrorAt >= offset && fs_.readErrorAt < offset + static_cast<std::int64_t>(n)) return EIO;
            std::int64_t end = static_cast<std::int64_t>(f_->bytes.size());
            if (fs_.readEnd >= 0) end = std::min(end, fs_.readEnd);
            if (offset >= end) return 0;
            done = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), end - offset));
            std::memcpy(buffer, f_->bytes.data() + offset, done);
            return 0;
        }

        int WriteAt(std::int64_t offset, const void* buffer, std::size_t n, std::size_t& done) override {
            done = 0;
            if (!f_) return EBADF;
            if (ro_) return EBADF;
            ++fs_.writes;
            fs_.writeLog.emplace_back(offset, n);
            std::size_t allowed = n;
            int rc = 0;
            if (fs_.writesLeft == 0) {
                allowed = std::min(n, fs_.tornBytes);
                rc = EIO;
            } else if (fs_.writesLeft > 0) {
                --fs_.writesLeft;
            }
            if (fs_.diskSpace >= 0 && offset + static_cast<std::int64_t>(allowed) > fs_.diskSpace && OnFullDisk()) {
                const std::int64_t room = std::max<std::int64_t>(0, fs_.diskSpace - offset);
                allowed = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(allowed)));
                rc = ENOSPC;
            }
            if (allowed > 0) {
                const std::size_t end = static_cast<std::size_t>(offset) + allowed;
                if (f_->bytes.size() < end) f_->bytes.resize(end, 0);
                std::memcpy(f_->bytes.data() + offset, buffer, allowed);
            }
            done = allowed;
            return rc;
        }

        int Size(std::int64_t& size) override {
            size = f_ ? static_cast<std::int64_t>(f_->bytes.size()) : 0;
            return f_ ? 0 : EBADF;
        }
        int Sync() override { return f_ ? fs_.syncResult : EBADF; }
        // The result is taken now, on the writing thread: the syncer's thread touches nothing shared
        // but the counter.
        std::unique_ptr<log::DataSync> MakeDataSync() override {
            if (!f_) return nullptr;
            return std::make_unique<DataSyncHandle>(fs_.dataSyncs, fs_.dataSyncResult);
        }
        int Close() override {
            if (!f_) return EBADF;
            Release();
            return fs_.closeResult;
        }
        Named NamedBy(const std::string& name) override {
            const auto it = fs_.files.find(name);
            if (it == fs_.files.end()) return Named::Gone;
            return it->second == f_ ? Named::Same : Named::Other;
        }

    private:
        // Whether this file lies on the disk that diskSpace limits.
        bool OnFullDisk() const {
            if (fs_.fullDisk.empty()) return true;
            for (const auto& [name, f] : fs_.files)
                if (f == f_) return name.rfind(fs_.fullDisk, 0) == 0;
            return true;
        }
        void Release() {
            if (f_ && f_->lockHolder == this) f_->lockHolder = nullptr;
            f_.reset();
        }
        MemFiles& fs_;
        std::shared_ptr<File> f_;
        bool ro_;
    };
};

}  // namespace z102::testing

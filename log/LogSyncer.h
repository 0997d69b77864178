#pragma once
// The background syncer of the log: one thread that makes what the recorder wrote durable
// (fdatasync), so the window's thread never waits for the disk while recording goes on. The
// recorder hands it one job at a time and reads the result from an atomic at its next tick.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "log/BlockFile.h"

namespace z102::log {

class LogSyncer {
public:
    LogSyncer() = default;
    ~LogSyncer();
    LogSyncer(const LogSyncer&) = delete;
    LogSyncer& operator=(const LogSyncer&) = delete;

    // Starts one sync through job (its handle is released when the sync is done). False, and
    // nothing started, while the previous one still runs or when job is null.
    bool Start(std::unique_ptr<DataSync> job);
    // When the sync started last has ended: true, rc its result (0 or an errno value), and the
    // syncer is free again. False while it runs or when none was started. Never blocks.
    bool Poll(int& rc);
    // Waits until no sync runs; the file's handle is released then. Returns the result of a sync
    // that ended and was not taken by Poll (0 when none). Called before the file is closed, so that
    // no second handle keeps its lock.
    int Drain();

private:
    enum : int { kIdle = 0, kRunning = 1, kDone = 2 };

    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::unique_ptr<DataSync> job_;     // handed over, not yet taken by the thread
    bool stop_ = false;
    std::atomic<int> state_{kIdle};
    std::atomic<int> result_{0};
    std::thread thread_;                // started with the first job
};

}  // namespace z102::log

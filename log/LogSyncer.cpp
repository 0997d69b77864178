// The background syncer of the log: one thread, one job at a time.

#include "log/LogSyncer.h"

namespace z102::log {

// Sets stop_ under the mutex so Run's wait sees it, then wakes and joins the thread; a job already
// handed over is still synced first, as Run returns only when job_ is empty.
LogSyncer::~LogSyncer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LogSyncer::Start(std::unique_ptr<DataSync> job) {
    // A result not yet taken by Poll or Drain leaves state kDone, which also refuses a new start.
    if (!job || state_.load(std::memory_order_acquire) != kIdle) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return false;
        job_ = std::move(job);
        state_.store(kRunning, std::memory_order_release);
        // The thread is made once, with the first job; later jobs reach it through wake_.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return true;
}

bool LogSyncer::Poll(int& rc) {
    // The acquire load pairs with Run's release store of kDone, so result_ holds that sync's
    // value.
    if (state_.load(std::memory_order_acquire) != kDone) return false;
    rc = result_.load(std::memory_order_relaxed);
    state_.store(kIdle, std::memory_order_release);
    return true;
}

int LogSyncer::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A state of kIdle also ends the wait, and the result is then 0.
    done_.wait(lock, [this] { return state_.load(std::memory_order_acquire) != kRunning; });
    const int rc = state_.load(std::memory_order_acquire) == kDone ? result_.load(std::memory_order_relaxed) : 0;
    state_.store(kIdle, std::memory_order_release);
    return rc;
}

void LogSyncer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
        if (!job_) return;  // stopped with nothing to do
        std::unique_ptr<DataSync> job = std::move(job_);
        // The mutex is not held during the sync, so callers that take it do not wait on the disk.
        lock.unlock();
        const int rc = job->SyncData();
        job.reset();  // the handle goes before anyone is told that the sync has ended
        lock.lock();
        result_.store(rc, std::memory_order_relaxed);
        state_.store(kDone, std::memory_order_release);
        done_.notify_all();
    }
}

}  // namespace z102::log

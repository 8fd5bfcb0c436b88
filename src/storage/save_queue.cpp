/*
 * Runs posted jobs either at once in post() or on one worker thread fed through a mutex-guarded
 * deque. post appends a job, after dropping waiting jobs of the same key when asked, and wakes the
 * worker. work takes jobs from the front and runs each one unlocked with running_ set; it signals
 * idle_ when the deque is empty. The destructor sets stopping_, and the worker still runs every
 * queued job before it returns.
 */
#include "storage/save_queue.h"

#include <algorithm>
#include <utility>

namespace billable {

SaveQueue::SaveQueue(bool threaded, std::function<void()> finished)
    : threaded_(threaded), finished_(std::move(finished)) {
    if (threaded_) thread_ = std::thread([this] { work(); });
}

SaveQueue::~SaveQueue() {
    if (!threaded_) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SaveQueue::post(const std::string& key, std::function<void()> job, bool supersedes) {
    if (!threaded_) {
        job();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (supersedes)
            std::erase_if(jobs_, [&](const Job& waiting) { return waiting.key == key; });
        jobs_.push_back({key, std::move(job)});
    }
    wake_.notify_one();
}

void SaveQueue::waitUntilIdle() {
    if (!threaded_) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

std::size_t SaveQueue::pending() const {
    const std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

void SaveQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Returns only when the deque is empty, so stopping never drops queued writes.
        if (jobs_.empty()) return;  // stopping, with nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        // Unlocked while the job runs, so post() can queue new jobs meanwhile.
        lock.unlock();
        job.run();
        if (finished_) finished_();
        lock.lock();
        running_ = false;
        // Notified only when running_ is false and the deque is empty, which is exactly what
        // waitUntilIdle waits for.
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace billable

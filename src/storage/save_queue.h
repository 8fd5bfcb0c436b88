#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace billable {

// Runs the writes of the data files one after another, in the order they were handed over: on a
// thread of its own, so that the window never waits for the disk, or (without one) at once on the
// caller's thread. A write handed over while an older one of the same file still waits its turn
// may take that one's place: the newer bytes hold everything the older ones did.
class SaveQueue {
public:
    // `finished`: called on the queue's thread after each job it ran (it may only hand something
    // over to another thread). Without `threaded`, jobs run inside post() and nothing is called.
    explicit SaveQueue(bool threaded, std::function<void()> finished = {});
    // Runs what is still queued, then ends the thread.
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    bool threaded() const { return threaded_; }
    // Queues `job` under `key` (the file it writes). With `supersedes`, the jobs of that key still
    // waiting are dropped first.
    void post(const std::string& key, std::function<void()> job, bool supersedes = false);
    // Returns once every job handed over so far has run.
    void waitUntilIdle();
    // Jobs waiting or running.
    std::size_t pending() const;

private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };

    void work();

    const bool threaded_;
    std::function<void()> finished_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: started once everything above is ready
};

}  // namespace billable

// A WorkQueue on a thread of its own, for blocking calls that must not stall a shared pool. Work
// runs in order; the destructor runs what is still queued, then joins the thread.
#pragma once

#include "VoverAvu/Support/WorkQueue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace monitor {

class WorkerThread final : public voveravu::WorkQueue {
public:
    WorkerThread();
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void post(std::function<void()> work) override;
    // Waits for `work` to run on the thread; on the thread itself it runs at once.
    void sync(const std::function<void()>& work) override;
    bool isCurrent() const override;
    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration, std::function<void()>) override {
        return nullptr;
    }

private:
    void loop();

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace monitor

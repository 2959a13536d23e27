// The program's main queue on Qt's event loop: work posted from any thread runs on the GUI thread,
// and `run` is the application's event loop. Make it on the GUI thread after the QApplication.
#pragma once

#include "VoverAvu/Support/MainQueue.hpp"

#include <atomic>
#include <memory>

class QObject;

namespace monitor {

class QtMainQueue final : public voveravu::MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(std::function<void()> work) override;
    // On the GUI thread the work runs at once; from another thread the call waits for the loop.
    void sync(const std::function<void()>& work) override;
    bool isCurrent() const override;
    // A QTimer on the GUI thread; cancel and drop it there.
    std::unique_ptr<Timer> every(std::chrono::steady_clock::duration interval,
                                 std::function<void()> tick) override;
    void run() override;
    void stop() override;

private:
    std::unique_ptr<QObject> context_; // lives on the GUI thread; posted work runs in its name
    std::atomic<bool> stopped_ = false;
};

} // namespace monitor

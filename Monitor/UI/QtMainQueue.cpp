/*
 * Runs work on the GUI thread through an object that lives there: Qt delivers calls made in its
 * name to that thread's event loop. Work posted before the loop runs waits in Qt's queue.
 * Destroying the object drops the calls still waiting.
 */
#include "Monitor/UI/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace monitor {

namespace {

class QtTimer final : public voveravu::WorkQueue::Timer {
public:
    QtTimer(std::chrono::steady_clock::duration interval, std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
        timer_.start();
    }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void QtMainQueue::sync(const std::function<void()>& work) {
    // A blocking queued call to the caller's own thread would deadlock, so there the work runs
    // directly.
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        context_.get(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

bool QtMainQueue::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

std::unique_ptr<voveravu::WorkQueue::Timer> QtMainQueue::every(std::chrono::steady_clock::duration interval,
                                                               std::function<void()> tick) {
    return std::make_unique<QtTimer>(interval, std::move(tick));
}

void QtMainQueue::run() {
    if (stopped_) return;
    QCoreApplication::exec();
}

void QtMainQueue::stop() {
    // Flag first, then exit: a stop before run makes run return at once, and the exit from one
    // that falls between its check and exec is still queued when the loop starts.
    stopped_ = true;
    post([] { QCoreApplication::exit(0); });
}

} // namespace monitor

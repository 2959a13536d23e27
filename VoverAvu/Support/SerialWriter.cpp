#include "VoverAvu/Support/SerialWriter.hpp"

#include "VoverAvu/Support/WorkQueue.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace voveravu {

struct SerialWriter::State {
    std::filesystem::path file;
    AtomicFile::Access access;
    FileLog log;

    std::mutex writing; // held for the whole of one write: writes never overlap
    mutable std::mutex lock;
    std::optional<Bytes> pending; // the newest bytes not yet taken by a write
    bool posted = false;          // a write job waits on the queue
    std::error_code lastError;

    // Takes the newest pending bytes and writes them; nothing when another write took them.
    void writePending() {
        std::lock_guard write(writing);
        std::optional<Bytes> bytes;
        {
            std::lock_guard guard(lock);
            bytes.swap(pending);
            posted = false;
        }
        if (!bytes) return;
        const std::error_code error = AtomicFile::write(file, *bytes, access);
        {
            std::lock_guard guard(lock);
            lastError = error;
        }
        if (!error) return;
        logSaveFailure(log, file, error);
    }
};

SerialWriter::SerialWriter(std::filesystem::path file, std::shared_ptr<WorkQueue> queue,
                           AtomicFile::Access access, FileLog log)
    : state_(std::make_shared<State>()), queue_(std::move(queue)) {
    state_->file = std::move(file);
    state_->access = access;
    state_->log = std::move(log);
}

SerialWriter::~SerialWriter() {
    flush();
}

const std::filesystem::path& SerialWriter::file() const {
    return state_->file;
}

void SerialWriter::save(Bytes bytes) {
    bool post = false;
    {
        std::lock_guard guard(state_->lock);
        state_->pending = std::move(bytes);
        post = !state_->posted;
        state_->posted = true;
    }
    // The job holds the state, not the writer: it may run after the writer is gone, and then finds
    // nothing left to write.
    if (post) queue_->post([state = state_] { state->writePending(); });
}

void SerialWriter::flush() {
    state_->writePending();
}

std::error_code SerialWriter::lastError() const {
    std::lock_guard guard(state_->lock);
    return state_->lastError;
}

} // namespace voveravu

// Saves one file through AtomicFile on a work queue, so two saves of the file never overlap and
// the newest bytes land last. A save handed in while an earlier one still waits replaces it: only
// the newest content matters. Hand in saves from any thread; one writer per file.
#pragma once

#include "VoverAvu/Support/AtomicFile.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

namespace voveravu {

class WorkQueue;

class SerialWriter {
public:
    // Failed writes are logged (the file and the reason) and kept as `lastError`.
    SerialWriter(std::filesystem::path file, std::shared_ptr<WorkQueue> queue,
                 AtomicFile::Access access = AtomicFile::Access::shared, FileLog log = {});
    // Writes what still waits, on the calling thread.
    ~SerialWriter();
    SerialWriter(const SerialWriter&) = delete;
    SerialWriter& operator=(const SerialWriter&) = delete;

    const std::filesystem::path& file() const;
    void save(Bytes bytes);
    // Returns once every save handed in before the call is on disk or has failed; writes on the
    // calling thread what the queue has not started yet.
    void flush();
    // The error of the last write, cleared by a successful one.
    std::error_code lastError() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<WorkQueue> queue_;
};

} // namespace voveravu

// Threads kept for a whole run of the builtin engine: each pedigree's peels are spread over
// them, and no thread is started for a pedigree that cannot keep it busy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "program_frame.h"

namespace duokin {

using corvane::usable_processors;

/// Up to a number of threads, the calling one among them, that run the tasks of one call of
/// run() at a time. Helpers are started as a call first needs them and kept to the end.
class Workers {
  public:
    /// At most `threads` threads at work, and never more than usable_processors().
    explicit Workers(int threads);
    /// Stops and joins the helpers.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs task(k) for every k below count, on at most `threads` threads (and no more than
    /// count), and returns when all have ended; the first exception a task throws stops the
    /// tasks not yet begun and is thrown again here. A helper that cannot be started leaves
    /// its share to the others.
    void run(std::size_t count, std::size_t threads,
             const std::function<void(std::size_t)>& task);

  private:
    struct Batch {
        const std::function<void(std::size_t)>* task;
        std::size_t count;
        std::size_t helpers;    // helpers that may join the calling thread
        std::size_t joined;     // helpers that did
        std::size_t taken = 0;  // tasks begun
        std::size_t ended = 0;  // tasks ended
        std::exception_ptr failure;
    };

    void help();
    void work(std::unique_lock<std::mutex>& lock, Batch& batch);

    std::size_t most_;  // threads at work, the calling one included
    std::vector<std::thread> helpers_;
    std::mutex lock_;
    std::condition_variable wake_;   // a batch with tasks left, or the end
    std::condition_variable ended_;  // a task of the batch ended
    Batch* batch_ = nullptr;
    bool stopping_ = false;
};

}  // namespace duokin

/*
 * Spreads the numbered tasks of one batch over the calling thread and its helpers. run keeps the
 * batch on its own stack and publishes it through batch_; helpers waiting in help join it and draw
 * task numbers in work, all counters being guarded by lock_. As batch_ holds one batch, calls of
 * run must not overlap.
 */
#include "workers.h"

#include <algorithm>
#include <system_error>

namespace duokin {

Workers::Workers(int threads)
    : most_(static_cast<std::size_t>(std::clamp(threads, 1, usable_processors()))) {}

Workers::~Workers() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

// Takes the batch's tasks one by one while any is left; the lock is held between tasks.
void Workers::work(std::unique_lock<std::mutex>& lock, Batch& batch) {
    while (batch.taken < batch.count) {
        const std::size_t k = batch.taken++;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*batch.task)(k);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !batch.failure) {
            batch.failure = failure;
            // Lowering count to the tasks already taken keeps new ones from starting; those
            // running still finish, and their failures are dropped.
            batch.count = batch.taken;
        }
        if (++batch.ended == batch.taken) ended_.notify_all();
    }
}

void Workers::help() {
    std::unique_lock lock(lock_);
    while (true) {
        wake_.wait(lock, [&] {
            return stopping_ ||
                   (batch_ && batch_->taken < batch_->count && batch_->joined < batch_->helpers);
        });
        if (stopping_) return;
        ++batch_->joined;
        work(lock, *batch_);
    }
}

void Workers::run(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& task) {
    const std::size_t wanted = std::min({count, threads, most_});
    // The calling thread counts as one: with 4 wanted and 1 helper present, t runs over 2 and 3
    // and starts two more.
    for (std::size_t t = helpers_.size() + 1; t < wanted; ++t) {
        try {
            helpers_.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    // An empty batch has wanted 0, and subtracting 1 from that would wrap around.
    const std::size_t helping = std::min(wanted > 0 ? wanted - 1 : 0, helpers_.size());
    Batch batch{&task, count, helping, 0, 0, 0, nullptr};
    std::unique_lock lock(lock_);
    batch_ = &batch;
    for (std::size_t t = 0; t < helping; ++t) wake_.notify_one();
    work(lock, batch);
    // Helpers that wake after the last task find none left and wait for the next batch.
    ended_.wait(lock, [&] { return batch.ended == batch.taken; });
    batch_ = nullptr;
    if (batch.failure) std::rethrow_exception(batch.failure);
}

}  // namespace duokin

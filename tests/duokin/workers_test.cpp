/*
 * Drives one Workers object through several batches in a row, counting task runs and collecting
 * the ids of the threads that ran them. The tasks run concurrently, so what they share is atomic
 * or guarded by a mutex. The checks read it after run returns or throws, which relies on no task
 * still being active then.
 */
#include "workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace duokin {
namespace {

TEST(Workers, RunEveryTaskOnceOnNoMoreThreadsThanTasksOrProcessors) {
    for (const int threads : {1, 4, 1024}) {
        Workers workers(threads);
        // Batches of several sizes on the same workers: the threads are kept between them.
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                        std::size_t{200}, std::size_t{2}}) {
            std::vector<std::atomic<int>> runs(count);
            std::mutex lock;
            std::set<std::thread::id> seen;
            workers.run(count, 1000, [&](std::size_t k) {
                ++runs[k];
                // Tasks on different threads insert into the one set, which std::set does not
                // allow without a lock.
                const std::lock_guard guard(lock);
                seen.insert(std::this_thread::get_id());
            });
            for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k], 1) << k;
            // With 3 tasks and 4 threads on 8 processors the bound is 3; with no tasks it is 0, so
            // seen must stay empty.
            const auto most = std::min({count, static_cast<std::size_t>(threads),
                                        static_cast<std::size_t>(usable_processors())});
            // Only an upper bound, since a few threads may finish every task before the others get
            // one.
            EXPECT_LE(seen.size(), most) << threads << " threads, " << count << " tasks";
        }
        // A batch held to one thread runs on the calling one.
        std::set<std::thread::id> seen;
        workers.run(50, 1, [&](std::size_t) { seen.insert(std::this_thread::get_id()); });
        EXPECT_EQ(seen, std::set{std::this_thread::get_id()});
    }
}

TEST(Workers, AFailingTaskIsThrownAgainAndTheWorkersGoOn) {
    Workers workers(4);
    for (const std::size_t threads : {1, 4}) {
        std::atomic<int> begun = 0;
        EXPECT_THROW(workers.run(1000, threads,
                                 [&](std::size_t k) {
                                     ++begun;
                                     if (k == 0) throw std::runtime_error("task 0");
                                 }),
                     std::runtime_error);
        // On the calling thread alone no task begins after the one that failed.
        if (threads == 1) {
            // Exactly 1 also shows that task 0 came first.
            EXPECT_EQ(begun, 1);
        }
        std::atomic<int> ran = 0;
        workers.run(100, threads, [&](std::size_t) { ++ran; });
        EXPECT_EQ(ran, 100);
    }
}

}  // namespace
}  // namespace duokin

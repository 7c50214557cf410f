#include "run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "format.h"
#include "multipoint_scan.h"
#include "scan.h"

namespace duoscan {

namespace {

// Families whose rows may wait for the writer at once, by thread; more in a multipoint run,
// whose tasks are whole chromosomes of very different sizes, so that a large family being
// written leaves the threads families to go on with.
constexpr std::size_t kFamiliesPerThread = 1;
constexpr std::size_t kMultipointFamiliesPerThread = 8;
constexpr std::chrono::milliseconds kWait(100);

struct FamilyWork {
    FamilyPlan plan;
    int first_ibdid = 1;
    std::array<std::once_flag, 2> once;          // autosomal, X
    std::array<FamilyValues, 2> expected;        // autosomal, X
    std::vector<Chunk> chunks;                   // by marker
    std::unique_ptr<std::atomic<bool>[]> ready;  // by marker: its chunk is computed
};

class Scan {
  public:
    Scan(const readers::Study& study, bool solar, int threads, const MultipointPlan* multipoint)
        : study_(study),
          solar_(solar),
          multipoint_(multipoint),
          markers_(multipoint != nullptr && multipoint->grid ? multipoint->loci.size()
                                                             : study.markers.size()),
          per_family_(multipoint != nullptr ? multipoint->chromosomes.size() : markers_),
          total_(study.families.size() * per_family_),
          window_((multipoint != nullptr ? kMultipointFamiliesPerThread : kFamiliesPerThread) *
                      static_cast<std::size_t>(threads) +
                  1),
          inner_(std::max<std::size_t>(
              1, static_cast<std::size_t>(threads) / std::max<std::size_t>(total_, 1))),
          work_(study.families.size()) {}

    // The helpers' loop: tasks until none is left or the run stops.
    void help() {
        try {
            while (const std::optional<std::size_t> task = take(true)) compute(*task);
        } catch (...) {
            const std::lock_guard lock(lock_);
            if (!failure_) failure_ = std::current_exception();
            stop_ = true;
            ready_.notify_all();
        }
    }

    // The calling thread's loop: writes each family when whole, computing while it waits.
    ScanSummary write(OutputSet& outputs, Progress& progress) {
        ScanSummary summary;
        for (std::size_t f = 0; f < work_.size(); ++f) {
            prepare(f + window_);
            // Each marker's rows go out as soon as those before them have: memory holds the
            // chunks computed out of order, not a family's every marker.
            for (std::size_t m = 0; m < markers_; ++m) {
                wait_for(*work_[f], m, progress);
                Chunk& chunk = work_[f]->chunks[m];
                outputs.write(chunk, m);
                summary.beyond_budget += chunk.beyond_budget;
                if (chunk.rows == 0) {
                    ++summary.left_out;
                } else {
                    ++summary.computed;
                    summary.rows += chunk.rows;
                }
                if (!chunk.left_out.empty()) {
                    progress.clear();
                    std::fprintf(stderr, "duoscan: %s\n", chunk.left_out.c_str());
                }
                // Moved out to be freed: assigning an empty chunk would keep the strings' memory.
                const Chunk written = std::move(chunk);
            }
            work_[f].reset();
        }
        progress.clear();
        return summary;
    }

    // Ends the helpers' loops, as when every task is taken.
    void stop() {
        const std::lock_guard lock(lock_);
        stop_ = true;
        ready_.notify_all();
    }

  private:
    // Computes tasks, or waits, until marker m of work is computed.
    void wait_for(const FamilyWork& work, std::size_t m, Progress& progress) {
        while (!work.ready[m]) {
            if (const std::optional<std::size_t> task = take(false)) {
                compute(*task);
            } else {
                std::unique_lock lock(lock_);
                finished_.wait_for(lock, kWait,
                                   [&] { return work.ready[m] || failure_ != nullptr; });
                if (failure_) std::rethrow_exception(failure_);
            }
            progress.update(tasks_done_, total_, rows_done_);
        }
    }

    int inner() const { return static_cast<int>(inner_); }

    // Makes the families before limit ready for their tasks.
    void prepare(std::size_t limit) {
        const std::lock_guard lock(lock_);
        for (limit = std::min(limit, work_.size()); prepared_ < limit; ++prepared_) {
            auto work = std::make_unique<FamilyWork>();
            work->plan = plan_family(study_.families[prepared_]);
            work->first_ibdid = next_ibdid_;
            work->chunks.resize(markers_);
            work->ready = std::make_unique<std::atomic<bool>[]>(markers_);
            next_ibdid_ += static_cast<int>(study_.families[prepared_].persons.size());
            work_[prepared_] = std::move(work);
        }
        ready_.notify_all();
    }

    // The next task of a prepared family; waits for one when wait is set, else gives none.
    std::optional<std::size_t> take(bool wait) {
        std::unique_lock lock(lock_);
        while (true) {
            if (stop_ || next_ == total_) return std::nullopt;
            if (next_ < prepared_ * per_family_) return next_++;
            if (!wait) return std::nullopt;
            ready_.wait(lock);
        }
    }

    // Computes every written locus of chromosome c of family f at once.
    void compute_chromosome(std::size_t f, std::size_t c) {
        FamilyWork& work = *work_[f];
        const readers::StudyFamily& family = study_.families[f];
        const ChromosomeWalk& walk = multipoint_->chromosomes[c];
        const bool x_linked = study_.markers[walk.first_marker].x_linked;
        std::call_once(work.once[x_linked ? 1 : 0], [&] {
            work.expected[x_linked ? 1 : 0] = expected_values(family, work.plan, x_linked, inner());
        });
        const FamilyValues& expected = work.expected[x_linked ? 1 : 0];
        std::vector<Chunk> chunks;
        if (!expected.fault.empty()) {
            chunks.resize(walk.end_written - walk.first_written);
            if (walk.first_written == 0) {
                chunks[0].left_out =
                    "family " + family.id + ": " + expected.fault + ": left out at every marker";
            }
        } else {
            chunks = multipoint_chunks(study_, f, work.plan, *multipoint_, c, expected, solar_,
                                       work.first_ibdid, inner());
        }
        for (std::size_t r = 0; r < chunks.size(); ++r) {
            rows_done_ += chunks[r].rows;
            work.chunks[walk.first_written + r] = std::move(chunks[r]);
        }
        ++tasks_done_;
        const std::lock_guard lock(lock_);
        for (std::size_t m = walk.first_written; m < walk.end_written; ++m) work.ready[m] = true;
        finished_.notify_all();
    }

    void compute(std::size_t task) {
        const std::size_t f = task / per_family_;
        if (multipoint_ != nullptr) return compute_chromosome(f, task % per_family_);
        const std::size_t m = task % markers_;
        FamilyWork& work = *work_[f];
        const readers::StudyFamily& family = study_.families[f];
        const readers::StudyMarker& marker = study_.markers[m];
        const std::size_t x = marker.x_linked ? 1 : 0;
        std::call_once(work.once[x], [&] {
            work.expected[x] = expected_values(family, work.plan, marker.x_linked, inner());
        });
        const FamilyValues& expected = work.expected[x];
        Chunk chunk;
        if (!expected.fault.empty()) {
            // A fault of the pedigree itself is named once, at the family's first marker.
            if (m == 0) {
                chunk.left_out =
                    "family " + family.id + ": " + expected.fault + ": left out at every marker";
            }
        } else {
            const FamilyValues observed =
                observed_values(family, work.plan, marker, m, expected, inner());
            if (observed.fault.empty()) {
                chunk = format_rows(family, work.plan, marker, observed, expected, solar_,
                                    work.first_ibdid);
                // Compressed here, on the thread that computed it.
                if (!chunk.solar.empty()) chunk.solar = gzip_member(chunk.solar);
            } else {
                chunk.left_out =
                    "family " + family.id + ", marker " + marker.name + ": " + observed.fault;
            }
        }
        rows_done_ += chunk.rows;
        work.chunks[m] = std::move(chunk);
        ++tasks_done_;
        const std::lock_guard lock(lock_);
        work.ready[m] = true;
        finished_.notify_all();
    }

    const readers::Study& study_;
    const bool solar_;
    const MultipointPlan* multipoint_;  // null for the single-point run
    const std::size_t markers_;         // the loci written
    const std::size_t per_family_;      // tasks a family: its markers, or its chromosomes
    const std::size_t total_;
    const std::size_t window_;
    // Threads for one task's pairs: the share of -j when there are fewer tasks than threads.
    const std::size_t inner_;
    std::vector<std::unique_ptr<FamilyWork>> work_;  // by family; reset once written
    std::mutex lock_;
    std::condition_variable ready_;     // a family prepared, or the run stopped
    std::condition_variable finished_;  // a chunk computed
    std::size_t prepared_ = 0;
    std::size_t next_ = 0;
    int next_ibdid_ = 1;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::atomic<std::size_t> tasks_done_ = 0;
    std::atomic<std::size_t> rows_done_ = 0;
};

}  // namespace

ScanSummary scan_study(const readers::Study& study, bool solar, int threads, OutputSet& outputs,
                       Progress& progress, const MultipointPlan* multipoint) {
    Scan scan(study, solar, threads, multipoint);
    std::vector<std::thread> helpers;
    // A helper that cannot be started leaves its share to the others, which changes no byte.
    const std::size_t tasks =
        study.families.size() *
        (multipoint != nullptr ? multipoint->chromosomes.size() : study.markers.size());
    for (int t = 1; t < threads && static_cast<std::size_t>(t) < tasks; ++t) {
        try {
            helpers.emplace_back([&scan] { scan.help(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    struct Joiner {
        Scan& scan;
        std::vector<std::thread>& helpers;
        ~Joiner() {
            scan.stop();
            for (std::thread& t : helpers) t.join();
        }
    } joiner{scan, helpers};
    return scan.write(outputs, progress);
}

}  // namespace duoscan

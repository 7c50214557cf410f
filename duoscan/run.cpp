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

#include "assemble.h"
#include "format.h"
#include "outputs.h"
#include "scan.h"

namespace duoscan {

namespace {

// Family-markers that may be computed ahead of the one the writer waits for, by thread: the
// rows in memory are those of this many markers, whatever the study's size.
constexpr std::size_t kTasksPerThread = 4;
constexpr std::chrono::milliseconds kWait(100);

struct FamilyWork {
    FamilyPlan plan;
    std::array<std::once_flag, 2> once;    // autosomal, X
    std::array<FamilyValues, 2> expected;  // autosomal, X
    std::vector<std::string> unsexed;      // persons of unknown sex, whom the X needs
};

class Scan {
  public:
    Scan(const readers::Study& study, const std::vector<std::string>& labels, bool solar,
         int threads)
        : study_(study),
          labels_(labels),
          solar_(solar),
          markers_(study.markers.size()),
          total_(study.families.size() * markers_),
          window_(kTasksPerThread * static_cast<std::size_t>(threads)),
          inner_(std::max<std::size_t>(
              1, static_cast<std::size_t>(threads) / std::max<std::size_t>(total_, 1))),
          first_x_(static_cast<std::size_t>(
              std::ranges::find_if(study.markers, &readers::StudyMarker::x_linked) -
              study.markers.begin())),
          work_(study.families.size()),
          chunks_(window_),
          ready_chunks_(std::make_unique<std::atomic<bool>[]>(window_)) {}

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

    // The calling thread's loop: writes each family-marker in order as soon as it is computed,
    // computing while it waits.
    ScanSummary write(OutputSet& outputs, Progress& progress) {
        ScanSummary summary;
        for (std::size_t task = 0; task < total_; ++task) {
            const std::size_t slot = task % window_;
            wait_for(slot, progress);
            // Moved out to be freed: assigning an empty chunk would keep the strings' memory.
            const Chunk chunk = std::move(chunks_[slot]);
            ready_chunks_[slot] = false;
            outputs.write(chunk, task % markers_);
            if (chunk.computed) {
                ++summary.computed;
                summary.rows += chunk.rows;
            } else {
                ++summary.left_out;
            }
            if (!chunk.left_out.empty()) {
                progress.clear();
                std::fprintf(stderr, "duoscan: %s\n", chunk.left_out.c_str());
            }
            // Helpers may keep every chunk ready before the writer asks: the line is drawn here
            // too, not only while the writer waits.
            progress.update(tasks_done_, total_, rows_done_);
            const std::lock_guard lock(lock_);
            written_ = task + 1;
            // Every task of a family is written by its last marker's.
            if (written_ % markers_ == 0) work_[task / markers_].reset();
            // Helpers that found the window full wake once half of it is free, not at each row.
            if (waiting_ > 0 && written_ + window_ - next_ >= (window_ + 1) / 2) {
                ready_.notify_all();
            }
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
    // Computes tasks, or waits, until the chunk of slot is computed.
    void wait_for(std::size_t slot, Progress& progress) {
        while (!ready_chunks_[slot]) {
            if (const std::optional<std::size_t> task = take(false)) {
                compute(*task);
            } else {
                std::unique_lock lock(lock_);
                finished_.wait_for(lock, kWait,
                                   [&] { return ready_chunks_[slot] || failure_ != nullptr; });
                if (failure_) std::rethrow_exception(failure_);
            }
            progress.update(tasks_done_, total_, rows_done_);
        }
    }

    int inner() const { return static_cast<int>(inner_); }

    // The next task within the window, its family made ready first; waits for one when wait
    // is set, else gives none.
    std::optional<std::size_t> take(bool wait) {
        std::unique_lock lock(lock_);
        while (true) {
            if (stop_ || next_ == total_) return std::nullopt;
            if (next_ < written_ + window_) {
                const std::size_t f = next_ / markers_;
                if (!work_[f]) {
                    work_[f] = std::make_unique<FamilyWork>();
                    work_[f]->plan = plan_family(study_.families[f]);
                    for (const readers::StudyPerson& p : study_.families[f].persons) {
                        if (p.sex == readers::Sex::kUnknown) work_[f]->unsexed.push_back(p.id);
                    }
                }
                return next_++;
            }
            if (!wait) return std::nullopt;
            ++waiting_;
            ready_.wait(lock);
            --waiting_;
        }
    }

    void compute(std::size_t task) {
        const std::size_t f = task / markers_;
        const std::size_t m = task % markers_;
        FamilyWork& work = *work_[f];
        const readers::StudyFamily& family = study_.families[f];
        const readers::StudyMarker& marker = study_.markers[m];
        const std::size_t x = marker.x_linked ? 1 : 0;
        Chunk chunk;
        if (x == 1 && !work.unsexed.empty()) {
            // On the X a man shares with his relatives otherwise than a woman does, so a person
            // whose sex is unknown leaves the family without even its pedigree's values there;
            // it is named once, at the first such marker.
            if (m == first_x_) {
                chunk.left_out = "family " + family.id + ": " +
                                 (work.unsexed.size() == 1 ? "person " : "persons ") +
                                 readers::listing(work.unsexed) +
                                 (work.unsexed.size() == 1 ? " has" : " have") +
                                 " no sex, which the X-linked markers need: left out at every "
                                 "marker on the X";
            }
            if (solar_) chunk.solar = gzip_member(solar_unknown_rows(family));
            finish(task, std::move(chunk));
            return;
        }
        std::call_once(work.once[x], [&] {
            work.expected[x] = expected_values(family, work.plan, marker.x_linked, inner());
        });
        const FamilyValues& expected = work.expected[x];
        if (!expected.fault.empty()) {
            // Without the pedigree's own values there is nothing to write for the family; SOLAR
            // is told that nothing is known of its persons. The fault is named once, at the
            // family's first marker.
            if (solar_) chunk.solar = gzip_member(solar_unknown_rows(family));
            if (m == 0) {
                chunk.left_out =
                    "family " + family.id + ": " + expected.fault + ": left out at every marker";
            }
        } else {
            const FamilyValues observed =
                observed_values(family, work.plan, marker, m, expected, inner());
            const bool left_out = !observed.fault.empty();
            // A family left out at the marker keeps its rows, with what the pedigree alone gives.
            chunk = format_rows(family, work.plan, marker, labels_[m],
                                left_out ? expected : observed, expected, solar_, left_out);
            // Compressed here, on the thread that computed it.
            if (!chunk.solar.empty()) chunk.solar = gzip_member(chunk.solar);
            if (left_out) {
                chunk.left_out =
                    "family " + family.id + ", marker " + marker.name + ": " + observed.fault;
            }
        }
        finish(task, std::move(chunk));
    }

    // Hands the chunk of task to the writer.
    void finish(std::size_t task, Chunk chunk) {
        if (chunk.computed) rows_done_ += chunk.rows;
        const std::size_t slot = task % window_;
        chunks_[slot] = std::move(chunk);
        ++tasks_done_;
        const std::lock_guard lock(lock_);
        ready_chunks_[slot] = true;
        finished_.notify_all();
    }

    const readers::Study& study_;
    const std::vector<std::string>& labels_;  // by marker
    const bool solar_;
    const std::size_t markers_;
    const std::size_t total_;
    const std::size_t window_;
    // Threads for one task's pairs: the share of -j when there are fewer tasks than threads.
    const std::size_t inner_;
    const std::size_t first_x_;  // the first marker on the X; markers_ when none is
    std::vector<std::unique_ptr<FamilyWork>> work_;      // by family; made at its first task
    std::vector<Chunk> chunks_;                          // task t's at t % window_
    std::unique_ptr<std::atomic<bool>[]> ready_chunks_;  // by slot: its chunk is computed
    std::mutex lock_;
    std::condition_variable ready_;     // the window moved on, or the run stopped
    std::condition_variable finished_;  // a chunk computed
    std::size_t next_ = 0;
    std::size_t written_ = 0;
    std::size_t waiting_ = 0;  // helpers waiting for room in the window
    bool stop_ = false;
    std::exception_ptr failure_;
    std::atomic<std::size_t> tasks_done_ = 0;
    std::atomic<std::size_t> rows_done_ = 0;
};

}  // namespace

ScanSummary scan_study(const readers::Study& study, const std::vector<std::string>& labels,
                       bool solar, int threads, OutputSet& outputs, Progress& progress) {
    Scan scan(study, labels, solar, threads);
    std::vector<std::thread> helpers;
    // A helper that cannot be started leaves its share to the others, which changes no byte.
    const std::size_t tasks = study.families.size() * study.markers.size();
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

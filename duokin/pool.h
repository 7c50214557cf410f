// A pool of LINKAGE exchanges: many pairs at once, each in a private directory, with the
// report, the console and the working files of the serial run.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <deque>
#include <string>
#include <vector>

#include "exchange.h"
#include "pairs.h"

namespace duokin {

/// The hidden directory, in the working directory, that holds the pairs' private directories.
inline constexpr const char* kJobsDir = ".duokin-jobs";

/// Runs up to `jobs` pairs at once, each pair's two exchanges in a child process in a private
/// directory, and hands their values to the report in pair order. Whatever the LINKAGE
/// programs print on the error stream comes out in pair order. At the first pair that fails,
/// the working directory is left as the serial run left it before that pair and the pair is
/// run again there, so that the run stops as the serial run does. A stop signal (signals.h)
/// stops every child and removes the hidden directory before it ends duokin; the children die
/// with duokin, however it ends.
class LinkagePool final : public PairSource {
  public:
    /// Makes the hidden directory, which a stop signal removes.
    explicit LinkagePool(int jobs);
    /// Stops what still runs and removes the hidden directory.
    ~LinkagePool() override;
    LinkagePool(const LinkagePool&) = delete;
    LinkagePool& operator=(const LinkagePool&) = delete;

    void queue(const PedigreePtr& persons) override;
    bool wants_more() override;
    PairValues next() override;
    void finish() override;

  private:
    enum class State { kRunning, kSucceeded, kFailed };
    struct Job {
        QueuedPair pair;
        std::string dir;
        pid_t pid = 0;
        State state = State::kRunning;
    };

    void start_jobs();
    void start(QueuedPair pair);
    void wait_for_a_child();
    void reap_children();
    void leave_pool();
    void settle();
    PairValues accept(const Job& job, const PairValues& values);
    PairValues run_here(const QueuedPair& pair);

    int jobs_;
    std::string search_path_;  // PATH for the children, every entry absolute
    PairQueue waiting_;
    std::deque<Job> started_;  // in pair order; the front is the next to report
    int running_ = 0;
    long next_dir_ = 0;
    std::string last_dir_;                // the private directory of the pair reported last
    std::vector<std::string> free_dirs_;  // private directories to use again
    bool in_pool_ = true;  // false once the pool has handed over to the working directory
    bool checked_working_dir_ = false;
    sigset_t old_mask_;  // before SIGCHLD was blocked
};

}  // namespace duokin

#include "pool.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "errors.h"
#include "signals.h"

namespace duokin {

namespace fs = std::filesystem;

namespace {

// How many pairs may be started ahead of the one the report waits for, per worker: enough to
// keep every worker busy while one pair is slow, few enough to keep the private directories few.
constexpr std::size_t kAheadPerJob = 4;

// The pool waits for its children with SIGCHLD blocked; the stop signals reach the handler of
// signals.h wherever the run is.
sigset_t child_signal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    return set;
}

bool redirect_input(const char* name) {
    const int from = ::open(name, O_RDONLY);
    if (from < 0) return false;
    const bool done = ::dup2(from, STDIN_FILENO) == STDIN_FILENO;
    ::close(from);
    return done;
}

bool redirect(int fd, const char* name) {
    const int to = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (to < 0) return false;
    const bool done = ::dup2(to, fd) == fd;
    ::close(to);
    return done;
}

std::string error_file(const std::string& dir) { return dir + ".err"; }

// PATH with every relative entry (an empty one is ".") made absolute from the working
// directory, so that a child finds on it, from its private directory, the programs a serial run
// finds from the working directory.
std::string absolute_search_path() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::error_code error;
    const fs::path here = fs::current_path(error);
    std::string absolute;
    for (std::string_view rest = path;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        absolute += entry.starts_with('/') ? std::string(entry) : (here / entry).string();
        if (colon == std::string_view::npos) return absolute;
        absolute += ':';
        rest.remove_prefix(colon + 1);
    }
}

// A child: the pair's two exchanges in its private directory, on its own copies of the data
// files, the error stream kept for the parent to pass on in pair order.
[[noreturn]] void run_child(const QueuedPair& pair, const std::string& dir, bool fresh,
                            const std::string& search_path, pid_t parent) {
    // The child holds nothing of the parent's: not its groups, not its open files (the directory
    // lock above all, which must die with the parent), and it dies with the parent, its LINKAGE
    // programs with it (a stop signal ends their group on the way out).
    forget_parent_state();
    ::close_range(3, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    ::setpgid(0, 0);
    ::sigprocmask(SIG_SETMASK, &initial_signal_mask(), nullptr);
    if (!search_path.empty()) ::setenv("PATH", search_path.c_str(), 1);
    int status = 1;
    // The children run side by side, so none of them may take the console's input.
    if (redirect_input("/dev/null") && redirect(STDOUT_FILENO, "/dev/null") &&
        redirect(STDERR_FILENO, error_file(dir).c_str()) && ::chdir(dir.c_str()) == 0) {
        try {
            if (fresh) {
                file_copy("../../exp.tmp", "exp.tmp");
                file_copy("../../obs.tmp", "obs.tmp");
            }
            run_pair(*pair.persons, pair.pair);
            status = 0;
        } catch (...) {
            // The parent runs the pair again in the working directory, where it reports.
        }
    }
    // _exit, so that nothing of the parent's buffered streams is written twice.
    ::_exit(status);
}

Sharing read_output(const std::string& name) {
    const File output = open_file(name.c_str(), "r");
    return output ? read_carrier_lines(output.get()) : Sharing{-1.0F, -1.0F, -1.0F};
}

bool complete(const Sharing& slots) {
    return slots[0] != -1.0F && slots[1] != -1.0F && slots[2] != -1.0F;
}

void pass_on_errors(const std::string& name) {
    const File captured = open_file(name.c_str(), "rb");
    if (!captured) return;
    for (std::string piece; read_piece(captured.get(), piece);) {
        std::fwrite(piece.data(), 1, piece.size(), stderr);
    }
}

// Copies a file's bytes into a file of the working directory, through a link as a serial
// write would go; false when it cannot be written.
bool write_copy(const std::string& source, const char* target) {
    const File in = open_file(source.c_str(), "rb");
    File out = open_file(target, "wb");
    if (!in || !out) return false;
    for (std::string piece; read_piece(in.get(), piece);) {
        if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size()) return false;
    }
    const bool flushed = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    return std::fclose(out.release()) == 0 && flushed;
}

}  // namespace

LinkagePool::LinkagePool(int jobs) : jobs_(jobs), search_path_(absolute_search_path()) {
    {
        const StopSignalsHeld held;
        if (::mkdir(kJobsDir, 0755) != 0) fatal("Could not make directory ", kJobsDir);
        note_private_tree(kJobsDir);
    }
    const sigset_t set = child_signal();
    ::sigprocmask(SIG_BLOCK, &set, &old_mask_);
}

LinkagePool::~LinkagePool() {
    if (in_pool_) leave_pool();
}

void LinkagePool::queue(const PedigreePtr& persons) {
    waiting_.push(persons);
    if (in_pool_) start_jobs();
}

// The reader reads on while fewer pairs wait than the workers could start twice over, so that a
// pedigree's last pairs run beside the next pedigree's first ones.
bool LinkagePool::wants_more() {
    return !waiting_.holds_at_least(2 * static_cast<std::size_t>(jobs_));
}

void LinkagePool::start_jobs() {
    while (running_ < jobs_ && started_.size() < kAheadPerJob * static_cast<std::size_t>(jobs_)) {
        std::optional<QueuedPair> pair = waiting_.pop();
        if (!pair) return;
        start(std::move(*pair));
    }
}

void LinkagePool::start(QueuedPair pair) {
    // A private directory is used again once its pair is reported and a later one has been:
    // like the working directory of a serial run, it keeps its data files' copies and has its
    // other files overwritten, which spares the file system a stream of removals.
    const bool fresh = free_dirs_.empty();
    Job job{std::move(pair),
            fresh ? std::string(kJobsDir) + "/" + std::to_string(next_dir_++) : free_dirs_.back()};
    if (!fresh) free_dirs_.pop_back();
    // A pair that cannot start is a failed pair: the working directory will tell why.
    job.state = State::kFailed;
    if (!fresh || ::mkdir(job.dir.c_str(), 0755) == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t parent = ::getpid();
        const StopSignalsHeld held;
        job.pid = ::fork();
        if (job.pid == 0) run_child(job.pair, job.dir, fresh, search_path_, parent);
        if (job.pid > 0) {
            ::setpgid(job.pid, job.pid);
            track_group(job.pid);
            job.state = State::kRunning;
            ++running_;
        }
    }
    started_.push_back(std::move(job));
}

void LinkagePool::reap_children() {
    const StopSignalsHeld held;
    int status = 0;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) {
        untrack_group(pid);
        for (Job& job : started_) {
            if (job.pid != pid || job.state != State::kRunning) continue;
            const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            job.state = succeeded ? State::kSucceeded : State::kFailed;
            --running_;
        }
    }
}

void LinkagePool::wait_for_a_child() {
    const sigset_t set = child_signal();
    while (::sigwaitinfo(&set, nullptr) < 0 && errno == EINTR) {
    }
    reap_children();
}

void LinkagePool::leave_pool() {
    // Everything a child started, down to the LINKAGE programs, is stopped before their
    // directories go.
    {
        const StopSignalsHeld held;
        stop_tracked_groups();
        note_private_tree(nullptr);
    }
    for (Job& job : started_) {
        if (job.state == State::kRunning) job.state = State::kFailed;
    }
    running_ = 0;
    remove_tree(kJobsDir);
    in_pool_ = false;
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void LinkagePool::settle() {
    if (last_dir_.empty()) return;
    // Every file the last pair's runs left, as the serial run leaves them; the data files'
    // copies are the working directory's own already.
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(last_dir_, error)) {
        names.push_back(entry.path().filename().string());
    }
    for (const std::string& name : names) {
        if (name == "exp.tmp" || name == "obs.tmp") continue;
        const std::string from = last_dir_ + "/" + name;
        const bool moved = name == "pedfile.dat" ? write_copy(from, name.c_str())
                                                 : ::rename(from.c_str(), name.c_str()) == 0;
        if (!moved) fatal("Could not write file ", name);
    }
}

PairValues LinkagePool::accept(const Job& job, const PairValues& values) {
    pass_on_errors(error_file(job.dir));
    if (!last_dir_.empty()) free_dirs_.push_back(last_dir_);
    last_dir_ = job.dir;
    started_.pop_front();
    start_jobs();
    return values;
}

PairValues LinkagePool::run_here(const QueuedPair& pair) {
    return run_pair(*pair.persons, pair.pair);
}

PairValues LinkagePool::next() {
    if (!in_pool_) {
        if (started_.empty()) return run_here(*waiting_.pop());
        const QueuedPair pair = started_.front().pair;
        started_.pop_front();
        return run_here(pair);
    }
    start_jobs();
    Job& front = started_.front();
    while (front.state == State::kRunning) {
        wait_for_a_child();
        start_jobs();
    }
    const PairValues values{read_output(front.dir + "/outfile.exp"),
                            read_output(front.dir + "/outfile.obs")};
    bool accepted =
        front.state == State::kSucceeded && complete(values.expected) && complete(values.observed);
    // The serial run writes pedfile.dat in the working directory first of all: where it cannot,
    // the first pair is where it stops.
    if (accepted && !checked_working_dir_) {
        accepted = write_copy(front.dir + "/pedfile.dat", "pedfile.dat");
        checked_working_dir_ = true;
        // What an earlier, killed run left goes as the serial run's first exchange removes it.
        if (accepted) remove_exchange_leftovers();
    }
    if (accepted) return accept(front, values);
    const QueuedPair pair = front.pair;
    started_.pop_front();
    settle();
    leave_pool();
    return run_here(pair);
}

void LinkagePool::finish() {
    if (!in_pool_) return;
    settle();
    leave_pool();
}

}  // namespace duokin

/*
 * Ends a run on a stop signal by cleaning up inside the handler and then letting the same signal
 * kill the process. Ordinary code notes its process groups, moved data file and private directory
 * in file-level atomics as it goes, and on_stop_signal works from those notes.
 * install_stop_handler has to come first, because it saves the actions and mask that
 * restore_signals_for_exec later gives back. A forked child either drops the parent's notes with
 * forget_parent_state or restores the saved signal state before its exec.
 */
#include "signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "errors.h"

namespace duokin {

namespace {

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How long a stopped group gets to end by SIGTERM before it is killed.
constexpr long kGraceNanoseconds = 2'000'000'000;
constexpr long kPollNanoseconds = 5'000'000;

// Leaders of the groups to stop, 0 for a free slot; lock-free atomics, so the handler may read
// them whatever the run was doing.
std::array<std::atomic<pid_t>, kMaxTrackedGroups> g_groups{};
// Only the pointer is kept, so the text behind a noted name or path must outlive the note.
std::atomic<const char*> g_moved_in{nullptr};
std::atomic<const char*> g_tree{nullptr};
std::atomic<bool> g_handled[kStopSignals.size()]{};
struct sigaction g_start_actions[kStopSignals.size()];
// Never cleared: the first stop signal to set it does the whole cleanup.
std::atomic_flag g_stopping = ATOMIC_FLAG_INIT;
sigset_t g_initial_mask;

// An atomic built on a lock could deadlock the handler if the interrupted code held that lock.
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

// The monotonic clock keeps the grace period right when the wall clock is set during it.
long monotonic_nanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// A group whose leader is gone may still hold members that ignored SIGTERM.
void forget_ended(std::atomic<pid_t>& slot, bool& any_left) {
    const pid_t pid = slot.load();
    if (pid <= 0) return;
    const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
    // ECHILD means the leader was already reaped elsewhere. A result of 0 means it still runs, so
    // its slot stays taken.
    if (reaped == pid || (reaped < 0 && errno == ECHILD)) {
        ::kill(-pid, SIGKILL);
        slot.store(0);
    } else {
        any_left = true;
    }
}

// The groups are stopped first, so that their processes no longer write while the files are
// renamed and the tree is removed.
void on_stop_signal(int signal) {
    // A second signal, in this thread or another, waits for the first one's end.
    if (g_stopping.test_and_set()) {
        // pause returns after any handled signal, hence the loop.
        for (;;) ::pause();
    }
    stop_tracked_groups();
    abandon_exchange();
    if (const char* tree = g_tree.load()) remove_tree(tree);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    // The signal is blocked while its own handler runs, so a raise would stay pending until it is
    // unblocked. Dying by the default action lets the parent see which signal ended the run.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The entries of a directory, removed with what they hold; true when one went.
bool remove_entries(int dir) {
    bool removed = false;
    // Raw getdents64 into a stack buffer avoids opendir, which allocates memory and so may not be
    // used in a signal handler.
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) return removed;
        for (long at = 0; at < got;) {
            const char* record = buffer + at;
            unsigned short length = 0;
            // In a getdents64 record the length stands at byte 16, after two 8-byte fields, the
            // type at 18 and the name from 19.
            std::memcpy(&length, record + 16, sizeof length);
            const unsigned char type = static_cast<unsigned char>(record[18]);
            const char* name = record + 19;
            at += length;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            // Some file systems report no type. Such an entry is tried as a file first and opened
            // as a directory when unlinking fails.
            if (type != DT_DIR && ::unlinkat(dir, name, 0) == 0) {
                removed = true;
                continue;
            }
            const int inner = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) continue;
            // Removing entries while reading can make the scan skip others, so the directory is
            // read again until a pass removes nothing.
            while (remove_entries(inner) && ::lseek(inner, 0, SEEK_SET) == 0) {
            }
            ::close(inner);
            if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
        }
    }
}

}  // namespace

void install_stop_handler() {
    ::sigprocmask(SIG_SETMASK, nullptr, &g_initial_mask);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    // Blocks the other stop signals in the handling thread, so that the cleanup is not interrupted
    // by itself.
    action.sa_mask = stop_set();
    action.sa_flags = SA_RESTART;
    for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
        ::sigaction(kStopSignals[k], nullptr, &g_start_actions[k]);
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (g_start_actions[k].sa_handler == SIG_IGN) continue;
        ::sigaction(kStopSignals[k], &action, nullptr);
        g_handled[k].store(true);
    }
}

const sigset_t& initial_signal_mask() { return g_initial_mask; }

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t set = stop_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

// Restores the earlier mask instead of unblocking, so the end of a nested hold leaves the outer
// one in force.
StopSignalsHeld::~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void track_group(pid_t pid) {
    for (std::atomic<pid_t>& slot : g_groups) {
        // A failed exchange overwrites the expected value, so it is set afresh for each slot.
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
    fatal("Too many processes at once to keep track of");
}

void untrack_group(pid_t pid) {
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t tracked = pid;
        if (slot.compare_exchange_strong(tracked, 0)) return;
    }
}

void stop_tracked_groups() {
    const int saved_errno = errno;
    for (const std::atomic<pid_t>& slot : g_groups) {
        if (const pid_t pid = slot.load(); pid > 0) ::kill(-pid, SIGTERM);
    }
    const long deadline = monotonic_nanoseconds() + kGraceNanoseconds;
    for (;;) {
        bool any_left = false;
        for (std::atomic<pid_t>& slot : g_groups) forget_ended(slot, any_left);
        if (!any_left) break;
        // The groups are polled every 5 ms for up to 2 s; whatever is left then is killed and its
        // leader waited for.
        if (monotonic_nanoseconds() > deadline) {
            for (std::atomic<pid_t>& slot : g_groups) {
                if (const pid_t pid = slot.exchange(0); pid > 0) {
                    ::kill(-pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
            break;
        }
        const timespec pause{0, kPollNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    errno = saved_errno;
}

void note_data_file_moved_in(const char* working_name) { g_moved_in.store(working_name); }

void abandon_exchange() {
    // Taking the note and clearing it in one step makes a second call do nothing.
    const char* moved_in = g_moved_in.exchange(nullptr);
    if (moved_in == nullptr) return;
    const int saved_errno = errno;
    ::rename("datafile.dat", moved_in);
    // An output of a run cut short is never to be taken for a whole one.
    ::unlink("outfile.dat");
    errno = saved_errno;
}

void note_private_tree(const char* path) { g_tree.store(path); }

void remove_tree(const char* path) {
    const int saved_errno = errno;
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        while (remove_entries(dir) && ::lseek(dir, 0, SEEK_SET) == 0) {
        }
        ::close(dir);
    }
    ::rmdir(path);
    errno = saved_errno;
}

void set_child_stop_action(void (*action)(int)) {
    struct sigaction taken {};
    taken.sa_handler = action;
    taken.sa_mask = stop_set();
    for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
        // SIGTERM is set even if it was ignored from the start.
        if (g_handled[k].load() || kStopSignals[k] == SIGTERM) {
            ::sigaction(kStopSignals[k], &taken, nullptr);
        }
    }
}

void forget_parent_state() {
    // Cleared before the handler is set, or a signal to the child would stop the parent's groups
    // and remove its files.
    for (std::atomic<pid_t>& slot : g_groups) slot.store(0);
    g_moved_in.store(nullptr);
    g_tree.store(nullptr);
    set_child_stop_action(on_stop_signal);
}

void restore_signals_for_exec() {
    // The actions go back before the mask; unblocking first could let a signal run the parent's
    // cleanup in the child.
    for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
        ::sigaction(kStopSignals[k], &g_start_actions[k], nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &g_initial_mask, nullptr);
}

}  // namespace duokin

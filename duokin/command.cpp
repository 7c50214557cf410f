#include "command.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "signals.h"

namespace duokin {

namespace {

// The shell, between fork and exec: only calls that are safe there.
[[noreturn]] void exec_shell(const char* command) {
    restore_signals_for_exec();
    // In a group of its own the program is not in the terminal's foreground, so it must not
    // read the terminal; what unknown reads there is a key press after an error.
    const int none = ::open("/dev/null", O_RDONLY);
    if (none < 0 || ::dup2(none, STDIN_FILENO) != STDIN_FILENO) ::_exit(127);
    ::close_range(3, ~0U, 0);
    ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    ::_exit(127);
}

void end_own_group(int) { ::kill(0, SIGKILL); }

// The child of duokin that leads the run's process group: it starts the shell and passes on how
// the shell ended. It is there for the one way out that duokin cannot act on, being killed
// outright: it is told of its parent's death and ends the whole group, the programs that the
// shell started included, which no signal to the shell alone would reach.
[[noreturn]] void lead_group(const char* command, pid_t parent) {
    // SIGTERM comes with duokin's death, or to the whole group when duokin stops it.
    forget_parent_state();
    set_child_stop_action(end_own_group);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Checked at once, since duokin may have died before the request was made.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    ::sigprocmask(SIG_SETMASK, &initial_signal_mask(), nullptr);
    const pid_t shell = ::fork();
    if (shell == 0) exec_shell(command);
    if (shell < 0) ::_exit(127);
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(WTERMSIG(status), &action, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, WTERMSIG(status));
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

int run_command(const char* command) {
    // The console lines so far show before the programs run, even through a pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    pid_t pid = -1;
    {
        const StopSignalsHeld held;
        pid = ::fork();
        if (pid == 0) lead_group(command, parent);
        if (pid < 0) return -1;
        ::setpgid(pid, pid);
        track_group(pid);
    }
    // Waited for without reaping, so that the group stays the run's until it is forgotten.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    const StopSignalsHeld held;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    untrack_group(pid);
    return status;
}

int ending_signal(int wait_status) {
    if (WIFSIGNALED(wait_status)) return WTERMSIG(wait_status);
    if (!WIFEXITED(wait_status)) return 0;
    const int code = WEXITSTATUS(wait_status);
    return code > 128 && code - 128 < NSIG ? code - 128 : 0;
}

}  // namespace duokin

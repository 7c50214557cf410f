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

// The child, between fork and exec: only calls that are safe there.
[[noreturn]] void exec_shell(const char* command, pid_t parent) {
    restore_signals_for_exec();
    // Ends with duokin even when duokin is killed outright; checked at once, since duokin may
    // have died before the request was made.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    // In a group of its own the program is not in the terminal's foreground, so it must not
    // read the terminal; what unknown reads there is a key press after an error.
    const int none = ::open("/dev/null", O_RDONLY);
    if (none < 0 || ::dup2(none, STDIN_FILENO) != STDIN_FILENO) ::_exit(127);
    ::close_range(3, ~0U, 0);
    ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    ::_exit(127);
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
        if (pid == 0) exec_shell(command, parent);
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

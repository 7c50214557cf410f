// How a run ends on SIGINT, SIGTERM, SIGHUP or SIGQUIT, wherever it is: every process group it
// started is stopped, the working files are put back as they stand between two exchanges, and
// duokin ends by the signal. The handler does only what is safe in a signal handler, so the
// state it works from is kept here in atomics.
#pragma once

#include <sys/types.h>

#include <csignal>

namespace duokin {

/// Most process groups a run starts at once: a pool's children, or one LINKAGE run.
inline constexpr int kMaxTrackedGroups = 1025;

/// Installs the handler for the four signals; the mask the run started with is kept for the
/// programs it starts.
void install_stop_handler();

/// The signal mask the run started with.
const sigset_t& initial_signal_mask();

/// Blocks the four signals while a step that the handler must see whole runs (a rename and its
/// note, a fork and the tracking of the child, a report block).
class StopSignalsHeld {
  public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t old_;
};

/// Notes a process group (led by pid) to stop on a signal. Fatal when kMaxTrackedGroups run.
void track_group(pid_t pid);

/// Forgets a process group whose leader has been reaped.
void untrack_group(pid_t pid);

/// Ends every tracked group: SIGTERM, a short grace, then SIGKILL; reaps the leaders and
/// forgets them. Safe in the signal handler.
void stop_tracked_groups();

/// Notes which working copy stands as "datafile.dat" now (nullptr: none), so that it goes back
/// under its own name when the run stops in the middle of an exchange.
void note_data_file_moved_in(const char* working_name);

/// Puts the working files of an exchange in progress back as they stand between exchanges: the
/// data file under its own name, no "outfile.dat". Safe in the signal handler.
void abandon_exchange();

/// Notes a directory whose whole tree goes when the run stops (nullptr: none).
void note_private_tree(const char* path);

/// Removes a directory and everything in it, as far as it can. Safe in the signal handler.
void remove_tree(const char* path);

/// In a freshly forked child: action for SIGTERM, which the child gets when duokin dies, and
/// for every other stop signal that the run handles (those ignored from the start stay so).
void set_child_stop_action(void (*action)(int));

/// In a freshly forked child: forgets the parent's groups and files, and stops as the parent
/// would on a stop signal, on SIGTERM always.
void forget_parent_state();

/// In a freshly forked child that will exec: the signal actions and mask the run started with.
void restore_signals_for_exec();

}  // namespace duokin

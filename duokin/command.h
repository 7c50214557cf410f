// One LINKAGE program run through the command interpreter, as system() runs it, but in a process
// group of its own that ends with duokin: a signal to duokin stops it, and it dies when duokin
// dies, however duokin ends.
#pragma once

namespace duokin {

/// Runs a command string with /bin/sh -c in the working directory and waits for it; the
/// standard input is /dev/null, the other two streams are duokin's. Returns the wait status, or
/// -1 when no process could be started.
int run_command(const char* command);

/// The signal that ended a run with that wait status, directly or as the shell reports it
/// (status 128 + n); 0 when the run was not ended by a signal.
int ending_signal(int wait_status);

}  // namespace duokin

// A program's output files written whole or not at all: each to a temporary beside it, then all
// renamed into place, the old files kept aside until the new set is whole, and one run's set
// moved into place at a time.
#pragma once

#include <string>
#include <vector>

#include "temporaries.h"

namespace corvane {

/// One file to write: its name and its whole text.
struct OutputFile {
    std::string name;  ///< the file's path
    std::string text;  ///< its whole content
};

/// Writes every file to a temporary beside it, then renames each into place, so that the files
/// are either all new or all as they were: on a failure it removes what it wrote, puts back what
/// it replaced and returns the message, else an empty string. SIGINT, SIGTERM or SIGHUP while it
/// writes removes the temporaries and ends the process by that signal; while it renames, the
/// signal waits until the set is whole.
std::string write_outputs(const std::vector<OutputFile>& files);

/// A private directory "STEM.tmp-XXXXXX" beside a program's outputs, for the files it writes
/// a piece at a time, locked (flock) while it lives. A run that is killed leaves it behind,
/// unlocked: the next one with the same stem removes it.
class StagingDirectory {
  public:
    /// Removes the unlocked staging directories of stem (a path and the start of a name), then
    /// makes and locks a new one, noted in temporaries; throws std::runtime_error when it cannot.
    StagingDirectory(Temporaries& temporaries, const std::string& stem);
    /// Gives up the lock.
    ~StagingDirectory();
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;

    /// The directory's path.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
};

/// An exclusive lock (flock) on the directory of each path while it lives, taken in one order
/// by every process, so that two runs writing one set of files move theirs one after the
/// other; throws std::runtime_error when a directory cannot be opened.
class DirectoryLocks {
  public:
    /// Waits for the locks of the directories that hold paths.
    explicit DirectoryLocks(const std::vector<std::string>& paths);
    /// Gives them up.
    ~DirectoryLocks();
    DirectoryLocks(const DirectoryLocks&) = delete;
    DirectoryLocks& operator=(const DirectoryLocks&) = delete;

  private:
    std::vector<int> fds_;
};

/// "cannot write NAME: a directory of that name is in the way" for the first of names that is
/// a directory, else an empty string.
std::string directory_in_the_way(const std::vector<std::string>& names);

/// Renames each of temporaries onto the name of the same place in names, as write_outputs does,
/// holding the locks of their directories and the signals: all new, or all as they were. The
/// message of a failure, else an empty string.
std::string move_into_place(const std::vector<std::string>& temporaries,
                            const std::vector<std::string>& names);

}  // namespace corvane

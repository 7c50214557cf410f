// A program's output files written whole or not at all: each to a temporary beside it, then all
// renamed into place, the old files kept aside until the new set is whole.
#pragma once

#include <string>
#include <vector>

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

}  // namespace corvane

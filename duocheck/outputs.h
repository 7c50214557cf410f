// Writing the outputs whole or not at all, and the progress line on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace duocheck {

/// One file to write: its name and its whole text.
struct OutputFile {
    std::string name;  ///< the file's path
    std::string text;  ///< its whole content
};

/// Writes every file to a temporary beside it, then renames each into place; on a failure
/// removes the temporaries and returns the message, else an empty string.
std::string write_outputs(const std::vector<OutputFile>& files);

/// A line "duocheck: pairs N of M" redrawn on a terminal a few times a second; nothing when
/// the stream is not a terminal or it is quiet.
class ProgressLine {
  public:
    /// Shows the progress of total pairs on stream.
    ProgressLine(std::FILE* stream, std::size_t total, bool quiet);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Redraws the line when enough time has passed since the last time.
    void update(std::size_t done);

  private:
    std::FILE* stream_;
    std::size_t total_;
    bool shown_ = false;
    bool active_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace duocheck

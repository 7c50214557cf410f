// The writing of the outputs whole or not at all, and the progress line on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "output_files.h"

namespace duocheck {

/// One file to write, and the writing of the three files whole or not at all.
using corvane::OutputFile;
using corvane::write_outputs;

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

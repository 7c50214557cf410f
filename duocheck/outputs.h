// The files written whole, and the progress line on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output_files.h"
#include "progress_line.h"

namespace duocheck {

/// One file to write whole (see StreamedOutputs).
using corvane::OutputFile;

/// The line "duocheck: pairs N of M, R a second, S s left", redrawn on a terminal a few times a
/// second; nothing when quiet or the error stream is not a terminal.
class PairsProgress {
  public:
    /// Shows the progress of total pairs unless quiet.
    PairsProgress(std::size_t total, bool quiet) : total_(total), line_(quiet) {}

    /// Redraws the line when enough time has passed since the last time.
    void update(std::size_t done);

  private:
    std::size_t total_;
    corvane::ProgressLine line_;
};

}  // namespace duocheck

// The progress line on a terminal: family-markers done of all, pairs a second and the time
// left, redrawn in place at most a few times a second on the error stream.
#pragma once

#include <cstddef>

#include "progress_line.h"

namespace duoscan {

/// The progress line of one run; silent when quiet or not on a terminal.
class Progress {
  public:
    /// A progress line drawn unless quiet or the error stream is not a terminal, counting
    /// tasks named by unit (the multipoint run's are family-chromosomes).
    explicit Progress(bool quiet, const char* unit = "family-markers")
        : line_(quiet), unit_(unit) {}
    /// Redraws the line when the last drawing is old enough.
    void update(std::size_t done, std::size_t total, std::size_t rows);
    /// Erases the line, so that what follows starts on a clean line.
    void clear() { line_.clear(); }

  private:
    corvane::ProgressLine line_;
    const char* unit_;
};

}  // namespace duoscan

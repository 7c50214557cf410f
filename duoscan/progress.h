// The progress line on a terminal: family-markers done of all, pairs a second and the time
// left, redrawn in place at most a few times a second on the error stream.
#pragma once

#include <chrono>
#include <cstddef>

namespace duoscan {

/// The progress line of one run; silent when not enabled.
class Progress {
  public:
    /// A progress line drawn when enabled (the error stream is a terminal and not --quiet).
    explicit Progress(bool enabled);
    /// Redraws the line when the last drawing is old enough.
    void update(std::size_t done, std::size_t total, std::size_t rows);
    /// Erases the line, so that what follows starts on a clean line.
    void clear();

  private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
};

}  // namespace duoscan

// A line of progress on the error stream of a terminal, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane {

/// The progress line of one run: drawn only when the error stream is a terminal and the user
/// did not ask for quiet, erased when it ends.
class ProgressLine {
  public:
    /// A line drawn unless quiet or the error stream is not a terminal.
    explicit ProgressLine(bool quiet);
    /// Erases the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Whether a drawing is due: the line is shown and the last drawing is old enough.
    bool due();
    /// The seconds since the line was made.
    double seconds() const;
    /// Draws text in place of the line.
    void draw(const std::string& text);
    /// Erases the line, so that what follows starts on a clean line.
    void clear();

  private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
};

/// Draws "PROGRAM: reading FILE, R of S MB" on line (", R MB" when size is 0) when a drawing is
/// due: read bytes of the file at path read, of size.
void draw_reading(ProgressLine& line, const char* program, const std::string& path,
                  std::uint64_t read, std::uint64_t size);

}  // namespace corvane

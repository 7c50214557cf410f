/*
 * Keeps one line of standard error redrawn in place. A caller asks due() first, which also starts
 * the next waiting period when it says yes, then passes the text to draw(), which itself tests
 * neither the terminal nor the time. drawn_ remembers whether text is on the screen, so that
 * clear(), run at the latest by the destructor, sends nothing when there is nothing to erase.
 */
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace corvane {

namespace {

// Four drawings a second at most: enough to see it move, too few to cost anything.
constexpr std::chrono::milliseconds kRedraw(250);
constexpr double kBytesPerMegabyte = 1e6;

}  // namespace

ProgressLine::ProgressLine(bool quiet)
    : enabled_(!quiet && ::isatty(STDERR_FILENO) == 1), start_(Clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() { clear(); }

bool ProgressLine::due() {
    if (!enabled_) return false;
    const Clock::time_point now = Clock::now();
    if (now - last_ < kRedraw) return false;
    last_ = now;
    return true;
}

double ProgressLine::seconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void ProgressLine::draw(const std::string& text) {
    // The escape erases what a longer earlier text left to the right.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void draw_reading(ProgressLine& line, const char* program, const std::string& path,
                  std::uint64_t read, std::uint64_t size) {
    if (!line.due()) return;
    const double megabytes = static_cast<double>(read) / kBytesPerMegabyte;
    char amount[64];
    // 2600000 of 10000000 bytes gives "3 of 10 MB".
    if (size > 0) {
        std::snprintf(amount, sizeof amount, "%.0f of %.0f MB", megabytes,
                      static_cast<double>(size) / kBytesPerMegabyte);
    } else {
        std::snprintf(amount, sizeof amount, "%.0f MB", megabytes);
    }
    line.draw(std::string(program) + ": reading " + path + ", " + amount);
}

}  // namespace corvane

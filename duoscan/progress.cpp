#include "progress.h"

#include <cstdio>

namespace duoscan {

namespace {

// Four drawings a second at most: enough to see it move, too few to cost anything.
constexpr std::chrono::milliseconds kRedraw(250);

}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled), start_(Clock::now()), last_(start_) {}

void Progress::update(std::size_t done, std::size_t total, std::size_t rows) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - last_ < kRedraw) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0.0;
    char left[32] = "?";
    if (done > 0) {
        const auto remaining = static_cast<long long>(seconds * static_cast<double>(total - done) /
                                                      static_cast<double>(done));
        std::snprintf(left, sizeof left, "%lld:%02lld", remaining / 60, remaining % 60);
    }
    std::fprintf(stderr, "\rduoscan: %zu of %zu family-markers, %.0f pairs a second, %s left\033[K",
                 done, total, rate, left);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace duoscan

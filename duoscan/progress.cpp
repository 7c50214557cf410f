/*
 * Formats the run's counts into one line, with an average rate and a time left, whenever line_
 * says a redraw is due.
 */
#include "progress.h"

#include <cstdio>

namespace duoscan {

void Progress::update(std::size_t done, std::size_t total, std::size_t rows) {
    if (!line_.due()) return;
    const double seconds = line_.seconds();
    const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0.0;
    char left[32] = "?";
    if (done > 0) {
        // Assumes the remaining tasks take as long as those done: 30 of 120 in 60 seconds leaves
        // 60 * 90 / 30 = 180, shown as 3:00; done must not exceed total, as the subtraction is
        // unsigned.
        const auto remaining = static_cast<long long>(seconds * static_cast<double>(total - done) /
                                                      static_cast<double>(done));
        std::snprintf(left, sizeof left, "%lld:%02lld", remaining / 60, remaining % 60);
    }
    char text[160];
    std::snprintf(text, sizeof text, "duoscan: %zu of %zu %s, %.0f pairs a second, %s left", done,
                  total, unit_, rate, left);
    line_.draw(text);
}

}  // namespace duoscan

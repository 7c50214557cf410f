/*
 * Turns a count of finished pairs into a rate and a time left; zero elapsed time or a zero rate
 * gives 0, not a division by zero.
 */
#include "outputs.h"

#include <cstdio>

namespace duocheck {

void PairsProgress::update(std::size_t done) {
    if (!line_.due()) return;
    const double seconds = line_.seconds();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "duocheck: pairs %zu of %zu, %.0f a second, %.0f s left", done,
                  total_, rate, left);
    line_.draw(text);
}

}  // namespace duocheck

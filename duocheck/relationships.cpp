#include "relationships.h"

#include <cmath>
#include <cstdio>

namespace duocheck {

int named_index(const Kappa& kappa) {
    for (int i = 0; i < kNamedCount; ++i) {
        const Kappa& k = kNamed[i].kappa;
        if (std::abs(k[0] - kappa[0]) < kSameKappa && std::abs(k[1] - kappa[1]) < kSameKappa &&
            std::abs(k[2] - kappa[2]) < kSameKappa) {
            return i;
        }
    }
    return -1;
}

Stated stated_of(const Kappa& kappa) { return {kappa, named_index(kappa), std::nullopt}; }

std::string stated_words(const Stated& stated) {
    if (stated.named >= 0) return kNamed[stated.named].words;
    char text[96];
    // Four digits tell apart every kappa of relatives up to a few generations apart.
    std::snprintf(text, sizeof text, "other (%.4g %.4g %.4g)", stated.kappa[0] + 0.0,
                  stated.kappa[1] + 0.0, stated.kappa[2] + 0.0);
    return text;
}

bool possible(const Kappa& kappa) {
    // The slack admits the boundary itself, where the fit puts its estimates.
    return kappa[1] * kappa[1] >= 4.0 * kappa[0] * kappa[2] - 1e-12;
}

}  // namespace duocheck

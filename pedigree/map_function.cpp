/*
 * Turns centimorgans into a recombination fraction that climbs from 0 towards 0.5.
 */
#include "map_function.h"

#include <cmath>

namespace pedigree {

double recombination_fraction(double centimorgans, MapFunction function) {
    if (centimorgans <= 0.0) return 0.0;
    const double morgans = centimorgans / 100.0;
    if (function == MapFunction::kKosambi) return 0.5 * std::tanh(2.0 * morgans);
    // expm1 keeps the digits that 1 - exp(-x) would lose at tiny distances.
    return 0.5 * -std::expm1(-2.0 * morgans);
}

}  // namespace pedigree

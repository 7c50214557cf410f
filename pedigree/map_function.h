// Map functions: the chance of an odd number of crossovers between two loci, the recombination
// fraction, from their distance on the genetic map.
#pragma once

namespace pedigree {

/// The map function that turns a distance into a recombination fraction.
enum class MapFunction {
    kHaldane,  ///< crossovers without interference
    kKosambi,  ///< Kosambi's interference
};

/// The recombination fraction between loci centimorgans apart (0 for a distance of 0 or less).
double recombination_fraction(double centimorgans, MapFunction function);

}  // namespace pedigree

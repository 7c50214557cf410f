// Multipoint IBD: the sharing of every pair of a pedigree at every locus of a chromosome given
// all of its markers jointly, by the Lander-Green hidden Markov model over the inheritance
// vectors (inheritance_vectors.h). The forward-backward walk keeps every locus's backward
// weights when they are small, else levels of checkpoints (each level splitting its range of
// loci into pieces, each piece computed again on the way forward), as few as keep the memory
// within bounds. It reads no file and writes none.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ibd_engine.h"
#include "inheritance_vectors.h"

namespace pedigree {

/// One marker's data: genotypes by person and frequencies.
struct MultipointMarker {
    std::vector<std::array<int, 2>> alleles;  ///< by person, numbers from 1; {0, 0} untyped;
                                              ///< a man on the X {a, a}
    std::vector<double> frequencies;          ///< by allele number from 1
};

/// One locus of the chromosome's walk, in map order.
struct MultipointLocus {
    double theta = 0.0;     ///< the recombination fraction from the locus before (first: 0)
    int marker = -1;        ///< index into the markers; -1 a point of the map without data
    bool reported = false;  ///< its sharing is asked for
};

/// What the walk needs of a pedigree: its free bits and the bytes of its weights.
struct MultipointSize {
    int bits = 0;        ///< free bits of the inheritance space
    double bytes = 0.0;  ///< memory the walk's weights take
};

/// The sharing at each reported locus, or where the data have probability zero.
struct MultipointResult {
    /// By reported locus in order, by pair second * (second + 1) / 2 + first (first <= second,
    /// positions): the chances that exactly 0, 1 or 2 of first's genes are copies (IBD) of a
    /// gene of second; on the X a man's [2] is 0.
    std::vector<std::vector<IbdSharing>> sharing;
    /// The same, by reported locus and pair: the identity by descent counted gene by gene and
    /// the kinship, as IbdGeneSharing gives them (exact where a member may be autozygous).
    std::vector<std::vector<IbdGeneSharing>> genes;
    int inconsistent = -1;  ///< the first locus whose data with those before it have
                            ///< probability zero; -1 when none (sharing then filled)
};

/// The size of the walk over loci of persons (one connected pedigree, parents valid, nobody
/// their own ancestor); found without building anything.
MultipointSize multipoint_size(std::span<const IbdPerson> persons, bool x_linked, std::size_t loci);

/// The multipoint sharing of every pair of persons (as multipoint_size asks) at the reported
/// loci, the loops over the vectors run through spread (the values do not depend on it). Its
/// size must have been checked: bits below kMaxInheritanceBits. levels, when not negative,
/// sets the levels of checkpoints that otherwise the memory chooses; no value depends on it.
MultipointResult multipoint_sharing(std::span<const IbdPerson> persons, bool x_linked,
                                    std::span<const MultipointMarker> markers,
                                    std::span<const MultipointLocus> loci,
                                    const Spread& spread = {}, int levels = -1);

}  // namespace pedigree

// Mendelian consistency of a pedigree at one marker, part by part. A typed person's genotype is
// fixed whatever the others carry, so the nuclear families that untyped persons join are
// consistent or not each part on its own: an inconsistency is named by the part where it lies,
// its nuclear families and the typed persons among their members, whose genotypes cannot all
// be right.
#pragma once

#include <span>
#include <vector>

#include "family.h"
#include "ibd_engine.h"

namespace pedigree {

/// The parts that untyped persons join the nuclear families into: each part's families as
/// indices into families.families in increasing order, the parts in order of their first
/// family. A family that shares no untyped member with another is a part by itself. typed is
/// by position.
std::vector<std::vector<int>> untyped_joined(const Families& families, std::span<const char> typed);

/// The typed members of the nuclear families of a part, by position in increasing order.
std::vector<int> typed_members(const Families& families, std::span<const int> part,
                               std::span<const char> typed);

/// How the genotypes of a part stand.
enum class PartConsistency {
    kConsistent,    ///< some genotypes of its untyped members fit every nuclear family
    kInconsistent,  ///< none do
    kBeyondEngine,  ///< more alleles shown or loop states than the engine takes: not known
};

/// Whether the genotypes of a part (indices into families.families) fit together: genotype
/// elimination, and on a looped part the peel's likelihood, which elimination there leaves
/// incomplete. persons are the whole pedigree's, alleles numbered from 1 and {0, 0} untyped,
/// on an autosome; the alleles nobody in the part shows count as one, so any number of alleles
/// a marker has is taken as long as the part shows fewer than elimination takes (the peel's
/// fewer on a loop).
PartConsistency part_consistency(std::span<const IbdPerson> persons, const Families& families,
                                 std::span<const int> part);

}  // namespace pedigree

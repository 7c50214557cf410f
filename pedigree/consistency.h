// Mendelian consistency of a pedigree at one marker, part by part. A typed person's genotype is
// fixed whatever the others carry, so the nuclear families that untyped persons join are
// consistent or not each part on its own: an inconsistency is named by the part where it lies,
// its nuclear families and the typed persons among their members, whose genotypes cannot all
// be right.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "family.h"
#include "ibd_engine.h"

namespace pedigree {

/// Whether a typed child's genotype may come from its parents, alleles from 1 and {0, 0} for
/// an untyped parent, who could give any: one allele from each, or on the X a son's one allele
/// (written twice) from his mother. Without branches: which parent gave which allele is a toss
/// of a coin at every marker.
inline bool trio_consistent(const std::array<int, 2>& father, const std::array<int, 2>& mother,
                            const std::array<int, 2>& child, bool son_on_x = false) {
    // As ints, so that the bitwise operators keep every comparison without a branch.
    const auto from = [](const std::array<int, 2>& parent, int allele) {
        return static_cast<int>(parent[0] == 0) | static_cast<int>(parent[0] == allele) |
               static_cast<int>(parent[1] == allele);
    };
    const auto [a, b] = child;
    if (son_on_x) return from(mother, a) != 0;
    return ((from(father, a) & from(mother, b)) | (from(father, b) & from(mother, a))) != 0;
}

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

// Genotype elimination (Lange and Goradia 1987) on ordered genotypes: each nuclear family in
// turn keeps of its members' genotypes those that stand in some combination of the whole
// family that Mendel's rules allow, until nothing changes. On a pedigree without loops what is
// left is exactly what the whole pedigree allows, so an empty family is a Mendelian
// inconsistency and every inconsistency shows as one; on a looped pedigree some may be left.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "family.h"

namespace pedigree {

/// Most alleles a marker may have in elimination.
inline constexpr int kMaxEliminationAlleles = 128;

/// The genotype codes of a marker of `alleles` alleles numbered from 0: paternal * alleles +
/// maternal; a hemizygous person (a man on the X) has the code of his one allele.
struct GenotypeCoding {
    int alleles = 1;               ///< the marker's alleles, 1 to kMaxEliminationAlleles
    std::vector<char> hemizygous;  ///< by position: the person has one allele
};

/// The codes a person's typing allows, in increasing order: both orders of a typed genotype
/// {a, b}, or every genotype of an untyped person ({-1, -1}); only of alleles for which
/// allowed is set (size alleles). A hemizygous person typed a carries a only, written {a, a}.
std::vector<int> typed_genotypes(const GenotypeCoding& coding, int person, std::array<int, 2> typed,
                                 std::span<const char> allowed);

/// What elimination left, and where it found that nothing fits.
struct Elimination {
    std::vector<std::vector<int>> genotypes;  ///< by position, the codes left in increasing
                                              ///< order; at a failure, as they stood before
                                              ///< the failing family's step
    int family = -1;  ///< the family in which no genotypes of its members fit together
    int person = -1;  ///< a person who belongs to no family and has no genotype at all

    /// True when every person keeps some genotype.
    bool consistent() const { return family == -1 && person == -1; }
};

/// Eliminates from the genotypes given by person (codes in increasing order, as
/// typed_genotypes gives them). Every family once in order, then again each family one of
/// whose members lost a genotype that mattered there, first come first served, until nothing
/// changes or a family's members have no genotypes that fit together.
Elimination eliminate_genotypes(const Families& families, const GenotypeCoding& coding,
                                std::vector<std::vector<int>> genotypes);

}  // namespace pedigree

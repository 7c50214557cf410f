// Mendelian inconsistencies of one family at one marker, each named by the nuclear family
// where it shows and the persons whose genotypes cannot all be right.
#pragma once

#include <span>
#include <vector>

#include "ibd_engine.h"

namespace duocheck {

/// One inconsistency.
struct MendelError {
    int father = -1;           ///< the nuclear family's father; -1 when only the whole family
                               ///< is inconsistent
    int mother = -1;           ///< the nuclear family's mother, likewise
    std::vector<int> persons;  ///< the typed persons named, by position
};

/// A nuclear family: two parents and their children, by position.
struct Nuclear {
    int father = -1;            ///< the father's position
    int mother = -1;            ///< the mother's position
    std::vector<int> children;  ///< the children's positions, in family order
};

/// The nuclear families of a family, which do not change from marker to marker, and how many
/// of them each person belongs to.
struct FamilyShape {
    std::vector<Nuclear> nuclear;  ///< in order of their first child
    std::vector<int> memberships;  ///< by position: nuclear families as a parent or a child
};

/// The shape of a family of persons (their alleles are not read).
FamilyShape family_shape(std::span<const pedigree::IbdPerson> persons);

/// The inconsistencies of a family at an autosomal marker of alleles alleles, shape its
/// family_shape: a child whose genotype its typed parents cannot give; else a nuclear family
/// whose untyped parents no genotypes make consistent; else, when only genotype elimination
/// over the whole family finds it (through an untyped person of two nuclear families), the
/// person where it failed. None when all is consistent.
std::vector<MendelError> mendel_errors(std::span<const pedigree::IbdPerson> persons,
                                       const FamilyShape& shape, int alleles);

}  // namespace duocheck

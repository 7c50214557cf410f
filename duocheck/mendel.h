// Mendelian inconsistencies of one family at one marker, each named by the nuclear family
// where it shows (or the nuclear families that untyped persons join, where it shows only in
// them together) and the typed persons whose genotypes cannot all be right.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "family.h"
#include "ibd_engine.h"

namespace duocheck {

/// One inconsistency.
struct MendelError {
    std::vector<std::array<int, 2>> parents;  ///< father and mother of each nuclear family
                                              ///< named, by position: one for a child its
                                              ///< parents cannot have or a nuclear family
                                              ///< inconsistent by itself, several for a part
                                              ///< that untyped persons join
    std::vector<int> persons;                 ///< the typed persons named, by position
};

/// The inconsistencies of a family at one marker, and whether some part of it was beyond the
/// engine's check.
struct MendelCheck {
    std::vector<MendelError> errors;  ///< as mendel_errors lists them
    bool unchecked = false;           ///< a part of nuclear families joined by untyped persons
                                      ///< showed more alleles or loop states than the engine
                                      ///< takes, so its consistency as a whole is not known
};

/// The shape of a family of persons, which does not change from marker to marker: its nuclear
/// families, in order of their first child (their alleles are not read).
pedigree::Families family_shape(std::span<const pedigree::IbdPerson> persons);

/// The inconsistencies of a family at an autosomal marker, shape its family_shape, part by part
/// of the nuclear families that untyped persons join: each child whose genotype its typed
/// parents cannot give; in a part without one, each nuclear family whose untyped parents no
/// genotypes make consistent; in a part of several families without either, the part, when
/// no genotypes of its untyped persons fit all of its families together (genotype elimination,
/// on a loop the peel too), with its nuclear families and its typed members. Empty when all
/// is consistent.
MendelCheck mendel_errors(std::span<const pedigree::IbdPerson> persons,
                          const pedigree::Families& shape);

}  // namespace duocheck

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

/// The inconsistencies of a family at an autosomal marker of alleles alleles: a child whose
/// genotype its typed parents cannot give; else a nuclear family that genotype elimination
/// finds inconsistent on its own; else, when only the whole family is, the person where
/// elimination failed. Persons carry their genotypes; none when all is consistent.
std::vector<MendelError> mendel_errors(std::span<const pedigree::IbdPerson> persons, int alleles);

}  // namespace duocheck

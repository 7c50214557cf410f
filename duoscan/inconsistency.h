// The words for a family whose genotypes at a marker have probability zero: the nuclear family
// in which the core's genotype elimination finds no genotypes, its persons, their genotypes and
// what elimination left the untyped ones.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ibd_engine.h"
#include "model.h"

namespace duoscan {

/// The fault of a part (positions part of family) that prepare_model found inconsistent:
/// persons are the part's core persons with their allele numbers under frequencies. Names the
/// nuclear family in which the core's genotype elimination finds that nothing fits, with its
/// members' genotypes, or the person whose typing no allele of positive frequency gives.
std::string describe_inconsistency(const readers::StudyFamily& family, const std::vector<int>& part,
                                   std::span<const pedigree::IbdPerson> persons,
                                   std::span<const double> frequencies,
                                   const readers::StudyMarker& marker,
                                   std::span<const readers::Genotype> genotypes);

/// A genotype as the file's labels give it: "a/b", "a" for a man on the X, "-/-" untyped.
std::string genotype_text(const readers::StudyMarker& marker, const readers::Genotype& genotype,
                          bool hemizygous);

}  // namespace duoscan

// The marker: its allele labels numbered 1 to k and their frequencies, as the readers set them
// or as --frequencies gives them, within FASTLINK's limit; and the check that the genotypes can
// come from the parents.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "pedigrees.h"

namespace preduokin {

/// Most alleles a marker may have: FASTLINK's largest build.
inline constexpr std::size_t kMaxAlleles = 25;

/// The marker's alleles in their numbered order, and their frequencies.
struct Marker {
    std::vector<std::string> labels;     ///< label of allele number k + 1
    std::map<std::string, int> numbers;  ///< allele number of each label
    std::vector<double> frequencies;     ///< one a label, in the same order
};

/// The study's marker with its alleles numbered and its frequencies set as the readers do; a
/// marker nobody is typed at has no labels and no frequencies. Adds a fault, naming the line of
/// the first person who carries it, for an allele past kMaxAlleles; gives nothing then.
std::optional<Marker> linkage_marker(const readers::StudyMarker& read,
                                     const std::vector<Pedigree>& pedigrees, Faults& faults);

/// Sets the frequencies given, when there are as many as the marker's alleles (else a fault).
void set_frequencies(Marker& marker, const std::vector<double>& given, Faults& faults);

/// Adds a fault when no genotypes, each allowed by its person's typing (on the X a male has
/// one allele), follow Mendel's rules through the whole pedigree (on the X a son has his
/// mother's allele only, a daughter her father's one and one of her mother's), as genotype
/// elimination finds; names the nuclear family in which it leaves no genotype. On a pedigree
/// without loops it finds every inconsistency, on a looped one those it can.
void check_genotypes(const Pedigree& pedigree, bool x_linked, Faults& faults);

/// Adds a fault for every child whose genotype its parents cannot give (on the X a son has his
/// mother's allele only), where an untyped parent can give any allele; for a pedigree without
/// such a child, the fault check_genotypes finds.
void check_inheritance(const std::vector<Pedigree>& pedigrees, bool x_linked, Faults& faults);

}  // namespace preduokin

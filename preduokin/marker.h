// The marker: its allele labels numbered 1 to k, their frequencies, and the check that the
// genotypes can come from the parents.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pedfile.h"

namespace preduokin {

/// Most alleles a marker may have: FASTLINK's largest build.
inline constexpr std::size_t kMaxAlleles = 25;

/// The marker's alleles in their numbered order, and their frequencies.
struct Marker {
    std::vector<std::string> labels;     ///< label of allele number k + 1
    std::map<std::string, int> numbers;  ///< allele number of each label
    std::vector<double> frequencies;     ///< one a label, in the same order
};

/// Numbers the labels of every typed person: in increasing numeric order when every label is
/// an integer, else in byte order. Adds a fault for more than kMaxAlleles labels or two integer
/// labels of one value; gives nothing then.
std::optional<Marker> number_alleles(const std::vector<Pedigree>& pedigrees, Faults& faults);

/// Sets the frequencies: those given, when there are as many as the marker's alleles (else a
/// fault), or counted from the typed persons, a male counting once on the X. A marker without
/// a typed person gets one allele of frequency 1.
void set_frequencies(Marker& marker, const std::vector<Pedigree>& pedigrees,
                     const std::optional<std::vector<double>>& given, bool x_linked,
                     Faults& faults);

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

// The variable description dialog and the tables it fills: traits, markers and covariates.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "scanner.h"
#include "variant.h"

namespace prep {

/// Longest name, missing-value code or allele name kept: the fields hold 14 characters.
inline constexpr std::size_t kNameLength = 14;
/// Most alleles a marker can have.
inline constexpr int kMaxAlleles = 30;

/// The three kinds of variable, numbered as the dialog asks them.
enum Kind : int { kTrait = 0, kMarker = 1, kCovariate = 2 };

/// One trait or covariate: its name and its missing-value code as a number.
struct TraitInfo {
    /// The name as typed, cut to kNameLength characters.
    std::string name;
    /// The missing-value code, the leading number of the typed text, or 0.0.
    double missing = 0.0;
};

/// A covariate is described as a trait is.
using CovInfo = TraitInfo;

/// One allele of a marker.
struct AlleleInfo {
    /// The name as typed, cut to kNameLength characters.
    std::string name;
    /// The frequency as read.
    double freq = 0.0;
};

/// One marker: its name, its missing-value code as typed and, where asked, its alleles.
struct MarkerInfo {
    /// The name as typed, cut to kNameLength characters.
    std::string name;
    /// The missing-value code as typed, cut to kNameLength characters.
    std::string missing_str;
    /// The number of alleles, 0 to kMaxAlleles; stays 0 where alleles are not asked.
    int ialleles = 0;
    /// The alleles, the first ialleles of them filled.
    std::array<AlleleInfo, kMaxAlleles> allele{};
};

/// Everything the dialog learns about the variables; entry i of a kind's tables describes its
/// (i+1)-th variable, entries from the count on stay empty.
struct VariableTables {
    /// The traits.
    std::array<TraitInfo, kKindCapacity[kTrait]> trait_array{};
    /// The markers.
    std::array<MarkerInfo, kKindCapacity[kMarker]> marker_array{};
    /// The covariates.
    std::array<CovInfo, kKindCapacity[kCovariate]> cov_array{};
    /// 1-based start column and number of columns of each trait in a family data line.
    std::array<int, kKindCapacity[kTrait]> t_start{}, t_len{};
    /// The same for each marker.
    std::array<int, kKindCapacity[kMarker]> m_start{}, m_len{};
    /// The same for each covariate.
    std::array<int, kKindCapacity[kCovariate]> c_start{}, c_len{};
    /// The counts as answered, which may be 0 or negative.
    int itraits = 0, iloci = 0, icovs = 0;
};

/// How many entries of a table with `capacity` entries a count of `count` fills.
constexpr std::size_t filled(int count, std::size_t capacity) {
    return count <= 0                                   ? 0
           : static_cast<std::size_t>(count) < capacity ? static_cast<std::size_t>(count)
                                                        : capacity;
}

/// Asks how many variables of `kind` there are and describes each; a count above the variant's
/// limit is reported on the console and stops the run with status 1.
void GetTMCInfo(Console& console, const Variant& variant, int kind, VariableTables& tables);

}  // namespace prep

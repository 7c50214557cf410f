// The relationships a pair is tested against, each by its IBD coefficients (kappa): the chances
// that the two share no, one or two alleles identical by descent at a marker.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "identity_coefficients.h"

namespace duocheck {

/// The chances [0] k0, [1] k1, [2] k2 of sharing 0, 1 or 2 alleles IBD.
using Kappa = std::array<double, 3>;

/// The relationships named in words, in the order a tie is decided.
enum class Named { kDuplicate, kParentOffspring, kFullSibs, kHalfSibs, kFirstCousins, kUnrelated };

/// How many relationships are named.
inline constexpr int kNamedCount = 6;

/// A named relationship: its words and its kappa.
struct NamedRelationship {
    Named named;        ///< which one
    const char* words;  ///< as the outputs print it
    Kappa kappa;        ///< its IBD coefficients
};

/// Every named relationship, in the order of Named.
inline constexpr std::array<NamedRelationship, kNamedCount> kNamed = {{
    {Named::kDuplicate, "duplicate", {0.0, 0.0, 1.0}},
    {Named::kParentOffspring, "parent-offspring", {0.0, 1.0, 0.0}},
    {Named::kFullSibs, "full sibs", {0.25, 0.5, 0.25}},
    {Named::kHalfSibs, "half sibs", {0.5, 0.5, 0.0}},
    {Named::kFirstCousins, "first cousins", {0.75, 0.25, 0.0}},
    {Named::kUnrelated, "unrelated", {1.0, 0.0, 0.0}},
}};

/// How close a kappa must come to a named one to be called by its name.
inline constexpr double kSameKappa = 1e-9;

/// A stated relationship: the kappa the pedigree gives and the named one it is, if any.
struct Stated {
    Kappa kappa;     ///< expected from the pedigree
    int named = -1;  ///< index into kNamed, -1 for another relationship
    /// Jacquard's condensed identity coefficients of the pair when either is inbred, which
    /// the kappa does not describe; none otherwise.
    std::optional<pedigree::CondensedIdentity> identity;
};

/// The named relationship a kappa is, or -1.
int named_index(const Kappa& kappa);

/// The stated relationship of a kappa, named when it is one of kNamed.
Stated stated_of(const Kappa& kappa);

/// The words of a stated relationship: a name of kNamed, or "other" with its kappa, as
/// "other (0.875 0.125 0)".
std::string stated_words(const Stated& stated);

/// Whether a kappa lies in the region non-inbred relatives can reach: k1^2 >= 4 k0 k2.
bool possible(const Kappa& kappa);

}  // namespace duocheck

// The identity by descent that a pedigree alone implies between the genes of its persons:
// Jacquard's nine condensed identity coefficients of a pair, their kinship coefficient and
// each person's inbreeding coefficient, exact with any loops and any inbreeding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "family.h"

namespace pedigree {

/// Jacquard's condensed identity coefficients of an ordered pair (a, b): [k] is the chance of
/// state k + 1, with a's two genes and b's two genes: 1 all four identical by descent (IBD);
/// 2 a's two IBD and b's two IBD, not a's with b's; 3 a's two and one of b's; 4 a's two only;
/// 5 b's two and one of a's; 6 b's two only; 7 each of a's with a different one of b's; 8 one
/// of a's with one of b's and nothing else; 9 none. Of persons neither of whom is inbred,
/// states 7, 8 and 9 are two, one and no alleles shared IBD.
using CondensedIdentity = std::array<double, 9>;

/// The identity coefficients of the persons of one pedigree, from generalized kinship
/// coefficients of up to four genes, computed by following the genes of the latest person
/// among them back to random genes of its parents until they meet or reach founders; every
/// partial result is kept, so the pairs of a pedigree of hundreds of persons share their work.
/// Not to be used from two threads at once.
class IdentityCoefficients {
  public:
    /// The pedigree by its parents at positions: both parents or neither, positions within the
    /// pedigree, nobody their own ancestor (see ancestry_cycle); throws std::invalid_argument
    /// otherwise. Parents may come after their children.
    explicit IdentityCoefficients(std::span<const Parents> parents);

    /// Jacquard's nine condensed coefficients of the ordered pair (a, b); a == b gives state 1
    /// with the chance that a is inbred and state 7 otherwise.
    CondensedIdentity condensed(int a, int b);

    /// The kinship coefficient of a and b: the chance that a gene drawn from each is IBD.
    double kinship(int a, int b);

    /// The inbreeding coefficient of a: the chance that a's two genes are IBD.
    double inbreeding(int a);

  private:
    // Up to four variables in at most two groups, each group of two or more to be IBD. A
    // variable is 3 * rank + side: the person's paternal gene (side 0), maternal (1), or one
    // drawn at random (2).
    struct Groups {
        std::array<int, 4> variables{};  // the first group, then the second, each largest first
        int first = 0;                   // the variables of the first group
        int count = 0;                   // the variables of both
    };
    // The groups as the memory keeps them, the size of the first last.
    using Key = std::array<int, 5>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    // The groups in their one form: a gene named twice once, a gene in both groups joining
    // them, groups of one variable dropped, each largest first, the greater group first.
    static Groups grouped(std::span<const int> first, std::span<const int> second);
    // Whether persons (by rank) have an ancestor in common, one of them perhaps.
    bool related(int first, int second) const;
    // Whether every two persons of a group are related, without which it cannot be IBD.
    bool possible(const Groups& groups) const;
    // The chance that every group is IBD.
    double all_identical(const Groups& groups);
    // The groups with the random genes of their latest person drawn as the bits of draws say,
    // and its genes then random genes of its parents; none when they cannot all be IBD.
    std::optional<Groups> traced(const Groups& groups, int draws) const;
    // The chance that the genes of a and b (a's paternal and maternal, then b's) in each group
    // of group_of_slot are IBD.
    double identical_slots(int a, int b, const std::array<int, 4>& group_of_slot);

    std::vector<int> rank_;               // by position: the place in an order with parents first
    std::vector<int> father_;             // by rank: the father's rank, -1 for a founder
    std::vector<int> mother_;             // by rank: the mother's rank, -1 for a founder
    int words_ = 0;                       // of a lineage
    std::vector<std::uint64_t> lineage_;  // by rank: a bit for the person and each ancestor
    std::unordered_map<Key, double, KeyHash> known_;  // the chance that each group is IBD
};

}  // namespace pedigree

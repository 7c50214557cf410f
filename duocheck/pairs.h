// The pairs duocheck tests: every pair of members of each family, and on demand every pair of
// persons from two families, with the names the outputs give them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "pair_test.h"

namespace duocheck {

/// A person as the outputs name it.
struct PersonName {
    std::string family;  ///< the family's label
    std::string id;      ///< the person's label
};

/// A family's place among the persons of the panel and the relationships its pedigree states.
struct FamilyPairs {
    int first_person = 0;            ///< the panel index of its first person
    int persons = 0;                 ///< how many persons follow
    std::vector<Kappa> kappas;       ///< [first * persons + second], as expected_kappas gives
                                     ///< them
    std::vector<char> added;         ///< by place: a parent that a repair added, who carries the
                                     ///< pedigree and is never tested; empty when there is none
    std::vector<double> inbreeding;  ///< by person, as stated_inbreeding gives them; empty
                                     ///< when nobody is inbred
    std::vector<pedigree::CondensedIdentity> identities;  ///< as stated_inbreeding gives them
};

/// The pairs of pairs_to_test a block at a time, so that the many pairs across families are
/// never all held at once.
class PairSource {
  public:
    /// The pairs of families (which must outlive it), with between those across families too.
    PairSource(std::span<const FamilyPairs> families, bool between);

    /// How many pairs there are in all.
    std::size_t total() const { return total_; }

    /// Replaces block with the next pairs, most of them; false when none is left.
    bool next(std::vector<PairToTest>& block, std::size_t most);

  private:
    std::span<const FamilyPairs> families_;
    bool between_;
    std::size_t total_ = 0;
    // Where the next pair may be: family a's person i with person j of the same family, or
    // across families with person j of family b.
    std::size_t a_ = 0, b_ = 0;
    int i_ = 0, j_ = 1;
    bool across_ = false;
};

/// Every pair of members of each family in family order, each family's pairs as (0, 1), (0, 2),
/// ..., (1, 2), ...; with between, after them, every pair of persons of two families, stated
/// unrelated, family by family in the same order. Added parents are in no pair. A pair with an
/// inbred member carries its identity coefficients.
std::vector<PairToTest> pairs_to_test(std::span<const FamilyPairs> families, bool between);

}  // namespace duocheck

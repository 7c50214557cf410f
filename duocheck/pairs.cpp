/*
 * Lists the pairs to test from the per-family tables, first within families and then, on demand,
 * across them. PairSource counts the pairs when built and afterwards walks them with a cursor that
 * survives between calls, so a caller can draw them in blocks. The count and the walk both rely on
 * tested() to pass over added parents and must keep agreeing, since pairs_to_test uses the total
 * as its block size.
 */
#include "pairs.h"

namespace duocheck {

namespace {

bool tested(const FamilyPairs& family, int place) {
    return family.added.empty() || family.added[place] == 0;
}

// The person is a place within the family, not a panel index. An empty vector means nobody is
// inbred and is not indexed.
bool inbred(const FamilyPairs& family, int person) {
    return !family.inbreeding.empty() && family.inbreeding[person] > 0.0;
}

// Persons of two families are unrelated; each may still be inbred, independently.
pedigree::CondensedIdentity unrelated_identity(double first, double second) {
    // The four products sum to 1: inbreeding of 0.25 and 0.5 gives 0.125, 0.125, 0.375 and 0.375.
    // The other states stay 0 because they need alleles shared between the two persons.
    return {0.0,
            first * second,
            0.0,
            first * (1.0 - second),
            0.0,
            (1.0 - first) * second,
            0.0,
            0.0,
            (1.0 - first) * (1.0 - second)};
}

// The pair of persons i and j of one family, as its pedigree states them.
PairToTest within_pair(const FamilyPairs& family, int i, int j) {
    // Panel indices are offset by first_person, while the kappa table uses places: with 4 persons,
    // i = 1 and j = 2 read entry 6.
    PairToTest pair{family.first_person + i, family.first_person + j,
                    stated_of(family.kappas[i * family.persons + j])};
    // Set only when needed, because test_pair computes an extra likelihood at every marker once an
    // identity is present.
    if (inbred(family, i) || inbred(family, j)) {
        pair.stated.identity = family.identities[i * family.persons + j];
    }
    return pair;
}

// Person i of family a and person j of family b, unrelated.
PairToTest across_pair(const FamilyPairs& a, int i, const FamilyPairs& b, int j) {
    // Worked out once, on the first call, and copied into each pair.
    static const Stated unrelated = stated_of(kNamed[static_cast<int>(Named::kUnrelated)].kappa);
    PairToTest pair{a.first_person + i, b.first_person + j, unrelated};
    if (inbred(a, i) || inbred(b, j)) {
        // One family's inbreeding vector may be empty while the other's is not, so each is checked
        // before it is indexed.
        pair.stated.identity = unrelated_identity(inbred(a, i) ? a.inbreeding[i] : 0.0,
                                                  inbred(b, j) ? b.inbreeding[j] : 0.0);
    }
    return pair;
}

std::size_t tested_persons(const FamilyPairs& family) {
    std::size_t count = 0;
    for (int i = 0; i < family.persons; ++i) count += tested(family, i);
    return count;
}

}  // namespace

PairSource::PairSource(std::span<const FamilyPairs> families, bool between)
    : families_(families), between_(between) {
    std::size_t before = 0;
    for (const FamilyPairs& family : families) {
        const std::size_t persons = tested_persons(family);
        // Four tested persons give 4 * 3 / 2 = 6 pairs. The comparison keeps the unsigned
        // subtraction from wrapping when there are none.
        total_ += persons * (persons - (persons > 0)) / 2;
        // Pairs each family with all tested persons before it: sizes 2, 3 and 4 add 0, 6 and 20.
        if (between) total_ += before * persons;
        before += persons;
    }
}

bool PairSource::next(std::vector<PairToTest>& block, std::size_t most) {
    block.clear();
    // The place moves one candidate at a time; those with an added parent are passed over.
    while (block.size() < most && a_ < families_.size()) {
        const FamilyPairs& first = families_[a_];
        if (!across_) {
            if (i_ >= first.persons) {
                ++a_, i_ = 0, j_ = 1;
                // Across families j_ starts at 0, not i_ + 1, since the two persons come from
                // different lists.
                if (a_ == families_.size() && between_) across_ = true, a_ = 0, b_ = 1, j_ = 0;
            } else if (j_ >= first.persons) {
                ++i_, j_ = i_ + 1;
            } else {
                if (tested(first, i_) && tested(first, j_)) {
                    block.push_back(within_pair(first, i_, j_));
                }
                ++j_;
            }
        } else if (b_ >= families_.size()) {
            // b_ takes the already advanced a_, so each two families meet once. For the last
            // family b_ is past the end at once, and the walk finishes.
            ++a_, b_ = a_ + 1, i_ = 0, j_ = 0;
        } else if (i_ >= first.persons) {
            ++b_, i_ = 0, j_ = 0;
        } else if (j_ >= families_[b_].persons) {
            ++i_, j_ = 0;
        } else {
            if (tested(first, i_) && tested(families_[b_], j_)) {
                block.push_back(across_pair(first, i_, families_[b_], j_));
            }
            // Advancing after the push lets a call that stops on a full block resume at the next
            // candidate.
            ++j_;
        }
    }
    return !block.empty();
}

std::vector<PairToTest> pairs_to_test(std::span<const FamilyPairs> families, bool between) {
    PairSource source(families, between);
    std::vector<PairToTest> pairs;
    // One call is enough, as the walk stops only at a full block or at the end.
    source.next(pairs, source.total());
    return pairs;
}

}  // namespace duocheck

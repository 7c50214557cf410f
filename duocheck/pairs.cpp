#include "pairs.h"

namespace duocheck {

namespace {

bool tested(const FamilyPairs& family, int place) {
    return family.added.empty() || family.added[place] == 0;
}

bool inbred(const FamilyPairs& family, int person) {
    return !family.inbreeding.empty() && family.inbreeding[person] > 0.0;
}

// Persons of two families are unrelated; each may still be inbred, independently.
pedigree::CondensedIdentity unrelated_identity(double first, double second) {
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

}  // namespace

std::vector<PairToTest> pairs_to_test(std::span<const FamilyPairs> families, bool between) {
    std::vector<PairToTest> pairs;
    for (const FamilyPairs& family : families) {
        for (int i = 0; i < family.persons; ++i) {
            if (!tested(family, i)) continue;
            for (int j = i + 1; j < family.persons; ++j) {
                if (!tested(family, j)) continue;
                pairs.push_back({family.first_person + i, family.first_person + j,
                                 stated_of(family.kappas[i * family.persons + j])});
                PairToTest& pair = pairs.back();
                if (inbred(family, i) || inbred(family, j)) {
                    pair.stated.identity = family.identities[i * family.persons + j];
                }
            }
        }
    }
    if (!between) return pairs;
    const Stated unrelated = stated_of(kNamed[static_cast<int>(Named::kUnrelated)].kappa);
    for (std::size_t a = 0; a < families.size(); ++a) {
        for (std::size_t b = a + 1; b < families.size(); ++b) {
            for (int i = 0; i < families[a].persons; ++i) {
                if (!tested(families[a], i)) continue;
                for (int j = 0; j < families[b].persons; ++j) {
                    if (!tested(families[b], j)) continue;
                    pairs.push_back(
                        {families[a].first_person + i, families[b].first_person + j, unrelated});
                    PairToTest& pair = pairs.back();
                    if (inbred(families[a], i) || inbred(families[b], j)) {
                        pair.stated.identity = unrelated_identity(
                            inbred(families[a], i) ? families[a].inbreeding[i] : 0.0,
                            inbred(families[b], j) ? families[b].inbreeding[j] : 0.0);
                    }
                }
            }
        }
    }
    return pairs;
}

}  // namespace duocheck

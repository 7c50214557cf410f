#include "stated.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace duocheck {
namespace {

using pedigree::IbdPerson;

// A parent of -1 means none, and alleles {0, 0} an untyped person; child() takes positions in
// kPedigree, counted from 0.
IbdPerson founder() { return {-1, -1, false, {0, 0}}; }
IbdPerson child(int father, int mother) { return {father, mother, false, {0, 0}}; }

// Three generations: 2 and 3 full sibs, 9 their half sib through 0; 5 and 12 children of 2,
// 14 a half sib of theirs; 7 a first cousin of 5, 11 a half first cousin.
const std::vector<IbdPerson> kPedigree = {
    founder(),   founder(),    child(0, 1), child(0, 1), founder(),
    child(2, 4), founder(),    child(3, 6), founder(),   child(0, 8),
    founder(),   child(9, 10), child(2, 4), founder(),   child(2, 13),
};

struct Expected {
    int first, second;
    Kappa kappa;
    const char* words;
};

TEST(Stated, TheKappasThePedigreeGivesItsPairs) {
    const Expected cases[] = {
        {0, 1, {1, 0, 0}, "unrelated"},
        {0, 2, {0, 1, 0}, "parent-offspring"},
        {2, 3, {0.25, 0.5, 0.25}, "full sibs"},
        {5, 12, {0.25, 0.5, 0.25}, "full sibs"},
        {5, 14, {0.5, 0.5, 0}, "half sibs"},
        {0, 5, {0.5, 0.5, 0}, "half sibs"},  // grandparent
        {3, 5, {0.5, 0.5, 0}, "half sibs"},  // aunt or uncle
        {5, 7, {0.75, 0.25, 0}, "first cousins"},
        {5, 11, {0.875, 0.125, 0}, "other (0.875 0.125 0)"},  // half first cousins
        {4, 7, {1, 0, 0}, "unrelated"},
    };
    const auto got = expected_kappas(kPedigree);
    ASSERT_TRUE(std::holds_alternative<std::vector<Kappa>>(got));
    const std::vector<Kappa>& kappas = std::get<std::vector<Kappa>>(got);
    for (const Expected& c : cases) {
        for (const auto& [a, b] : {std::pair(c.first, c.second), std::pair(c.second, c.first)}) {
            // The result is a flat n by n table, one row per first person: with 15 persons the
            // pair (2, 3) is at 2 * 15 + 3 = 33 and (3, 2) at 47. Both orders must give the same
            // kappas.
            const Kappa& k = kappas[a * kPedigree.size() + b];
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(k[i], c.kappa[i], 1e-12) << a << " " << b;
            EXPECT_EQ(stated_words(stated_of(k)), c.words) << a << " " << b;
        }
    }
}

// Generations of brother-sister mating, two children each, the first pair founders.
std::vector<IbdPerson> sib_matings(int generations) {
    std::vector<IbdPerson> persons = {founder(), founder()};
    for (int g = 1; g < generations; ++g) {
        const int father = 2 * g - 2;
        persons.push_back(child(father, father + 1));
        persons.push_back(child(father, father + 1));
    }
    return persons;
}

TEST(Stated, LoopsPastThePeelsBudgetGiveTheKappasOfTheIdentityCoefficients) {
    // The kappa of a pair depends on their ancestors alone: the first four generations of
    // twelve (whose loops are past the budget of the peel) state what four generations
    // alone, which the peel computes, do.
    const std::vector<IbdPerson> deep = sib_matings(12);
    const std::vector<IbdPerson> shallow = sib_matings(4);
    const auto deep_kappas = expected_kappas(deep);
    const auto shallow_kappas = expected_kappas(shallow);
    ASSERT_TRUE(std::holds_alternative<std::vector<Kappa>>(deep_kappas));
    ASSERT_TRUE(std::holds_alternative<std::vector<Kappa>>(shallow_kappas));
    const std::vector<Kappa>& d = std::get<std::vector<Kappa>>(deep_kappas);
    const std::vector<Kappa>& s = std::get<std::vector<Kappa>>(shallow_kappas);
    for (std::size_t a = 0; a < shallow.size(); ++a) {
        for (std::size_t b = 0; b < shallow.size(); ++b) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(d[a * deep.size() + b][i], s[a * shallow.size() + b][i], 1e-12)
                    << a << " " << b;
            }
        }
    }
}

}  // namespace
}  // namespace duocheck

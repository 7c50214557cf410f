#include "topology.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using pedigree::Parents;

// Parents from lines "child father mother", persons named by single letters from 'a'.
std::vector<Parents> parents_of(int persons, const std::vector<std::string>& trios) {
    std::vector<Parents> parents(static_cast<std::size_t>(persons));
    // "cab" sets parents[2] to father 0 and mother 1. Persons who are the child of no trio keep
    // the default Parents and so count as founders.
    for (const std::string& t : trios) parents[t[0] - 'a'] = {t[1] - 'a', t[2] - 'a'};
    return parents;
}

// True when consecutive persons of the loop, the last and the first included, share a
// family, and no person nor family is used twice: a cycle of the graph.
bool is_cycle(const pedigree::Families& families, const std::vector<int>& loop) {
    std::set<int> persons(loop.begin(), loop.end());
    std::set<int> used;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const int a = loop[k];
        const int b = loop[(k + 1) % loop.size()];
        bool joined = false;
        for (const pedigree::Membership& ma : families.memberships[a]) {
            for (const pedigree::Membership& mb : families.memberships[b]) {
                // Each pair may use up one family only, hence the joined flag. In the sib mating
                // the loop {2, 3} has two pairs, 2-3 and 3-2, and needs both shared families, the
                // one of their birth and the one of their marriage; if the first pair took both,
                // the second would find none.
                if (ma.family == mb.family && !used.count(ma.family) && !joined) {
                    used.insert(ma.family);
                    joined = true;
                }
            }
        }
        if (!joined) return false;
    }
    // The set is smaller than the loop when a person is repeated. The lower bound rejects an empty
    // loop, which passes the walk above unchecked, and a single person, who would be paired with
    // himself.
    return persons.size() == loop.size() && loop.size() >= 2;
}

// The expected count is memberships minus persons minus families plus connected parts. For the sib
// mating that is 7 - 5 - 2 + 1 = 1; for the two families side by side 14 - 10 - 4 + 2 = 2.
TEST(Loops, OneForEachEdgeThatClosesACycleAndEachACycle) {
    const struct {
        const char* what;
        int persons;
        std::vector<std::string> trios;
        std::size_t loops;
    } cases[] = {
        {"a nuclear family", 4, {"cab", "dab"}, 0},
        {"half sibs", 5, {"dab", "eac"}, 0},
        {"a sib mating", 5, {"cab", "dab", "ecd"}, 1},
        {"two brothers married to two sisters", 10, {"eab", "fab", "gcd", "hcd", "ieg", "jfh"}, 1},
        {"their children married too", 11, {"eab", "fab", "gcd", "hcd", "ieg", "jfh", "kij"}, 2},
        {"a sib mating and the son's marriage with a cousin",
         9,
         {"cab", "dab", "ecd", "fab", "hgf", "ieh"},
         2},
        {"two looped families side by side", 10, {"cab", "dab", "ecd", "hfg", "ifg", "jhi"}, 2},
    };
    for (const auto& c : cases) {
        const std::vector<Parents> parents = parents_of(c.persons, c.trios);
        const pedigree::Families families = pedigree::nuclear_families(parents);
        const std::vector<std::vector<int>> loops = pedigree::find_loops(families);
        EXPECT_EQ(loops.size(), c.loops) << c.what;
        for (const std::vector<int>& loop : loops) EXPECT_TRUE(is_cycle(families, loop)) << c.what;
    }
}

TEST(Ancestry, FindsTheChainBackToThePerson) {
    // b's father c, c's father d, d's mother b.
    const std::vector<Parents> parents = parents_of(4, {"bca", "cda", "dab"});
    // The chain ends with the person it began with, so a cycle of three persons gives four
    // entries.
    EXPECT_EQ(pedigree::ancestry_cycle(parents), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_TRUE(pedigree::ancestry_cycle(parents_of(4, {"cab", "dcb"})).empty());
}

TEST(Ancestry, EveryCycleInTheOrderTheWalkCloses) {
    // b is his own grandfather through c, and later e his own through f.
    const std::vector<Parents> parents = parents_of(6, {"bca", "cba", "efd", "fed"});
    EXPECT_EQ(pedigree::ancestry_cycles(parents),
              (std::vector<std::vector<int>>{{1, 2, 1}, {4, 5, 4}}));
    EXPECT_EQ(pedigree::ancestry_cycle(parents), (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(pedigree::ancestry_cycles(parents_of(4, {"cab", "dcb"})).empty());
}

TEST(Ancestry, ALongLineOfDescentIsWalkedWithoutRecursion) {
    constexpr int kGenerations = 200000;
    std::vector<Parents> parents(2 * kGenerations);
    // Even indices are the line of descent, odd ones the founders who marry into it: person 2 is
    // the child of 0 and 1, person 4 of 2 and 3.
    for (int g = 1; g < kGenerations; ++g) parents[2 * g] = {2 * g - 2, 2 * g - 1};
    EXPECT_TRUE(pedigree::ancestry_cycle(parents).empty());
    // Making the last descendant the father of person 0 closes a cycle through all 200000 even
    // persons; the repeated first one makes 200001.
    parents[0] = {2 * kGenerations - 2, 1};
    EXPECT_EQ(pedigree::ancestry_cycle(parents).size(), kGenerations + 1U);
}

TEST(Parts, InTheOrderOfTheirFirstPerson) {
    // g, listed last, joins d and e; f stands alone.
    const std::vector<Parents> parents = parents_of(7, {"cab", "gde"});
    EXPECT_EQ(pedigree::connected_parts(parents),
              (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 6}, {5}}));
}

}  // namespace

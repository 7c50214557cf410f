// The identity coefficients against published values and against a brute force over every
// pattern of meioses of small pedigrees, loops and inbreeding among them.
#include "identity_coefficients.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace pedigree {
namespace {

constexpr Parents kFounder = {-1, -1};

// The oracle: every founder gene a label of its own, every meiosis one bit, each of the 2^m
// patterns of a pedigree of m meioses equally likely; a pair's state counted from the labels of
// its four genes.
struct BruteForce {
    std::vector<CondensedIdentity> states;  // [a * n + b]
    std::vector<double> kinship;            // [a * n + b]
    std::vector<double> inbreeding;         // by position
};

BruteForce brute_force(const std::vector<Parents>& parents) {
    const int n = static_cast<int>(parents.size());
    int meioses = 0;
    for (const Parents& p : parents) meioses += p.founder() ? 0 : 2;
    BruteForce truth;
    truth.states.assign(n * n, CondensedIdentity{});
    truth.kinship.assign(n * n, 0.0);
    truth.inbreeding.assign(n, 0.0);
    const double weight = 1.0 / static_cast<double>(1L << meioses);
    std::vector<std::array<int, 2>> genes(n);
    for (long pattern = 0; pattern < (1L << meioses); ++pattern) {
        std::vector<bool> done(n, false);
        int label = 0, bit = 0;
        // Founders first, then anyone whose parents are done: positions need not be ordered.
        for (int placed = 0; placed < n;) {
            for (int i = 0; i < n; ++i) {
                const Parents& p = parents[i];
                if (done[i] || (!p.founder() && (!done[p.father] || !done[p.mother]))) continue;
                if (p.founder()) {
                    genes[i] = {label, label + 1};
                    label += 2;
                } else {
                    genes[i] = {genes[p.father][(pattern >> bit) & 1],
                                genes[p.mother][(pattern >> (bit + 1)) & 1]};
                    bit += 2;
                }
                done[i] = true;
                ++placed;
            }
        }
        for (int a = 0; a < n; ++a) {
            const auto [a0, a1] = genes[a];
            truth.inbreeding[a] += weight * (a0 == a1);
            for (int b = 0; b < n; ++b) {
                const auto [b0, b1] = genes[b];
                const int shared = (a0 == b0) + (a0 == b1) + (a1 == b0) + (a1 == b1);
                int state = 0;
                if (a0 == a1 && b0 == b1) {
                    state = shared > 0 ? 1 : 2;
                } else if (a0 == a1) {
                    state = shared > 0 ? 3 : 4;
                } else if (b0 == b1) {
                    state = shared > 0 ? 5 : 6;
                } else {
                    state = shared == 2 ? 7 : (shared == 1 ? 8 : 9);
                }
                truth.states[a * n + b][state - 1] += weight;
                truth.kinship[a * n + b] += weight * 0.25 * shared;
            }
        }
    }
    return truth;
}

void expect_states(const CondensedIdentity& got, const CondensedIdentity& want, const char* what) {
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << what << " state " << k + 1;
}

// Persons 0 and 1 the founders of each pedigree below unless it says otherwise.
const std::vector<Parents> kSibMating = {kFounder, kFounder, {0, 1}, {0, 1}, {2, 3}, {2, 3}};
const std::vector<Parents> kHalfSibMating = {kFounder, kFounder, kFounder, {0, 1}, {0, 2}, {3, 4}};
const std::vector<Parents> kCousinMating = {kFounder, kFounder, {0, 1}, {0, 1}, kFounder,
                                            kFounder, {2, 4},   {5, 3}, {6, 7}};
// Two brothers (4, 5) married to two sisters (6, 7): 8 and 9 double first cousins.
const std::vector<Parents> kDoubleCousins = {kFounder, kFounder, kFounder, kFounder, {0, 1},
                                             {0, 1},   {2, 3},   {2, 3},   {4, 6},   {5, 7}};

struct Published {
    const char* what;
    const std::vector<Parents>* pedigree;
    int a, b;
    double inbreeding_a;  // of a
    double kinship;       // of a and b
    CondensedIdentity states;
};

TEST(IdentityCoefficients, PublishedValues) {
    const Published cases[] = {
        {"parent and child", &kSibMating, 0, 2, 0.0, 0.25, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"full sibs", &kSibMating, 2, 3, 0.0, 0.25, {0, 0, 0, 0, 0, 0, 0.25, 0.5, 0.25}},
        {"unrelated", &kSibMating, 0, 1, 0.0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"a child of full sibs with itself",
         &kSibMating,
         4,
         4,
         0.25,
         0.625,
         {0.25, 0, 0, 0, 0, 0, 0.75, 0, 0}},
        {"a child of half sibs and its father",
         &kHalfSibMating,
         5,
         3,
         0.125,
         0.3125,
         {0, 0, 0.125, 0, 0, 0, 0.125, 0.75, 0}},
        {"a child of first cousins and its mother",
         &kCousinMating,
         8,
         7,
         0.0625,
         0.28125,
         {0, 0, 0.0625, 0, 0, 0, 0.0625, 0.875, 0}},
        {"double first cousins",
         &kDoubleCousins,
         8,
         9,
         0.0,
         0.125,
         {0, 0, 0, 0, 0, 0, 1.0 / 16, 6.0 / 16, 9.0 / 16}},
    };
    for (const Published& c : cases) {
        IdentityCoefficients identity(*c.pedigree);
        EXPECT_NEAR(identity.inbreeding(c.a), c.inbreeding_a, 1e-15) << c.what;
        EXPECT_NEAR(identity.kinship(c.a, c.b), c.kinship, 1e-15) << c.what;
        expect_states(identity.condensed(c.a, c.b), c.states, c.what);
    }
}

TEST(IdentityCoefficients, InbreedingOfTheOffspringOfRelatives) {
    EXPECT_EQ(IdentityCoefficients(kSibMating).inbreeding(4), 0.25);
    EXPECT_EQ(IdentityCoefficients(kHalfSibMating).inbreeding(5), 0.125);
    EXPECT_EQ(IdentityCoefficients(kCousinMating).inbreeding(8), 0.0625);
    EXPECT_EQ(IdentityCoefficients(kDoubleCousins).inbreeding(8), 0.0);
}

// Every ordered pair of each pedigree, itself with itself included, against the oracle.
void expect_as_brute_force(const std::vector<Parents>& pedigree, const char* what) {
    const BruteForce truth = brute_force(pedigree);
    IdentityCoefficients identity(pedigree);
    const int n = static_cast<int>(pedigree.size());
    for (int a = 0; a < n; ++a) {
        EXPECT_NEAR(identity.inbreeding(a), truth.inbreeding[a], 1e-14) << what << " " << a;
        for (int b = 0; b < n; ++b) {
            const CondensedIdentity got = identity.condensed(a, b);
            for (int k = 0; k < 9; ++k) {
                EXPECT_NEAR(got[k], truth.states[a * n + b][k], 1e-14)
                    << what << " " << a << " " << b << " state " << k + 1;
            }
            EXPECT_NEAR(identity.kinship(a, b), truth.kinship[a * n + b], 1e-14)
                << what << " " << a << " " << b;
        }
    }
}

TEST(IdentityCoefficients, AsTheBruteForceOnInbredAndLoopedPedigrees) {
    expect_as_brute_force(kSibMating, "full-sib mating");
    expect_as_brute_force(kHalfSibMating, "half-sib mating");
    expect_as_brute_force(kCousinMating, "first-cousin mating");
    expect_as_brute_force(kDoubleCousins, "double first cousins");
    // Two generations of sib mating, and a father who has a child by his daughter.
    expect_as_brute_force({kFounder, kFounder, {0, 1}, {0, 1}, {2, 3}, {2, 3}, {4, 5}, {4, 5}},
                          "two generations of sib mating");
    expect_as_brute_force({kFounder, kFounder, {0, 1}, {0, 2}, {0, 3}}, "father and daughter");
    // Parents after their children.
    expect_as_brute_force({{4, 5}, {4, 5}, {0, 1}, {0, 1}, kFounder, kFounder}, "parents last");
}

TEST(IdentityCoefficients, AsTheBruteForceOnRandomPedigrees) {
    std::mt19937 random(20270104);
    for (int round = 0; round < 12; ++round) {
        // Three founders, then seven children of two persons drawn from those before.
        std::vector<Parents> pedigree(3, kFounder);
        while (pedigree.size() < 10) {
            std::uniform_int_distribution<int> pick(0, static_cast<int>(pedigree.size()) - 1);
            const int father = pick(random);
            int mother = pick(random);
            while (mother == father) mother = pick(random);
            pedigree.push_back({father, mother});
        }
        expect_as_brute_force(pedigree, ("random pedigree " + std::to_string(round)).c_str());
    }
}

TEST(IdentityCoefficients, TheStatesOfThePairTurnedAroundAndTheirSums) {
    // A large random pedigree with many loops: the pair's order swaps states 3 and 5 and 4 and
    // 6; the states sum to 1, to each inbreeding coefficient and to the kinship coefficient as
    // they must.
    std::mt19937 random(7);
    std::vector<Parents> pedigree(20, kFounder);
    while (pedigree.size() < 200) {
        const int from = std::max(0, static_cast<int>(pedigree.size()) - 40);
        std::uniform_int_distribution<int> pick(from, static_cast<int>(pedigree.size()) - 1);
        const int father = pick(random);
        int mother = pick(random);
        while (mother == father) mother = pick(random);
        pedigree.push_back({father, mother});
    }
    IdentityCoefficients identity(pedigree);
    int inbred = 0;
    for (int a = 150; a < 200; ++a) {
        inbred += identity.inbreeding(a) > 0.0;
        for (int b = 150; b < 200; ++b) {
            const CondensedIdentity d = identity.condensed(a, b);
            const CondensedIdentity e = identity.condensed(b, a);
            const CondensedIdentity turned = {e[0], e[1], e[4], e[5], e[2], e[3], e[6], e[7], e[8]};
            expect_states(d, turned, "turned");
            double sum = 0.0;
            for (double state : d) sum += state;
            EXPECT_NEAR(sum, 1.0, 1e-12);
            EXPECT_NEAR(d[0] + d[1] + d[2] + d[3], identity.inbreeding(a), 1e-12);
            EXPECT_NEAR(d[0] + d[1] + d[4] + d[5], identity.inbreeding(b), 1e-12);
            EXPECT_NEAR(d[0] + 0.5 * (d[2] + d[4] + d[6]) + 0.25 * d[7], identity.kinship(a, b),
                        1e-12);
        }
    }
    EXPECT_GT(inbred, 40);
}

TEST(IdentityCoefficients, RefusesParentsItCannotTrace) {
    const std::vector<std::vector<Parents>> bad = {
        {kFounder, {0, -1}},                   // one parent
        {kFounder, {0, 5}},                    // out of range
        {kFounder, {0, 0}},                    // one person both parents
        {kFounder, kFounder, {0, 3}, {0, 2}},  // each the other's parent
    };
    for (const std::vector<Parents>& pedigree : bad) {
        EXPECT_THROW(IdentityCoefficients{pedigree}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace pedigree

#include "elimination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pedigree::Parents;

struct Typed {
    Parents parents;
    std::array<int, 2> alleles;  // {-1, -1} untyped
    bool hemizygous = false;
};

// Elimination over a pedigree whose founders carry every allele.
pedigree::Elimination eliminated(const std::vector<Typed>& persons, int alleles) {
    std::vector<Parents> parents;
    pedigree::GenotypeCoding coding{alleles, {}};
    for (const Typed& p : persons) {
        parents.push_back(p.parents);
        coding.hemizygous.push_back(p.hemizygous);
    }
    const std::vector<char> any(static_cast<std::size_t>(alleles), 1);
    std::vector<std::vector<int>> sets;
    for (std::size_t k = 0; k < persons.size(); ++k) {
        sets.push_back(
            pedigree::typed_genotypes(coding, static_cast<int>(k), persons[k].alleles, any));
    }
    return pedigree::eliminate_genotypes(pedigree::nuclear_families(parents), coding,
                                         std::move(sets));
}

constexpr std::array<int, 2> kUntyped = {-1, -1};

TEST(Elimination, KeepsTheOrderedGenotypesTheParentsCanGive) {
    // Three alleles; a 0/0 father, an untyped mother, children 0/1 and 0/2: the children's
    // paternal allele is 0, and the mother must be 1/2 in either order.
    const pedigree::Elimination e =
        eliminated({{{}, {0, 0}}, {{}, kUntyped}, {{0, 1}, {1, 0}}, {{0, 1}, {0, 2}}}, 3);
    ASSERT_TRUE(e.consistent());
    EXPECT_EQ(e.genotypes[0], (std::vector<int>{0}));
    EXPECT_EQ(e.genotypes[1], (std::vector<int>{1 * 3 + 2, 2 * 3 + 1}));
    EXPECT_EQ(e.genotypes[2], (std::vector<int>{0 * 3 + 1}));
    EXPECT_EQ(e.genotypes[3], (std::vector<int>{0 * 3 + 2}));
}

TEST(Elimination, OnTheXASonHasHisMothersAlleleOnly) {
    // A father of allele 0, an untyped mother, a son of allele 1, a daughter 0/2.
    const pedigree::Elimination e = eliminated(
        {{{}, {0, 0}, true}, {{}, kUntyped}, {{0, 1}, {1, 1}, true}, {{0, 1}, {2, 0}}}, 3);
    ASSERT_TRUE(e.consistent());
    EXPECT_EQ(e.genotypes[0], (std::vector<int>{0}));
    EXPECT_EQ(e.genotypes[1], (std::vector<int>{1 * 3 + 2, 2 * 3 + 1}));
    EXPECT_EQ(e.genotypes[2], (std::vector<int>{1}));
    EXPECT_EQ(e.genotypes[3], (std::vector<int>{0 * 3 + 2}));
}

TEST(Elimination, NamesTheFamilyWhereNothingFitsWithTheGenotypesBeforeIt) {
    // Grandparents 0/0 and 0/0, their untyped son, his wife 1/1 and their child 2/1: the son
    // can only be 0/0 after the first family, and then the second family has no fit.
    const pedigree::Elimination e = eliminated(
        {{{}, {0, 0}}, {{}, {0, 0}}, {{0, 1}, kUntyped}, {{}, {1, 1}}, {{2, 3}, {2, 1}}}, 4);
    EXPECT_FALSE(e.consistent());
    EXPECT_EQ(e.family, 1);
    EXPECT_EQ(e.genotypes[2], (std::vector<int>{0}));
}

TEST(Elimination, FindsAnInconsistencyOnALoop) {
    // A sib mating: the untyped brother would have to give his children by his 0/0 sister
    // alleles 1, 2 and 3.
    const pedigree::Elimination e = eliminated({{{}, kUntyped},
                                                {{}, kUntyped},
                                                {{0, 1}, kUntyped},
                                                {{0, 1}, {0, 0}},
                                                {{2, 3}, {0, 1}},
                                                {{2, 3}, {0, 2}},
                                                {{2, 3}, {0, 3}}},
                                               4);
    EXPECT_EQ(e.family, 1);
}

TEST(Elimination, APersonOfNoFamilyWithoutAGenotypeIsNamed) {
    pedigree::GenotypeCoding coding{2, {0}};
    const std::vector<char> only_first = {1, 0};
    std::vector<std::vector<int>> sets = {pedigree::typed_genotypes(coding, 0, {1, 1}, only_first)};
    EXPECT_TRUE(sets[0].empty());
    const pedigree::Elimination e = pedigree::eliminate_genotypes(
        pedigree::nuclear_families(std::vector<Parents>(1)), coding, std::move(sets));
    EXPECT_EQ(e.family, -1);
    EXPECT_EQ(e.person, 0);
}

}  // namespace

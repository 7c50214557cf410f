#include "mendel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace duocheck {
namespace {

using pedigree::IbdPerson;

IbdPerson founder(int a, int b) { return {-1, -1, false, {a, b}}; }
IbdPerson child(int father, int mother, int a, int b) { return {father, mother, false, {a, b}}; }

struct MendelCase {
    const char* what;
    std::vector<IbdPerson> persons;
    std::vector<MendelError> expected;
};

bool operator==(const MendelError& a, const MendelError& b) {
    return a.parents == b.parents && a.persons == b.persons;
}

TEST(Mendel, NamesTheNuclearFamilyAndThePersonsOfEachInconsistency) {
    const MendelCase cases[] = {
        {"consistent", {founder(1, 2), founder(3, 3), child(0, 1, 2, 3)}, {}},
        {"a child its typed parents cannot have",
         {founder(1, 2), founder(1, 3), child(0, 1, 3, 3), child(0, 1, 1, 3)},
         {{{{0, 1}}, {0, 1, 2}}}},
        {"a child sharing no allele with its one typed parent",
         {founder(0, 0), founder(1, 3), child(0, 1, 2, 2)},
         {{{{0, 1}}, {1, 2}}}},
        {"four alleles among the children of untyped parents, and more",
         {founder(0, 0), founder(0, 0), child(0, 1, 1, 2), child(0, 1, 3, 4), child(0, 1, 5, 5)},
         {{{{0, 1}}, {2, 3, 4}}}},
        {"an untyped father whose children by a typed mother need three alleles of him",
         {founder(0, 0), founder(1, 1), child(0, 1, 1, 2), child(0, 1, 3, 1), child(0, 1, 1, 4)},
         {{{{0, 1}}, {1, 2, 3, 4}}}},
        {"an untyped father whose children need two alleles of him",
         {founder(0, 0), founder(1, 1), child(0, 1, 1, 2), child(0, 1, 3, 1), child(0, 1, 2, 1)},
         {}},
        {"an untyped father whose three wives' children need three alleles of him",
         {founder(0, 0), founder(1, 1), founder(1, 1), founder(1, 1), child(0, 1, 2, 1),
          child(0, 2, 3, 1), child(0, 3, 4, 1)},
         {{{{0, 1}, {0, 2}, {0, 3}}, {1, 2, 3, 4, 5, 6}}}},
    };
    for (const MendelCase& c : cases) {
        const std::vector<MendelError> got =
            mendel_errors(c.persons, family_shape(c.persons)).errors;
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < std::min(got.size(), c.expected.size()); ++i) {
            EXPECT_TRUE(got[i] == c.expected[i])
                << c.what << ": father " << got[i].parents.front()[0] << " first person "
                << got[i].persons.front();
        }
    }
}

// Random genotypes, some untyped, on a three-generation family: whether any inconsistency is
// found must agree with genotype elimination over the whole family.
TEST(Mendel, FindsAnInconsistencyExactlyWhenEliminationOverTheFamilyDoes) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> allele(1, 4);
    const std::vector<IbdPerson> shape = {
        founder(0, 0), founder(0, 0),     child(0, 1, 0, 0), child(0, 1, 0, 0),
        founder(0, 0), child(2, 4, 0, 0), child(2, 4, 0, 0), child(2, 4, 0, 0),
        founder(0, 0), child(3, 8, 0, 0), child(3, 8, 0, 0),
    };
    const std::vector<double> uniform(4, 0.25);
    int inconsistent = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<IbdPerson> persons = shape;
        for (IbdPerson& p : persons) {
            if (random() % 3 != 0) p.alleles = {allele(random), allele(random)};
        }
        const auto prepared = pedigree::prepare_model(persons, uniform, false);
        const bool eliminated = std::holds_alternative<pedigree::IbdFault>(prepared);
        inconsistent += eliminated;
        EXPECT_EQ(!mendel_errors(persons, family_shape(persons)).errors.empty(), eliminated)
            << "round " << round;
    }
    EXPECT_GT(inconsistent, 300);
    EXPECT_LT(inconsistent, 2700);
}

}  // namespace
}  // namespace duocheck

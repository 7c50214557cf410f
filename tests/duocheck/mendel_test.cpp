#include "mendel.h"

#include <gtest/gtest.h>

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
    return a.father == b.father && a.mother == b.mother && a.persons == b.persons;
}

TEST(Mendel, NamesTheNuclearFamilyAndThePersonsOfEachInconsistency) {
    const MendelCase cases[] = {
        {"consistent", {founder(1, 2), founder(3, 3), child(0, 1, 2, 3)}, {}},
        {"a child its typed parents cannot have",
         {founder(1, 2), founder(1, 3), child(0, 1, 3, 3), child(0, 1, 1, 3)},
         {{0, 1, {0, 1, 2}}}},
        {"a child sharing no allele with its one typed parent",
         {founder(0, 0), founder(1, 3), child(0, 1, 2, 2)},
         {{0, 1, {1, 2}}}},
        {"four alleles among the children of untyped parents, and more",
         {founder(0, 0), founder(0, 0), child(0, 1, 1, 2), child(0, 1, 3, 4), child(0, 1, 5, 5)},
         {{0, 1, {2, 3, 4}}}},
        {"an untyped father whose children by a typed mother need three alleles of him",
         {founder(0, 0), founder(1, 1), child(0, 1, 1, 2), child(0, 1, 3, 1), child(0, 1, 1, 4)},
         {{0, 1, {1, 2, 3, 4}}}},
        {"an untyped father whose children need two alleles of him",
         {founder(0, 0), founder(1, 1), child(0, 1, 1, 2), child(0, 1, 3, 1), child(0, 1, 2, 1)},
         {}},
        {"an untyped father whose three wives' children need three alleles of him",
         {founder(0, 0), founder(1, 1), founder(1, 1), founder(1, 1), child(0, 1, 2, 1),
          child(0, 2, 3, 1), child(0, 3, 4, 1)},
         {{-1, -1, {0}}}},
    };
    for (const MendelCase& c : cases) {
        const std::vector<MendelError> got = mendel_errors(c.persons, family_shape(c.persons), 5);
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < std::min(got.size(), c.expected.size()); ++i) {
            EXPECT_TRUE(got[i] == c.expected[i])
                << c.what << ": father " << got[i].father << " mother " << got[i].mother
                << " first person " << got[i].persons.front();
        }
    }
}

}  // namespace
}  // namespace duocheck

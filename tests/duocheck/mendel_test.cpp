/*
 * Checks mendel_errors against hand-worked pedigrees and against two independent answers computed
 * on random ones. Each call passes a list of persons together with the family_shape built from
 * that same list, and parents are referred to by their index in it. The worked cases compare the
 * couples and persons of each error, while the random rounds only ask whether there is an error at
 * all. There the reference is either elimination by prepare_model or, where the pedigree has
 * loops, an exhaustive search over the genotypes of the untyped persons.
 */
#include "mendel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace duocheck {
namespace {

using pedigree::IbdPerson;

// A parent index of -1 marks a founder, and alleles 0, 0 mark an untyped person.
IbdPerson founder(int a, int b) { return {-1, -1, false, {a, b}}; }
IbdPerson child(int father, int mother, int a, int b) { return {father, mother, false, {a, b}}; }

struct MendelCase {
    const char* what;
    std::vector<IbdPerson> persons;
    std::vector<MendelError> expected;
};

// Order counts: the same couples or persons listed in another sequence compare unequal, so the
// expected lists below also fix the order of the output.
bool operator==(const MendelError& a, const MendelError& b) {
    return a.parents == b.parents && a.persons == b.persons;
}

TEST(Mendel, NamesTheNuclearFamilyAndThePersonsOfEachInconsistency) {
    // The expected persons are typed ones only; an untyped person shows up just as a parent index.
    // In the case of the son by his mother, child 2 (4,4) makes mother 1 carry a 4, and child 5
    // (2,5) makes her carry a 2 or a 5. Son 3 must then supply the other of those two, which
    // neither father 0 (3,4) nor his mother has left to give.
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
        {"an untyped son whose typed parents and typed child by a typed wife disagree",
         {founder(1, 1), founder(1, 1), child(0, 1, 0, 0), founder(2, 2), child(2, 3, 2, 3)},
         {{{{0, 1}, {2, 3}}, {0, 1, 3, 4}}}},
        {"the same at allele numbers past the engine's",
         {founder(201, 201), founder(201, 201), child(0, 1, 0, 0), founder(202, 202),
          child(2, 3, 202, 203)},
         {{{{0, 1}, {2, 3}}, {0, 1, 3, 4}}}},
        {"a loop that only the whole pedigree shows inconsistent: a son by his mother",
         {founder(3, 4), founder(0, 0), child(0, 1, 4, 4), child(0, 1, 0, 0), child(0, 1, 3, 4),
          child(3, 1, 2, 5)},
         {{{{0, 1}, {3, 1}}, {0, 2, 4, 5}}}},
        {"a child its parents cannot have, and apart from it, through a typed person, an "
         "inconsistency of two families an untyped person joins",
         {founder(1, 1), founder(1, 1), child(0, 1, 2, 2), child(0, 1, 1, 1), founder(1, 1),
          child(3, 4, 0, 0), founder(6, 6), child(5, 6, 6, 6)},
         {{{{0, 1}}, {0, 1, 2}}, {{{3, 4}, {5, 6}}, {3, 4, 6, 7}}}},
    };
    for (const MendelCase& c : cases) {
        const std::vector<MendelError> got =
            mendel_errors(c.persons, family_shape(c.persons)).errors;
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        // The size check above does not stop the test, so the loop runs only to the shorter list
        // and never indexes past either.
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
    // The fixed seed repeats the same rounds on each run, so a round number in a failure message
    // can be found again.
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
            // About two in three persons are typed, with alleles drawn without regard to their
            // parents, which is what makes inconsistencies common.
            if (random() % 3 != 0) p.alleles = {allele(random), allele(random)};
        }
        // The four frequencies cover alleles 1 to 4, the range drawn above. A returned IbdFault is
        // taken to mean that the genotypes are inconsistent.
        const auto prepared = pedigree::prepare_model(persons, uniform, false);
        const bool eliminated = std::holds_alternative<pedigree::IbdFault>(prepared);
        inconsistent += eliminated;
        EXPECT_EQ(!mendel_errors(persons, family_shape(persons)).errors.empty(), eliminated)
            << "round " << round;
    }
    // Both outcomes must each exceed a tenth of the 3000 rounds, or the agreement above would
    // prove little.
    EXPECT_GT(inconsistent, 300);
    EXPECT_LT(inconsistent, 2700);
}

// An untyped man with children by typed wives, who need three alleles of him: with fifty the
// part shows more alleles than the peel takes and elimination finds it; with seventy more than
// elimination takes, which leaves it unknown, never consistent.
TEST(Mendel, APartPastThePeelsAllelesIsEliminatedAndOnePastEliminationsLeftUnchecked) {
    for (const int wives : {50, 70}) {
        std::vector<IbdPerson> persons = {founder(0, 0)};
        for (int wife = 0; wife < wives; ++wife) {
            // Wife number w sits at index 2w + 1 and her child at 2w + 2, so the mother index
            // passed below equals her first allele by construction.
            persons.push_back(founder(2 * wife + 1, 2 * wife + 2));
            // The wives' alleles end at 140, so 200, 201 or 202 can only come from the man, who
            // has room for two of the three. Fifty wives show 100 + 3 alleles, seventy 140 + 3.
            persons.push_back(child(0, 2 * wife + 1, 200 + wife % 3, 2 * wife + 1));
        }
        const MendelCheck check = mendel_errors(persons, family_shape(persons));
        EXPECT_EQ(check.unchecked, wives == 70) << wives;
        // This must stop the test on failure, since errors[0] is read below.
        ASSERT_EQ(check.errors.size(), wives == 70 ? 0U : 1U) << wives;
        if (wives == 70) continue;
        EXPECT_EQ(check.errors[0].parents.size(), 50U);
        // Fifty wives and fifty children; the untyped man is not counted.
        EXPECT_EQ(check.errors[0].persons.size(), 100U);
    }
}

// Whether some genotypes of the untyped persons, over alleles 1 to alleles and one more, give
// every child a genotype its parents can give: every choice tried.
bool consistent_by_brute_force(std::vector<IbdPerson> persons, int alleles) {
    // Unordered genotypes, a never above b: with alleles = 4 there are five alleles and so 15
    // genotypes. One extra allele is enough, because alleles that no typed person shows can all be
    // relabelled as the same one.
    std::vector<std::array<int, 2>> genotypes;
    for (int a = 1; a <= alleles + 1; ++a) {
        for (int b = a; b <= alleles + 1; ++b) genotypes.push_back({a, b});
    }
    std::vector<int> untyped;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        if (persons[i].alleles[0] == 0) untyped.push_back(static_cast<int>(i));
    }
    const auto carries = [](const IbdPerson& p, int a) {
        return p.alleles[0] == a || p.alleles[1] == a;
    };
    // Works as an odometer with one digit per untyped person, each digit an index into genotypes.
    // Four untyped persons give at most 15^4 = 50625 settings.
    std::vector<std::size_t> choice(untyped.size(), 0);
    while (true) {
        for (std::size_t k = 0; k < untyped.size(); ++k) {
            // Overwriting is harmless, as persons is this function's own copy and untyped was
            // collected beforehand.
            persons[untyped[k]].alleles = genotypes[choice[k]];
        }
        const bool fits = std::all_of(persons.begin(), persons.end(), [&](const IbdPerson& c) {
            if (c.father < 0) return true;
            const IbdPerson& f = persons[c.father];
            const IbdPerson& m = persons[c.mother];
            const auto [a, b] = c.alleles;
            // Either allele may be the father's, so both assignments are tried. One parent
            // carrying both alleles is not enough: the other must supply one of them.
            return (carries(f, a) && carries(m, b)) || (carries(f, b) && carries(m, a));
        });
        if (fits) return true;
        // A digit that reaches the end returns to 0 and carries into the next. When the carry runs
        // off the last digit every setting has failed; with nobody untyped that happens after the
        // single check.
        std::size_t k = 0;
        while (k < choice.size() && ++choice[k] == genotypes.size()) choice[k++] = 0;
        if (k == choice.size()) return false;
    }
}

// Random genotypes, a few untyped, on looped pedigrees, where elimination alone misses some
// inconsistencies: whether any is found must agree with trying every genotype of the untyped.
TEST(Mendel, FindsAnInconsistencyOnALoopExactlyWhenNoGenotypesOfTheUntypedFit) {
    const std::vector<std::vector<IbdPerson>> shapes = {
        // A son who has a child by his mother.
        {founder(0, 0), founder(0, 0), child(0, 1, 0, 0), child(0, 1, 0, 0), child(0, 1, 0, 0),
         child(3, 1, 0, 0)},
        // First cousins who marry, with two children.
        {founder(0, 0), founder(0, 0), child(0, 1, 0, 0), child(0, 1, 0, 0), founder(0, 0),
         founder(0, 0), child(2, 4, 0, 0), child(5, 3, 0, 0), child(6, 7, 0, 0), child(6, 7, 0, 0)},
    };
    constexpr int kAlleles = 4;
    std::mt19937 random(21);
    std::uniform_int_distribution<int> allele(1, kAlleles);
    int inconsistent = 0, found_by_whole = 0;
    for (int round = 0; round < 1500; ++round) {
        // The two shapes alternate, 750 rounds each.
        std::vector<IbdPerson> persons = shapes[round % shapes.size()];
        for (std::size_t i = 0; i < persons.size(); ++i) {
            // At most four untyped, so that trying every choice stays quick.
            if (i >= 4 || random() % 2 == 0) persons[i].alleles = {allele(random), allele(random)};
        }
        const bool brute = consistent_by_brute_force(persons, kAlleles);
        inconsistent += !brute;
        const MendelCheck check = mendel_errors(persons, family_shape(persons));
        // An unchecked part would make an empty error list mean unknown instead of consistent, and
        // the comparison below would not hold.
        EXPECT_FALSE(check.unchecked) << "round " << round;
        EXPECT_EQ(check.errors.empty(), brute) << "round " << round;
        // Counts rounds whose last error joins more than one couple, so that inconsistencies
        // spanning families are known to occur. The emptiness test must come first, because back()
        // needs an element.
        found_by_whole += !check.errors.empty() && check.errors.back().parents.size() > 1;
    }
    EXPECT_GT(inconsistent, 150);
    EXPECT_LT(inconsistent, 1350);
    EXPECT_GT(found_by_whole, 5);
}

}  // namespace
}  // namespace duocheck

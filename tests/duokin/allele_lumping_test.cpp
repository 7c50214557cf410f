#include "allele_lumping.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ibd_engine.h"
#include "ibd_loops.h"

namespace pedigree {
namespace {

// The model without lumping and without elimination: every allele stands for itself, an
// untyped person keeps every genotype and a typed one both orders of its alleles. Peeling it
// sums every term, so it is the reference the prepared model must match.
IbdModel unreduced(IbdModel model) {
    const int m = static_cast<int>(model.frequencies.size());
    for (std::size_t i = 0; i < model.persons.size(); ++i) {
        std::vector<int>& stand_in = model.stand_ins[i];
        for (int a = 0; a < m; ++a) stand_in[a] = a;
        const auto [a, b] = model.persons[i].alleles;
        const bool hemizygous = model.x_linked && model.persons[i].male;
        std::vector<int>& codes = model.genotypes[i];
        codes.clear();
        for (int code = 0; code < (hemizygous ? m : m * m); ++code) {
            const int x = hemizygous ? code : code / m;
            const int y = hemizygous ? code : code % m;
            if (a == -1 || (x == a && y == b) || (x == b && y == a)) codes.push_back(code);
        }
    }
    return model;
}

// A random pedigree: founders, children of earlier couples, and persons who marry a new
// founder or, when looped, also one another (relatives among them, which closes loops);
// genotypes dropped from the founders (consistent data), some persons untyped.
std::vector<IbdPerson> random_pedigree(std::mt19937& rng, int alleles, bool x_linked,
                                       bool looped = false) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<IbdPerson> persons(2);
    persons[0].male = true;
    std::vector<std::array<int, 2>> couples = {{0, 1}};
    const int n = 3 + pick(8);
    while (static_cast<int>(persons.size()) < n) {
        const int a = pick(static_cast<int>(persons.size()));
        const int b = pick(static_cast<int>(persons.size()));
        if (looped && pick(2) == 0 && persons[a].male && !persons[b].male) {
            couples.push_back({a, b});
        } else if (pick(3) == 0) {
            const int partner = pick(static_cast<int>(persons.size()));
            IbdPerson spouse;
            spouse.male = !persons[partner].male;
            persons.push_back(spouse);
            const int added = static_cast<int>(persons.size()) - 1;
            couples.push_back(spouse.male ? std::array{added, partner}
                                          : std::array{partner, added});
        } else {
            const auto [father, mother] = couples[pick(static_cast<int>(couples.size()))];
            IbdPerson child;
            child.father = father;
            child.mother = mother;
            child.male = pick(2) == 0;
            persons.push_back(child);
        }
    }
    for (IbdPerson& p : persons) {
        const int from_mother =
            p.father == -1 ? 1 + pick(alleles) : persons[p.mother].alleles[pick(2)];
        int from_father = p.father == -1 ? 1 + pick(alleles) : persons[p.father].alleles[pick(2)];
        if (x_linked && p.father != -1) from_father = persons[p.father].alleles[0];
        p.alleles = x_linked && p.male ? std::array{from_mother, from_mother}
                                       : std::array{from_father, from_mother};
    }
    // Untyped persons are blanked only now, so that the typed ones stay consistent.
    std::vector<IbdPerson> typed = persons;
    for (IbdPerson& p : typed) {
        if (pick(2) == 0) p.alleles = {0, 0};
    }
    return typed;
}

// Unequal frequencies of a marker's alleles, summing to 1.
std::vector<double> random_frequencies(std::mt19937& rng, int alleles) {
    std::vector<double> frequencies(alleles);
    for (double& f : frequencies) f = 1.0 + static_cast<double>(rng() % 9);
    double sum = 0.0;
    for (double f : frequencies) sum += f;
    for (double& f : frequencies) f /= sum;
    return frequencies;
}

// The alleles, over all persons, that stand in for another.
int lumped_alleles(const IbdModel& model) {
    int lumped = 0;
    for (const std::vector<int>& stand_in : model.stand_ins) {
        for (std::size_t a = 0; a < stand_in.size(); ++a)
            lumped += stand_in[a] != static_cast<int>(a);
    }
    return lumped;
}

// Every pair's sharing of the prepared model is the unreduced model's.
void expect_same_sharing(const IbdModel& model, const IbdModel& full, int round) {
    const int n = static_cast<int>(model.persons.size());
    for (int second = 0; second < n; ++second) {
        const std::vector<IbdSharing> got = sharing_with(model, second);
        const std::vector<IbdSharing> want = sharing_with(full, second);
        for (int first = 0; first < n; ++first) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[first][k], want[first][k], 1e-12)
                    << "round " << round << ", pair " << first << " " << second;
            }
        }
    }
}

TEST(AlleleLumping, LeavesEverySharingAsTheFullPeelGives) {
    std::mt19937 rng(20241218);
    int lumped = 0;
    for (int round = 0; round < 300; ++round) {
        const int alleles = 1 + static_cast<int>(rng() % 6);
        const bool x_linked = round % 4 == 3;
        const std::vector<IbdPerson> persons = random_pedigree(rng, alleles, x_linked);
        const std::vector<double> frequencies = random_frequencies(rng, alleles);
        const auto prepared = prepare_model(persons, frequencies, x_linked);
        ASSERT_TRUE(std::holds_alternative<IbdModel>(prepared)) << "round " << round;
        const IbdModel& model = std::get<IbdModel>(prepared);
        const IbdModel full = unreduced(model);
        lumped += lumped_alleles(model);
        expect_same_sharing(model, full, round);
    }
    // The rounds must exercise the lumping, not only the full genotype lists.
    EXPECT_GT(lumped, 300);
}

// With loops the copies of a cut person stand in its stand-ins and its held state, and the
// founders' (g, h) and (h, g) are one state there too: the looped peel of the prepared model
// must match the looped peel of the unreduced one.
TEST(AlleleLumping, LeavesEverySharingOfALoopedPedigree) {
    std::mt19937 rng(20261218);
    int lumped = 0;
    int looped = 0;
    for (int round = 0; round < 600; ++round) {
        const int alleles = 1 + static_cast<int>(rng() % 4);
        const bool x_linked = round % 4 == 3;
        const std::vector<IbdPerson> persons = random_pedigree(rng, alleles, x_linked, true);
        const std::vector<double> frequencies = random_frequencies(rng, alleles);
        const auto prepared = prepare_model(persons, frequencies, x_linked);
        ASSERT_TRUE(std::holds_alternative<IbdModel>(prepared)) << "round " << round;
        const IbdModel& model = std::get<IbdModel>(prepared);
        if (!model.looped) continue;
        const IbdModel full = unreduced(model);
        // The unreduced model keeps every genotype: its loops may be too costly for a test.
        bool small = true;
        for (int second = 0; second < static_cast<int>(persons.size()); ++second) {
            small = small && loop_state_bits(full, second) <= 14.0;
        }
        if (!small) continue;
        ++looped;
        lumped += lumped_alleles(model);
        expect_same_sharing(model, full, round);
    }
    EXPECT_GT(looped, 50);
    EXPECT_GT(lumped, 100);
}

}  // namespace
}  // namespace pedigree

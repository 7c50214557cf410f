// Families simulated by gene dropping over unlinked microsatellites, recorded with planted
// errors: every pair whose true relationship differs from the stated one must be flagged, and
// no other.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "mendel.h"
#include "gene_drop.h"
#include "pair_test.h"
#include "pairs.h"
#include "stated.h"

namespace duocheck {
namespace {

using pedigree::IbdPerson;

constexpr int kFamilies = 10;
constexpr int kMarkers = 400;
constexpr double kMistypes = 0.002;
constexpr double kMissing = 0.03;

// One family as drawn: label, father and mother (by label, "" a founder).
struct Member {
    std::string id, father, mother;
};
const std::vector<Member> kFamily = {
    {"GF", "", ""},   {"GM", "", ""},   {"F", "GF", "GM"}, {"A", "GF", "GM"},
    {"M", "", ""},    {"M2", "", ""},   {"S", "", ""},     {"C1", "F", "M"},
    {"C2", "F", "M"}, {"C3", "F", "M"}, {"H", "F", "M2"},  {"K", "A", "S"},
};

// The truth: every individual of every family in one pedigree, with genotypes dropped.
struct Truth {
    std::vector<IbdPerson> persons;
    std::map<std::string, int> index;              // "family/id"
    std::vector<std::vector<Genotype>> genotypes;  // [person][marker]
};

int add(Truth& truth, const std::string& key, int father, int mother) {
    truth.index[key] = static_cast<int>(truth.persons.size());
    truth.persons.push_back({father, mother, false, {1, 1}});
    return truth.index[key];
}

// A record of a family: what the pedigree file says, and whose sample was typed.
struct Record {
    std::string id, father, mother;
    int sample = 0;  // index into the truth
};

struct Simulation {
    Truth truth;
    std::vector<std::vector<Record>> families;
    std::vector<std::vector<double>> frequencies;  // [marker][allele from 0]
};

Simulation simulate(std::mt19937& random) {
    Simulation sim;
    Truth& truth = sim.truth;
    for (int f = 0; f < kFamilies; ++f) {
        const std::string fam = std::to_string(f + 1) + "/";
        std::vector<Record>& records = sim.families.emplace_back();
        for (const Member& m : kFamily) {
            const int father = m.father.empty() ? -1 : truth.index.at(fam + m.father);
            const int mother = m.mother.empty() ? -1 : truth.index.at(fam + m.mother);
            records.push_back({m.id, m.father, m.mother, add(truth, fam + m.id, father, mother)});
        }
    }
    // A half sib stated as a full sib: his mother is nobody of the file.
    const int other_mother = add(truth, "1/X", -1, -1);
    sim.families[0].push_back(
        {"H2", "F", "M", add(truth, "1/H2", truth.index.at("1/F"), other_mother)});
    // An unrelated person stated as a sib.
    sim.families[1].push_back({"U", "F", "M", add(truth, "2/U", -1, -1)});
    // Two samples swapped between families.
    std::swap(sim.families[2][7].sample, sim.families[3][7].sample);
    // A duplicate across families: the sample of family 5's mother typed again in family 6.
    sim.families[5].push_back({"D", "", "", truth.index.at("5/M")});

    // Parents come before their children in the truth.
    duocheck_tests::drop_genes(truth.persons, kMarkers, random, sim.frequencies, truth.genotypes);
    return sim;
}

// What the test reads: the panel of recorded persons, their names and recorded pedigrees.
struct Recorded {
    Panel panel;
    std::vector<PersonName> names;
    std::vector<FamilyPairs> families;
    std::vector<std::vector<IbdPerson>> pedigrees;  // by family, alleles of marker 0
};

Recorded record(const Simulation& sim, std::mt19937& random) {
    Recorded rec;
    rec.panel.markers = kMarkers;
    for (const std::vector<double>& freq : sim.frequencies) {
        std::vector<double>& inverse = rec.panel.inverse.emplace_back(1, 0.0);
        for (double p : freq) inverse.push_back(1.0 / p);
    }
    std::bernoulli_distribution mistyped(kMistypes), missing(kMissing);
    for (std::size_t f = 0; f < sim.families.size(); ++f) {
        const std::vector<Record>& records = sim.families[f];
        FamilyPairs& pairs = rec.families.emplace_back();
        pairs.first_person = static_cast<int>(rec.names.size());
        pairs.persons = static_cast<int>(records.size());
        std::vector<IbdPerson>& pedigree = rec.pedigrees.emplace_back();
        std::map<std::string, int> position;
        for (const Record& r : records) {
            position[r.id] = static_cast<int>(pedigree.size());
            pedigree.push_back({r.father.empty() ? -1 : position.at(r.father),
                                r.mother.empty() ? -1 : position.at(r.mother),
                                false,
                                {0, 0}});
            rec.names.push_back({std::to_string(f + 1), r.id});
            for (int m = 0; m < kMarkers; ++m) {
                Genotype g = sim.truth.genotypes[r.sample][m];
                const auto alleles = static_cast<int>(sim.frequencies[m].size());
                if (mistyped(random)) {
                    g[random() % 2] = static_cast<std::uint8_t>(random() % alleles + 1);
                }
                if (missing(random)) g = {0, 0};
                rec.panel.genotypes.push_back(g);
            }
        }
        pairs.kappas = std::get<std::vector<Kappa>>(expected_kappas(pedigree));
    }
    return rec;
}

// The true kappa of two records: that of their samples.
Kappa true_kappa(const Simulation& sim, const std::vector<Kappa>& truth, int first, int second) {
    const std::size_t n = sim.truth.persons.size();
    std::vector<int> samples;
    for (const auto& records : sim.families) {
        for (const Record& r : records) samples.push_back(r.sample);
    }
    if (samples[first] == samples[second]) return {0, 0, 1};
    return truth[samples[first] * n + samples[second]];
}

class Simulated : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937 random(20261218);
        sim_ = simulate(random);
        rec_ = record(sim_, random);
        truth_kappas_ = std::get<std::vector<Kappa>>(expected_kappas(sim_.truth.persons));
    }

    // Tests the pairs and checks that exactly those whose truth differs are flagged.
    void expect_flagged_exactly_the_planted(bool between, int threads) {
        const std::vector<PairToTest> pairs = pairs_to_test(rec_.families, between);
        const std::vector<PairResult> results = test_pairs(rec_.panel, pairs, {}, threads, {});
        int planted = 0;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const Kappa truth = true_kappa(sim_, truth_kappas_, pairs[k].first, pairs[k].second);
            const bool wrong = named_index(truth) != pairs[k].stated.named ||
                               (pairs[k].stated.named < 0 && truth != pairs[k].stated.kappa);
            planted += wrong;
            EXPECT_EQ(results[k].flagged, wrong)
                << rec_.names[pairs[k].first].family << ":" << rec_.names[pairs[k].first].id
                << " and " << rec_.names[pairs[k].second].family << ":"
                << rec_.names[pairs[k].second].id << " stated " << stated_words(pairs[k].stated)
                << ", true " << stated_words(stated_of(truth)) << ", most likely "
                << kNamed[results[k].likely].words << ", log10 LR " << results[k].log10_ratio;
        }
        EXPECT_GT(planted, 20);
    }

    Simulation sim_;
    Recorded rec_;
    std::vector<Kappa> truth_kappas_;
};

TEST_F(Simulated, EveryPlantedErrorIsFlaggedAndNoTruePairWithinFamilies) {
    expect_flagged_exactly_the_planted(false, 1);
}

TEST_F(Simulated, BetweenFamiliesTheSwapAndTheDuplicateAreFlaggedTooOnThreads) {
    expect_flagged_exactly_the_planted(true, 3);
}

TEST_F(Simulated, ASwappedSampleShowsManyMendelianErrorsAndIsStillFlagged) {
    // Family 3's C1 carries the sample of family 4's: inconsistent with its parents F and M at
    // most markers.
    std::map<int, int> errors_of;
    for (int m = 0; m < kMarkers; ++m) {
        std::vector<IbdPerson> pedigree = rec_.pedigrees[2];
        for (std::size_t i = 0; i < pedigree.size(); ++i) {
            const Genotype g =
                rec_.panel.genotypes[(rec_.families[2].first_person + i) * kMarkers + m];
            pedigree[i].alleles = {g[0], g[1]};
        }
        for (const MendelError& e : mendel_errors(pedigree, family_shape(pedigree)).errors) {
            for (int p : e.persons) ++errors_of[p];
        }
    }
    EXPECT_GT(errors_of[7], kMarkers / 2);
    EXPECT_LT(errors_of[8], 10);  // a sib of it has only the planted mistypes
    const std::vector<PairToTest> pairs = pairs_to_test(rec_.families, false);
    const std::vector<PairResult> results = test_pairs(rec_.panel, pairs, {}, 1, {});
    int flagged_with_parents = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int first = pairs[k].first - rec_.families[2].first_person;
        const int second = pairs[k].second - rec_.families[2].first_person;
        if ((first == 2 || first == 4) && second == 7) flagged_with_parents += results[k].flagged;
    }
    EXPECT_EQ(flagged_with_parents, 2);
}

}  // namespace
}  // namespace duocheck

// Inbred families simulated by gene dropping over unlinked microsatellites: sib matings and
// first-cousin marriages recorded as they are, with a few wrong records planted. No true pair
// may be flagged, however inbred; the planted ones must be.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "identity_coefficients.h"
#include "gene_drop.h"
#include "pair_test.h"
#include "pairs.h"
#include "stated.h"

namespace duocheck {
namespace {

using pedigree::IbdPerson;

constexpr int kSibMatings = 20;
constexpr int kCousinMarriages = 10;
constexpr int kMarkers = 400;
constexpr double kMistypes = 0.002;
constexpr double kMissing = 0.03;

// A family as drawn: label, father and mother (by label, "" a founder).
struct Member {
    std::string id, father, mother;
};
// A brother and a sister with three children, one of whom has a child by an outsider.
const std::vector<Member> kSibMating = {
    {"GF", "", ""},   {"GM", "", ""},   {"S", "GF", "GM"}, {"D", "GF", "GM"}, {"C1", "S", "D"},
    {"C2", "S", "D"}, {"C3", "S", "D"}, {"O", "", ""},     {"G", "C1", "O"},
};
// First cousins X and Y, children of a brother and a sister, with three children.
const std::vector<Member> kCousinMarriage = {
    {"GF", "", ""},   {"GM", "", ""},   {"A", "GF", "GM"}, {"B", "GF", "GM"},
    {"SA", "", ""},   {"SB", "", ""},   {"X", "A", "SA"},  {"Y", "SB", "B"},
    {"K1", "X", "Y"}, {"K2", "X", "Y"}, {"K3", "X", "Y"},
};

// Every person drawn, in one pedigree with parents first; the records of each family: what
// the file says and whose sample was typed.
struct Record {
    std::string id, father, mother;
    int sample = 0;
};

struct Simulation {
    std::vector<IbdPerson> truth;
    std::map<std::string, int> index;  // "family/id"
    std::vector<std::vector<Record>> families;
    std::vector<std::vector<double>> frequencies;  // [marker][allele from 0]
    std::vector<std::vector<Genotype>> genotypes;  // [person][marker]

    int add(const std::string& key, int father, int mother) {
        index[key] = static_cast<int>(truth.size());
        truth.push_back({father, mother, false, {0, 0}});
        return index[key];
    }
    void add_family(const std::string& family, const std::vector<Member>& members) {
        std::vector<Record>& records = families.emplace_back();
        for (const Member& m : members) {
            const int father = m.father.empty() ? -1 : index.at(family + "/" + m.father);
            const int mother = m.mother.empty() ? -1 : index.at(family + "/" + m.mother);
            records.push_back({m.id, m.father, m.mother, add(family + "/" + m.id, father, mother)});
        }
    }
};

Simulation simulate(std::mt19937& random) {
    Simulation sim;
    for (int f = 0; f < kSibMatings; ++f) sim.add_family("sib" + std::to_string(f), kSibMating);
    for (int f = 0; f < kCousinMarriages; ++f) {
        sim.add_family("cousin" + std::to_string(f), kCousinMarriage);
    }
    // Planted: an unrelated person recorded as a fourth child of the sib mating; a child whose
    // father is an outsider, not the mother's brother; a child of X by another woman than Y.
    sim.families[0].push_back({"U", "S", "D", sim.add("sib0/U", -1, -1)});
    const int outsider = sim.add("sib1/Z", -1, -1);
    sim.families[1][6].sample = sim.add("sib1/C3'", outsider, sim.index.at("sib1/D"));
    const int woman = sim.add("cousin0/W", -1, -1);
    sim.families[kSibMatings][10].sample = sim.add("cousin0/K3'", sim.index.at("cousin0/X"), woman);

    duocheck_tests::drop_genes(sim.truth, kMarkers, random, sim.frequencies, sim.genotypes);
    return sim;
}

// The panel of the recorded persons and each family's stated relationships, as duocheck
// computes them from the recorded pedigrees.
struct Recorded {
    Panel panel;
    std::vector<FamilyPairs> families;
    std::vector<std::string> names;  // "family/id" by panel person
    std::vector<int> samples;        // the truth's person by panel person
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
        std::vector<IbdPerson> pedigree;
        std::map<std::string, int> position;
        for (const Record& r : records) {
            position[r.id] = static_cast<int>(pedigree.size());
            pedigree.push_back({r.father.empty() ? -1 : position.at(r.father),
                                r.mother.empty() ? -1 : position.at(r.mother),
                                false,
                                {0, 0}});
            rec.names.push_back(std::to_string(f) + "/" + r.id);
            rec.samples.push_back(r.sample);
            for (int m = 0; m < kMarkers; ++m) {
                Genotype g = sim.genotypes[r.sample][m];
                const auto alleles = static_cast<int>(sim.frequencies[m].size());
                if (mistyped(random)) {
                    g[random() % 2] = static_cast<std::uint8_t>(random() % alleles + 1);
                }
                if (missing(random)) g = {0, 0};
                rec.panel.genotypes.push_back(g);
            }
        }
        pairs.kappas = std::get<std::vector<Kappa>>(expected_kappas(pedigree));
        StatedInbreeding inbreeding = stated_inbreeding(pedigree);
        pairs.inbreeding = std::move(inbreeding.inbreeding);
        pairs.identities = std::move(inbreeding.identities);
    }
    return rec;
}

class Inbred : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937 random(20270104);
        sim_ = simulate(random);
        rec_ = record(sim_, random);
    }

    Simulation sim_;
    Recorded rec_;
};

TEST_F(Inbred, NoTruePairIsFlaggedAndThePlantedOnesAre) {
    std::vector<pedigree::Parents> parents;
    for (const IbdPerson& p : sim_.truth) parents.push_back({p.father, p.mother});
    pedigree::IdentityCoefficients truth(parents);
    const std::vector<PairToTest> pairs = pairs_to_test(rec_.families, false);
    const std::vector<PairResult> results = test_pairs(rec_.panel, pairs, {}, 2, {});
    int inbred_true = 0;
    std::map<std::string, bool> planted = {
        {"0/S & 0/U", false},     {"0/D & 0/U", false},   {"0/C1 & 0/U", false},
        {"1/S & 1/C3", false},    {"1/C1 & 1/C3", false}, {"20/Y & 20/K3", false},
        {"20/K1 & 20/K3", false},
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const PairToTest& pair = pairs[k];
        const std::string words = rec_.names[pair.first] + " & " + rec_.names[pair.second];
        const pedigree::CondensedIdentity is =
            truth.condensed(rec_.samples[pair.first], rec_.samples[pair.second]);
        bool as_stated = true;
        for (int s = 0; s < 9; ++s) {
            const double stated = pair.stated.identity ? (*pair.stated.identity)[s]
                                  : s >= 6             ? pair.stated.kappa[8 - s]
                                                       : 0.0;
            as_stated = as_stated && std::abs(is[s] - stated) < 1e-12;
        }
        if (planted.count(words) > 0) {
            EXPECT_FALSE(as_stated) << words;
            planted[words] = results[k].flagged;
        } else if (as_stated) {
            EXPECT_FALSE(results[k].flagged)
                << words << " stated " << stated_words(pair.stated) << ", most likely "
                << kNamed[results[k].likely].words << ", log10 LR " << results[k].log10_ratio;
            inbred_true += pair.stated.identity.has_value();
        }
    }
    for (const auto& [words, flagged] : planted) EXPECT_TRUE(flagged) << words;
    // The sib matings' pairs with an inbred member, and the cousin marriages'.
    EXPECT_GT(inbred_true, 500);
}

TEST_F(Inbred, AcrossFamiliesEachPersonKeepsTheirInbreedingAndNoTruePairIsFlagged) {
    std::vector<pedigree::Parents> parents;
    for (const IbdPerson& p : sim_.truth) parents.push_back({p.father, p.mother});
    pedigree::IdentityCoefficients truth(parents);
    const std::vector<PairToTest> within = pairs_to_test(rec_.families, false);
    const std::vector<PairToTest> all = pairs_to_test(rec_.families, true);
    const std::span<const PairToTest> across = std::span(all).subspan(within.size());
    const std::vector<PairResult> results = test_pairs(rec_.panel, across, {}, 3, {});
    const std::set<std::string> planted = {"0/U", "1/C3", "20/K3"};
    int inbred = 0;
    for (std::size_t k = 0; k < across.size(); ++k) {
        const PairToTest& pair = across[k];
        EXPECT_EQ(pair.stated.named, static_cast<int>(Named::kUnrelated));
        if (planted.count(rec_.names[pair.first]) + planted.count(rec_.names[pair.second]) > 0) {
            continue;
        }
        EXPECT_FALSE(results[k].flagged)
            << rec_.names[pair.first] << " & " << rec_.names[pair.second] << ": most likely "
            << kNamed[results[k].likely].words << ", log10 LR " << results[k].log10_ratio;
        const pedigree::CondensedIdentity is =
            truth.condensed(rec_.samples[pair.first], rec_.samples[pair.second]);
        if (!pair.stated.identity) {
            EXPECT_EQ(is[8], 1.0) << rec_.names[pair.first] << " & " << rec_.names[pair.second];
            continue;
        }
        ++inbred;
        for (int s = 0; s < 9; ++s) {
            EXPECT_NEAR((*pair.stated.identity)[s], is[s], 1e-12)
                << rec_.names[pair.first] << " & " << rec_.names[pair.second];
        }
    }
    EXPECT_GT(inbred, 10000);
}

}  // namespace
}  // namespace duocheck

// Dense markers: which markers the pair tests keep from the positions a map gives, and SNPs in
// linkage disequilibrium (planted as copies of one another at nearly one position), which must
// flag no true pair once the thinning by distance leaves one of each.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "pairs.h"
#include "study_panel.h"

namespace duocheck {
namespace {

// Builds a marker with only the fields the thinning needs set by the caller. An empty chromosome
// means the marker has no position, whereas "0" still claims one, so the two cases reach the
// marker choice differently.
readers::StudyMarker marker_at(const std::string& chromosome, double position) {
    readers::StudyMarker marker;
    marker.name = chromosome + ":" + std::to_string(position);
    marker.chromosome = chromosome;
    marker.position = position;
    marker.has_position = !chromosome.empty();
    marker.x_linked = chromosome == "X";
    marker.alleles = {"1", "2"};
    // Placeholder frequencies for the thinning cases; dense_study overwrites them with each SNP's
    // own.
    marker.frequencies = {0.5, 0.5};
    return marker;
}

struct ThinningCase {
    const char* what;
    std::vector<readers::StudyMarker> markers;  // in map order
    // The minimum distance in cM, the cM in one unit of position (1e-6 for base pairs), and an
    // optional limit for pruning by linkage disequilibrium, left empty in these cases.
    MarkerChoice choice;
    std::vector<std::size_t> kept;
};

TEST(Thinning, KeepsEveryMarkerNotCloserThanTheMinimumToTheLastOneKept) {
    const std::vector<ThinningCase> cases = {
        {"cM, a marker exactly the minimum away is kept though 16.4 - 6.4 < 10 in doubles",
         {marker_at("1", 6.4), marker_at("1", 16.39), marker_at("1", 16.4), marker_at("1", 26.4),
          marker_at("1", 26.5)},
         {10.0, 1.0, {}},
         {0, 2, 3}},
        {"the distance runs from the last marker kept, not the last one read",
         {marker_at("1", 0), marker_at("1", 6), marker_at("1", 12), marker_at("1", 18),
          marker_at("1", 24)},
         {10.0, 1.0, {}},
         {0, 2, 4}},
        {"base pairs, a megabase a cM",
         {marker_at("1", 1000000), marker_at("1", 10999999), marker_at("1", 11000000),
          marker_at("1", 11000001)},
         {10.0, 1e-6, {}},
         {0, 2}},
        {"a new chromosome starts afresh; the X is left out",
         {marker_at("1", 50), marker_at("2", 50.5), marker_at("2", 51), marker_at("X", 70),
          marker_at("X", 90)},
         {10.0, 1.0, {}},
         {0, 1}},
        {"chromosome 0 places nothing: all kept",
         {marker_at("0", 1), marker_at("0", 1), marker_at("1", 1), marker_at("1", 1)},
         {10.0, 1.0, {}},
         {0, 1, 2}},
        {"without positions all are kept",
         {marker_at("", 0), marker_at("", 0), marker_at("", 0)},
         {10.0, 1.0, {}},
         {0, 1, 2}},
        {"a minimum of 0 keeps markers at one position",
         {marker_at("1", 3), marker_at("1", 3), marker_at("1", 3.001)},
         {0.0, 1.0, {}},
         {0, 1, 2}},
    };
    for (const ThinningCase& c : cases) {
        // Compares whole vectors, so the kept indices must come back in map order. In the second
        // case 6 is dropped, 12 is measured from 0 and kept, 18 is only 6 from 12, and 24 is kept:
        // 0, 2, 4.
        EXPECT_EQ(markers_used(c.markers, c.choice), c.kept) << c.what;
    }
}

// Nuclear families of two parents and three children, gene-dropped at SNPs, each written
// copies times at positions kLinked cM apart, the copies' genotypes the same.
constexpr int kFamilies = 40;
constexpr int kSnps = 60;
constexpr int kCopies = 5;
constexpr double kSpacing = 20.0;
// The five copies span 0.004 cM, while neighbouring SNPs lie about 20 cM apart, so a minimum
// between those distances leaves one copy of each SNP.
constexpr double kLinked = 0.001;

readers::Study dense_study(std::mt19937& random) {
    readers::Study study;
    std::uniform_real_distribution<double> frequency(0.1, 0.5);
    std::vector<double> p;
    for (int s = 0; s < kSnps; ++s) {
        p.push_back(frequency(random));
        for (int c = 0; c < kCopies; ++c) {
            // Markers go in SNP by SNP, in map order: copy 3 of SNP 2 lies at 40.003 and has index
            // 2 * 5 + 3 = 13.
            readers::StudyMarker marker = marker_at("1", kSpacing * s + kLinked * c);
            marker.frequencies = {p.back(), 1.0 - p.back()};
            study.markers.push_back(marker);
        }
    }
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    std::bernoulli_distribution coin(0.5);
    for (int f = 0; f < kFamilies; ++f) {
        readers::StudyFamily& family = study.families.emplace_back();
        family.id = std::to_string(f + 1);
        // Father and mother are indices into this list, -1 for a founder. Parents must come before
        // their children, because the gene drop below fills genotypes in this order.
        family.persons = {{"dad", -1, -1, readers::Sex::kMale},
                          {"mum", -1, -1, readers::Sex::kFemale},
                          {"kid1", 0, 1, readers::Sex::kMale},
                          {"kid2", 0, 1, readers::Sex::kFemale},
                          {"kid3", 0, 1, readers::Sex::kMale}};
        family.genotypes = readers::GenotypeTable(study.markers.size(), 0);
        // The table starts with no persons, so each one is added before any genotype is written.
        for (std::size_t i = 0; i < family.persons.size(); ++i) family.genotypes.add_person();
        for (int s = 0; s < kSnps; ++s) {
            std::vector<readers::Genotype> g(family.persons.size());
            for (std::size_t i = 0; i < g.size(); ++i) {
                const readers::StudyPerson& person = family.persons[i];
                if (person.father < 0) {
                    // A founder's two alleles are drawn independently, allele 1 with chance p[s].
                    g[i] = {draw(random) < p[s] ? 1 : 2, draw(random) < p[s] ? 1 : 2};
                } else {
                    // The coin picks one of each parent's two alleles, afresh at every SNP, so
                    // different SNPs are inherited independently despite sharing a chromosome.
                    g[i] = {g[person.father][coin(random)], g[person.mother][coin(random)]};
                }
            }
            for (int c = 0; c < kCopies; ++c) {
                for (std::size_t i = 0; i < g.size(); ++i) {
                    // The index must follow the order in which the markers were pushed above;
                    // otherwise genotypes would be paired with another SNP's frequencies.
                    family.genotypes[s * kCopies + c][i] = g[i];
                }
            }
        }
    }
    return study;
}

// The pairs flagged, all of them true ones, when the markers are chosen as given.
int flagged_pairs(const readers::Study& study, const MarkerChoice& choice, std::size_t markers) {
    // Must outlive data, which refers into it. If the check returns its other alternative,
    // std::get throws and the test fails.
    const auto prepared = check_data(study, choice);
    const CheckData& data = std::get<CheckData>(prepared);
    // Confirms that the choice left the intended number of markers, so that a count of flagged
    // pairs is not read off the wrong set.
    EXPECT_EQ(data.panel.markers, markers);
    // With false, only pairs within a family are tested, and their stated relationships are the
    // ones the genes were dropped by.
    const std::vector<PairToTest> pairs = pairs_to_test(data.families, false);
    int flagged = 0;
    for (const PairResult& r : test_pairs(data.panel, pairs, {}, 2, {})) flagged += r.flagged;
    return flagged;
}

TEST(Dense, CopiesOfOneSnpAtNearlyOnePositionFlagNoTruePairAtTheDefaults) {
    // The other Dense test uses the same seed, so both judge the same study. The standard fixes
    // the generator's output but not that of the distributions, so the genotypes may differ
    // between standard libraries.
    std::mt19937 random(20270104);
    const readers::Study study = dense_study(random);
    EXPECT_EQ(flagged_pairs(study, {}, kSnps), 0);
    // Taken as unlinked, the copies count each SNP's evidence five times over.
    EXPECT_GT(flagged_pairs(study, {0.0, 1.0, {}}, kSnps * kCopies), 5);
}

TEST(Dense, PruningByLinkageDisequilibriumLeavesOneOfTheCopiesWithoutThinning) {
    std::mt19937 random(20270104);
    const readers::Study study = dense_study(random);
    // A minimum of 0 switches thinning off, so the fall from 300 markers to 60 must come from the
    // 0.5 limit alone. The exact count also requires that no two different SNPs are pruned against
    // each other.
    EXPECT_EQ(flagged_pairs(study, {0.0, 1.0, 0.5}, kSnps), 0);
}

}  // namespace
}  // namespace duocheck

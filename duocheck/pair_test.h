// The test of every pair against its stated relationship and the named ones, over the markers
// of a panel, spread over threads with results in pair order.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "marker_ratios.h"
#include "relationships.h"

namespace duocheck {

/// The genotypes the pair test reads: by person, each person's markers side by side.
struct Panel {
    std::size_t markers = 0;                   ///< markers used in the pair tests
    std::vector<std::vector<double>> inverse;  ///< by marker: 1 / frequency by allele number
                                               ///< from 1 ([0] unused)
    std::vector<Genotype> genotypes;           ///< [person * markers + marker]
};

/// A pair to test: two persons of the panel and the relationship stated for them.
struct PairToTest {
    int first = 0;   ///< a person of the panel
    int second = 0;  ///< another person of the panel
    Stated stated;   ///< what the pedigree says they are
};

/// How the pairs are judged.
struct TestSettings {
    double error = 0.01;      ///< the genotyping-error rate, 0 to below 1
    double threshold = 1000;  ///< the likelihood ratio from which a pair is flagged, above 1
};

/// What the test of one pair found.
struct PairResult {
    int markers = 0;           ///< markers typed in both persons
    Kappa estimate{};          ///< the maximum-likelihood kappa (zeros when no marker)
    int likely = -1;           ///< index into kNamed of the most likely relationship; -1 no marker
    double log10_ratio = 0.0;  ///< log10 of its likelihood against the stated one's
    bool flagged = false;      ///< log10_ratio reaches log10(threshold)
};

/// By marker of the panel with two alleles, the marker_ratios of every pair of its genotypes,
/// [3 first + second] with 0 for 1/1, 1 for 1/2, 2 for 2/2: looked up, the same bits as
/// computed. None for a marker of more alleles.
using SnpRatios = std::vector<std::optional<std::array<Ratios, 9>>>;

/// The SnpRatios of a panel at an error rate.
SnpRatios snp_ratios(const Panel& panel, double error);

/// Tests one pair; snps are the panel's snp_ratios at the settings' error rate; ibd1 and ibd2
/// are working space, reused between calls.
PairResult test_pair(const Panel& panel, const SnpRatios& snps, const PairToTest& pair,
                     const TestSettings& settings, std::vector<double>& ibd1,
                     std::vector<double>& ibd2);

/// Called now and then from the calling thread with the pairs done so far.
using Progress = std::function<void(std::size_t done)>;

/// Tests every pair on threads threads (the calling one among them); the results, in pair
/// order, do not depend on the number of threads.
std::vector<PairResult> test_pairs(const Panel& panel, std::span<const PairToTest> pairs,
                                   const TestSettings& settings, int threads,
                                   const Progress& progress);

}  // namespace duocheck

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kappa_fit.h"
#include "marker_ratios.h"
#include "relationships.h"

namespace duocheck {
namespace {

// A marker of three alleles of frequencies 0.5, 0.3 and 0.2.
const std::vector<double> kInverse = {0.0, 1 / 0.5, 1 / 0.3, 1 / 0.2};

struct HandCase {
    Genotype first, second;
    double error;
    Named named;
    double likelihood;  // P(both genotypes | relationship), worked out by hand
    double unrelated;   // P(both genotypes | unrelated)
};

// 1/2 and 1/3: unrelated 0.3 * 0.2 = 0.06; sharing one allele, that is 1 (chance 1/2) and the
// second person's other allele is 3: 0.3 * 0.5 * 0.2 = 0.03; they cannot share two.
// 1/1 and 1/1: unrelated 0.0625; one shared 0.25 * 0.5 = 0.125; two shared 0.25.
// With errors at rate e each likelihood L becomes (1 - e)^2 L + (1 - (1 - e)^2) * unrelated.
const HandCase kHandCases[] = {
    {{1, 2}, {1, 3}, 0.0, Named::kParentOffspring, 0.03, 0.06},
    {{1, 2}, {1, 3}, 0.0, Named::kFullSibs, 0.25 * 0.06 + 0.5 * 0.03, 0.06},
    {{1, 2}, {1, 3}, 0.0, Named::kDuplicate, 0.0, 0.06},
    {{1, 2}, {1, 3}, 0.01, Named::kDuplicate, 0.0199 * 0.06, 0.06},
    {{1, 2}, {1, 3}, 0.01, Named::kParentOffspring, 0.9801 * 0.03 + 0.0199 * 0.06, 0.06},
    {{1, 1}, {1, 1}, 0.0, Named::kFullSibs, 0.25 * 0.0625 + 0.5 * 0.125 + 0.25 * 0.25, 0.0625},
    {{1, 1}, {1, 1}, 0.0, Named::kHalfSibs, 0.5 * 0.0625 + 0.5 * 0.125, 0.0625},
    {{1, 1}, {1, 1}, 0.0, Named::kDuplicate, 0.25, 0.0625},
    {{2, 1}, {3, 1}, 0.0, Named::kUnrelated, 0.06, 0.06},
};

TEST(Likelihood, OnePairAtOneMarkerAsWorkedOutByHand) {
    for (const HandCase& c : kHandCases) {
        const Ratios r = marker_ratios(c.first, c.second, kInverse, c.error);
        const std::vector<double> ibd1 = {r.ibd1}, ibd2 = {r.ibd2};
        const double got =
            std::exp(log_likelihood(ibd1, ibd2, kNamed[static_cast<int>(c.named)].kappa));
        EXPECT_NEAR(got, c.likelihood / c.unrelated, 1e-12)
            << kNamed[static_cast<int>(c.named)].words << " error " << c.error;
        // The ratios do not depend on who is first.
        const Ratios swapped = marker_ratios(c.second, c.first, kInverse, c.error);
        EXPECT_NEAR(swapped.ibd1, r.ibd1, 1e-12);
        EXPECT_NEAR(swapped.ibd2, r.ibd2, 1e-12);
    }
}

// A pair neither of whom is inbred has only states 7 to 9, and their likelihood is that of
// its kappa, errors and all, at every pair of genotypes.
TEST(Likelihood, IdentityStatesOfPersonsNotInbredAreTheKappa) {
    for (const NamedRelationship& named : kNamed) {
        const Kappa& k = named.kappa;
        const pedigree::CondensedIdentity identity = {0, 0, 0, 0, 0, 0, k[2], k[1], k[0]};
        for (int a = 1; a <= 3; ++a) {
            for (int b = a; b <= 3; ++b) {
                for (int c = 1; c <= 3; ++c) {
                    for (int d = c; d <= 3; ++d) {
                        const Genotype first = {static_cast<std::uint8_t>(b),
                                                static_cast<std::uint8_t>(a)};
                        const Genotype second = {static_cast<std::uint8_t>(c),
                                                 static_cast<std::uint8_t>(d)};
                        for (double error : {0.0, 0.01}) {
                            const Ratios r = marker_ratios(first, second, kInverse, error);
                            EXPECT_NEAR(identity_ratio(first, second, kInverse, error, identity),
                                        k[0] + k[1] * r.ibd1 + k[2] * r.ibd2, 1e-12)
                                << named.words << " " << a << b << " " << c << d;
                        }
                    }
                }
            }
        }
    }
}

struct StateCase {
    Genotype first, second;
    int state;          // from 1
    double likelihood;  // P(both genotypes | state), worked out by hand
    double unrelated;   // P(both genotypes | unrelated, not inbred)
};

// Frequencies 0.5, 0.3, 0.2 as above. 1/1 and 1/1: all four genes one (state 1): 0.5; two
// pairs (2): 0.25; the first's two genes one and the second's apart (4): 0.5 * 0.25. 1/1 and
// 1/2: state 3, the first's gene and one of the second's one: 0.5 * 0.3; state 4: 0.5 * 0.3;
// state 5 impossible, the second being heterozygous. 1/2 and 1/1: state 5, the second's gene
// and the first's 1: 0.5 * 0.3; state 6: 0.5 * 0.3 * 2 * 0.5.
const StateCase kStateCases[] = {
    {{1, 1}, {1, 1}, 1, 0.5, 0.0625},
    {{1, 1}, {1, 1}, 2, 0.25, 0.0625},
    {{1, 1}, {1, 1}, 4, 0.125, 0.0625},
    {{1, 1}, {1, 2}, 3, 0.15, 0.075},
    {{1, 1}, {1, 2}, 4, 0.15, 0.075},
    {{1, 1}, {1, 2}, 5, 0.0, 0.075},
    {{2, 1}, {1, 1}, 5, 0.15, 0.075},
    {{2, 1}, {1, 1}, 6, 0.15, 0.075},
    {{1, 1}, {2, 2}, 2, 0.5 * 0.3, 0.25 * 0.09},
    {{1, 2}, {1, 2}, 1, 0.0, 0.09},
};

TEST(Likelihood, EachIdentityStateAtOneMarkerAsWorkedOutByHand) {
    for (const StateCase& c : kStateCases) {
        pedigree::CondensedIdentity identity{};
        identity[c.state - 1] = 1.0;
        EXPECT_NEAR(identity_ratio(c.first, c.second, kInverse, 0.0, identity),
                    c.likelihood / c.unrelated, 1e-12)
            << "state " << c.state;
    }
}

TEST(Likelihood, AnErrorKeepsTheOtherPersonsInbreeding) {
    // An inbred person (F = 1/4) and an unrelated one: the first's genotype is its own with
    // chance 1 - e, else one drawn from the population; the second's is the population's.
    const pedigree::CondensedIdentity identity = {0, 0, 0, 0.25, 0, 0, 0, 0, 0.75};
    const double e = 0.01;
    const double homozygote = 0.75 + 0.25 * 2.0;  // 1/1: P = 0.75 * 0.25 + 0.25 * 0.5
    EXPECT_NEAR(identity_ratio({1, 1}, {2, 3}, kInverse, e, identity), (1 - e) * homozygote + e,
                1e-12);
    EXPECT_NEAR(identity_ratio({1, 2}, {2, 3}, kInverse, e, identity), (1 - e) * 0.75 + e, 1e-12);
}

// Genotype ratios of a pair drawn with the given kappa at markers of four alleles.
void draw_pair(std::mt19937& random, const Kappa& kappa, int markers, std::vector<double>& ibd1,
               std::vector<double>& ibd2) {
    const std::vector<double> freq = {0.4, 0.3, 0.2, 0.1};
    const std::vector<double> inverse = {0.0, 2.5, 1 / 0.3, 5.0, 10.0};
    std::discrete_distribution<int> allele(freq.begin(), freq.end());
    std::discrete_distribution<int> state(kappa.begin(), kappa.end());
    for (int m = 0; m < markers; ++m) {
        const auto a = static_cast<std::uint8_t>(allele(random) + 1);
        const auto b = static_cast<std::uint8_t>(allele(random) + 1);
        Genotype second = {static_cast<std::uint8_t>(allele(random) + 1),
                           static_cast<std::uint8_t>(allele(random) + 1)};
        const int s = state(random);
        if (s >= 1) second[0] = random() % 2 ? a : b;
        if (s == 2) second = {a, b};
        const Ratios r = marker_ratios({a, b}, second, inverse, 0.0);
        ibd1.push_back(r.ibd1);
        ibd2.push_back(r.ibd2);
    }
}

TEST(Fit, FindsTheBestKappaOfTheReachableRegionThatAFineGridFinds) {
    std::mt19937 random(7);
    // Some pairs drawn inside the region, on its edge, and beyond it (k1 = 0 with k0, k2 > 0).
    const Kappa kinds[] = {{0.25, 0.5, 0.25}, {1, 0, 0},       {0, 1, 0},       {0.5, 0.5, 0},
                           {0.5, 0, 0.5},     {0.2, 0.1, 0.7}, {0.75, 0.25, 0}, {0, 0, 1}};
    for (const Kappa& kind : kinds) {
        for (int markers : {3, 40, 200}) {
            std::vector<double> ibd1, ibd2;
            draw_pair(random, kind, markers, ibd1, ibd2);
            double grid = -INFINITY;
            constexpr int kSteps = 200;
            for (int i = 0; i <= kSteps; ++i) {
                for (int j = 0; i + j <= kSteps; ++j) {
                    const Kappa k = {i / double(kSteps), 1.0 - (i + j) / double(kSteps),
                                     j / double(kSteps)};
                    if (possible(k)) grid = std::max(grid, log_likelihood(ibd1, ibd2, k));
                }
            }
            // Wherever it starts, the fit ends at the maximum.
            for (const NamedRelationship& start : kNamed) {
                const double start_value = log_likelihood(ibd1, ibd2, start.kappa);
                if (std::isinf(start_value)) continue;
                const Kappa fit = fit_kappa(ibd1, ibd2, start.kappa, start_value);
                EXPECT_TRUE(possible(fit)) << fit[0] << " " << fit[1] << " " << fit[2];
                EXPECT_NEAR(fit[0] + fit[1] + fit[2], 1.0, 1e-12);
                EXPECT_GE(log_likelihood(ibd1, ibd2, fit), grid - 1e-9)
                    << "kappa " << kind[0] << " " << kind[1] << " " << kind[2] << ", " << markers
                    << " markers, from " << start.words;
            }
        }
    }
}

}  // namespace
}  // namespace duocheck

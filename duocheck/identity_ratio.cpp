// A pair's genotypes at a marker given each of Jacquard's nine condensed identity states: the
// genes of a state's IBD groups carry one allele each, drawn from the population; the ratio to
// the chance of the genotypes of unrelated persons is that of the allele orders that fit the
// groups, each group of s genes with allele z giving 1 / p(z)^(s - 1).
#include <array>

#include "marker_ratios.h"

namespace duocheck {

namespace {

// A state of each condensed class, as the group of each gene: the first person's paternal and
// maternal gene, then the second's.
constexpr std::array<std::array<int, 4>, 9> kStateGroups = {{
    {0, 0, 0, 0},
    {0, 0, 1, 1},
    {0, 0, 0, 1},
    {0, 0, 1, 2},
    {0, 1, 0, 0},
    {0, 1, 2, 2},
    {0, 1, 0, 1},
    {0, 1, 0, 2},
    {0, 1, 2, 3},
}};

// P(genotypes | state) / P(genotypes | unrelated, not inbred) for one state.
double state_ratio(const std::array<int, 4>& group, Genotype first, Genotype second,
                   std::span<const double> inverse) {
    // Each ordering of each genotype, a homozygote's once; the unordered genotypes' chance
    // counts a heterozygote's two orders.
    const int first_orders = first[0] == first[1] ? 1 : 2;
    const int second_orders = second[0] == second[1] ? 1 : 2;
    double sum = 0.0;
    for (int i = 0; i < first_orders; ++i) {
        for (int j = 0; j < second_orders; ++j) {
            const std::array<int, 4> allele = {first[i], first[1 - i], second[j], second[1 - j]};
            double term = 1.0;
            for (int g = 0; g < 4 && term != 0.0; ++g) {
                int of_group = -1;
                for (int k = 0; k < 4; ++k) {
                    if (group[k] != g) continue;
                    if (of_group == -1) {
                        of_group = allele[k];
                    } else if (allele[k] == of_group) {
                        term *= inverse[of_group];
                    } else {
                        term = 0.0;
                    }
                }
            }
            sum += term;
        }
    }
    return sum / (first_orders * second_orders);
}

}  // namespace

double identity_ratio(Genotype first, Genotype second, std::span<const double> inverse,
                      double error, const pedigree::CondensedIdentity& identity) {
    double stated = 0.0;
    for (int state = 0; state < 9; ++state) {
        if (identity[state] != 0.0) {
            stated += identity[state] * state_ratio(kStateGroups[state], first, second, inverse);
        }
    }
    // A genotype drawn from the population in place of one person's true one leaves the other
    // person's as its own inbreeding makes it: its two genes IBD, or drawn apart.
    const double first_inbred = identity[0] + identity[1] + identity[2] + identity[3];
    const double second_inbred = identity[0] + identity[1] + identity[4] + identity[5];
    const double first_alone =
        1.0 - first_inbred + first_inbred * (first[0] == first[1]) * inverse[first[0]];
    const double second_alone =
        1.0 - second_inbred + second_inbred * (second[0] == second[1]) * inverse[second[0]];
    const double kept = 1.0 - error;
    return kept * kept * stated + kept * error * (first_alone + second_alone) + error * error;
}

}  // namespace duocheck

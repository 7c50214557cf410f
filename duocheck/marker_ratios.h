// The evidence one marker gives about a pair: the likelihood of the two persons' genotypes
// given that they share one or two alleles IBD, each against the likelihood given none, under
// a model of genotyping errors.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "identity_coefficients.h"

namespace duocheck {

/// A genotype: two allele numbers from 1, {0, 0} untyped.
using Genotype = std::array<std::uint8_t, 2>;

/// Most alleles a marker may have, so that an allele number fits a Genotype.
inline constexpr int kMaxAlleles = 255;

/// The likelihood ratios of a pair's genotypes at one marker: given IBD 1, and given IBD 2,
/// against given IBD 0.
struct Ratios {
    double ibd1 = 1.0;  ///< P(genotypes | IBD 1) / P(genotypes | IBD 0)
    double ibd2 = 1.0;  ///< P(genotypes | IBD 2) / P(genotypes | IBD 0)
};

/// The ratios of two typed genotypes; inverse holds 1 / frequency by allele number (index 0
/// unused). With rate error each person's genotype is, independently, replaced by one drawn
/// from the population, so a ratio r becomes (1 - error)^2 r + 1 - (1 - error)^2: no single
/// genotype can rule a relationship out unless error is 0.
inline Ratios marker_ratios(Genotype first, Genotype second, std::span<const double> inverse,
                            double error) {
    const int a = first[0], b = first[1], c = second[0], d = second[1];
    // Given IBD 1 the shared allele is either allele of the first person, with chance 1/2
    // each, and either allele of the second, with chance 1/2 each (a homozygote's two count
    // alike); the second person's other allele comes from the population.
    const double ibd1 =
        0.25 * ((a == c) + (b == c)) * inverse[c] + 0.25 * ((a == d) + (b == d)) * inverse[d];
    // Given IBD 2 the genotypes are one: the ratio is 1 / P(genotype). Without branches, which
    // the genotypes of relatives would take at random: the product is finite, so 0 times it is
    // the ratio 0 of two genotypes that differ.
    const bool same = ((a == c) & (b == d)) | ((a == d) & (b == c));
    const double ibd2 = same * ((a == b ? 1.0 : 0.5) * inverse[a] * inverse[b]);
    const double kept = (1.0 - error) * (1.0 - error);
    return {kept * ibd1 + (1.0 - kept), kept * ibd2 + (1.0 - kept)};
}

/// The likelihood ratio of a pair's two typed genotypes given Jacquard's condensed identity
/// coefficients against given that the two are unrelated and not inbred, under the same model
/// of errors as marker_ratios: a person's genotype drawn from the population keeps only that
/// person's own inbreeding. For persons neither of whom is inbred it is the k0 + k1 ibd1 +
/// k2 ibd2 of marker_ratios, with k = (state 9, state 8, state 7).
double identity_ratio(Genotype first, Genotype second, std::span<const double> inverse,
                      double error, const pedigree::CondensedIdentity& identity);

}  // namespace duocheck

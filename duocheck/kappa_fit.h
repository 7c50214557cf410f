// The likelihood of a pair's IBD coefficients over markers taken as unlinked, and its maximum
// over the region that relatives can reach (Thompson 1975).
#pragma once

#include <span>

#include "relationships.h"

namespace duocheck {

/// The natural log of the likelihood of kappa against that of unrelated persons, from the
/// ratios ibd1 and ibd2 of every marker typed in both (see marker_ratios): the sum over markers
/// of log(k0 + k1 ibd1 + k2 ibd2); minus infinity when a marker rules kappa out.
double log_likelihood(std::span<const double> ibd1, std::span<const double> ibd2,
                      const Kappa& kappa);

/// The natural log of the product of terms, each at least 0 and below 1e24, kept within
/// range on the way; minus infinity when a term is 0.
double log_product(std::span<const double> terms);

/// The log_likelihood of each of kappas, into values, in one pass over the markers.
void log_likelihoods(std::span<const double> ibd1, std::span<const double> ibd2,
                     std::span<const Kappa> kappas, std::span<double> values);

/// The kappa of greatest likelihood among those with k1^2 >= 4 k0 k2; ibd1 and ibd2 as for
/// log_likelihood, at least one marker. The search starts from start, a kappa no marker rules
/// out, whose log_likelihood is start_value; the most likely named relationship is a good one,
/// its value already known.
Kappa fit_kappa(std::span<const double> ibd1, std::span<const double> ibd2, const Kappa& start,
                double start_value);

}  // namespace duocheck

#include "pair_test.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "kappa_fit.h"

namespace duocheck {

namespace {

// Pairs a thread takes at a time: enough that taking them costs nothing, few enough that the
// threads finish together.
constexpr std::size_t kPairsPerTake = 32;

// The genotypes of a marker of two alleles: 1/1, 1/2 (or 2/1), 2/2.
constexpr int kSnpGenotypes = 3;
constexpr std::array<Genotype, kSnpGenotypes> kSnpGenotype = {{{1, 1}, {1, 2}, {2, 2}}};

}  // namespace

SnpRatios snp_ratios(const Panel& panel, double error) {
    SnpRatios table(panel.markers);
    for (std::size_t m = 0; m < panel.markers; ++m) {
        if (panel.inverse[m].size() != 3) continue;
        // marker_ratios gives a pair's two orders of a heterozygote, and the pair's two
        // members, the same bits: sums and products of the same two numbers, or halved.
        auto& ratios = table[m].emplace();
        for (int i = 0; i < kSnpGenotypes; ++i) {
            for (int j = 0; j < kSnpGenotypes; ++j) {
                ratios[i * kSnpGenotypes + j] =
                    marker_ratios(kSnpGenotype[i], kSnpGenotype[j], panel.inverse[m], error);
            }
        }
    }
    return table;
}

PairResult test_pair(const Panel& panel, const SnpRatios& snps, const PairToTest& pair,
                     const TestSettings& settings, std::vector<double>& ibd1,
                     std::vector<double>& ibd2) {
    const Genotype* first = panel.genotypes.data() + pair.first * panel.markers;
    const Genotype* second = panel.genotypes.data() + pair.second * panel.markers;
    ibd1.resize(panel.markers);
    ibd2.resize(panel.markers);
    // Copied out of the settings and the panel, which the compiler cannot tell apart from the
    // ratios written: else fetched again at every marker.
    const double error = settings.error;
    const std::vector<double>* inverse = panel.inverse.data();
    // With inbreeding the stated relationship has a likelihood of its own at each marker.
    const std::optional<pedigree::CondensedIdentity>& identity = pair.stated.identity;
    std::vector<double> exact;
    std::size_t typed = 0;
    for (std::size_t m = 0; m < panel.markers; ++m) {
        if (first[m][0] == 0 || second[m][0] == 0) continue;
        // A genotype of two alleles is 1/1, 1/2 or 2/2 by the sum of its allele numbers.
        const Ratios r = snps[m] ? (*snps[m])[(first[m][0] + first[m][1] - 2) * kSnpGenotypes +
                                              second[m][0] + second[m][1] - 2]
                                 : marker_ratios(first[m], second[m], inverse[m], error);
        ibd1[typed] = r.ibd1;
        ibd2[typed++] = r.ibd2;
        if (identity) {
            exact.push_back(identity_ratio(first[m], second[m], inverse[m], error, *identity));
        }
    }
    ibd1.resize(typed);
    ibd2.resize(typed);
    PairResult result;
    result.markers = static_cast<int>(typed);
    if (typed == 0) return result;
    // The named relationships, then the stated one unless it is a named one to the last bit,
    // as the pedigrees of most pairs give it, or has its own likelihood. The named ones are of
    // persons who are not inbred; a stated relationship with inbreeding whose kappa is a named
    // one's (an inbred person and an unrelated one, say) counts as the better of the two, so
    // that a person's own inbreeding, when not borne out, flags no pair whose relationship is
    // as stated.
    std::array<Kappa, kNamedCount + 1> kappas;
    for (int i = 0; i < kNamedCount; ++i) kappas[i] = kNamed[i].kappa;
    kappas[kNamedCount] = pair.stated.kappa;
    const bool stated_named =
        pair.stated.named >= 0 && pair.stated.kappa == kNamed[pair.stated.named].kappa;
    std::array<double, kNamedCount + 1> values;
    const std::size_t computed = stated_named || identity ? kNamedCount : kNamedCount + 1;
    log_likelihoods(ibd1, ibd2, std::span(kappas).first(computed),
                    std::span(values).first(computed));
    double stated = 0.0;
    if (!identity) {
        stated = stated_named ? values[pair.stated.named] : values[kNamedCount];
    } else if (pair.stated.named >= 0) {
        stated = std::max(log_product(exact), values[pair.stated.named]);
    } else {
        stated = log_product(exact);
    }
    // The stated relationship wins a tie, then the first in the order of kNamed.
    double best = -INFINITY;
    for (int i = 0; i < kNamedCount; ++i) {
        const double value = i == pair.stated.named ? stated : values[i];
        if (value > best || (value == best && i == pair.stated.named)) {
            best = value;
            result.likely = i;
        }
    }
    // Unrelated is never ruled out, so best is finite; a stated relationship that a marker
    // rules out (possible only without errors) gives an infinite ratio.
    result.log10_ratio =
        result.likely == pair.stated.named ? 0.0 : (best - stated) / std::log(10.0);
    result.flagged = result.log10_ratio >= std::log10(settings.threshold);
    result.estimate = fit_kappa(ibd1, ibd2, kNamed[result.likely].kappa, values[result.likely]);
    return result;
}

std::vector<PairResult> test_pairs(const Panel& panel, std::span<const PairToTest> pairs,
                                   const TestSettings& settings, int threads,
                                   const Progress& progress) {
    std::vector<PairResult> results(pairs.size());
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> done = 0;
    std::exception_ptr failure;
    std::mutex failure_lock;
    const SnpRatios snps = snp_ratios(panel, settings.error);
    const auto work = [&](bool reports) {
        try {
            std::vector<double> ibd1, ibd2;
            for (std::size_t from = next.fetch_add(kPairsPerTake); from < pairs.size();
                 from = next.fetch_add(kPairsPerTake)) {
                const std::size_t to = std::min(pairs.size(), from + kPairsPerTake);
                for (std::size_t k = from; k < to; ++k) {
                    results[k] = test_pair(panel, snps, pairs[k], settings, ibd1, ibd2);
                }
                done += to - from;
                if (reports && progress) progress(done);
            }
        } catch (...) {
            const std::lock_guard lock(failure_lock);
            failure = std::current_exception();
            next = pairs.size();
        }
    };
    // A helper thread that cannot be started leaves its share to the others, which changes no
    // result.
    const std::size_t wanted = (pairs.size() + kPairsPerTake - 1) / kPairsPerTake;
    const std::size_t workers = std::min(wanted, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace duocheck

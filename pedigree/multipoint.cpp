#include "multipoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "inheritance_vectors.h"

namespace pedigree {

namespace {

// Backward weights of every locus are kept when they take no more than this; past it, the
// walk keeps checkpoints and computes each block's again.
constexpr double kKeptBackwardBytes = 256.0 * 1024 * 1024;
// Gene labels of every vector are kept when there are no more than this many.
constexpr std::uint64_t kKeptLabels = std::uint64_t{1} << 23;
// The emissions of the markers are kept, one value a vector of their typed persons' meioses,
// up to this many values.
constexpr std::size_t kKeptEmissions = std::size_t{1} << 23;
// Weights besides the backward ones: forward, the step's and the emission's scratch, the
// pairs' marginal.
constexpr std::size_t kWorkVectors = 4;

// Loci a block of the forward walk holds the backward weights of: all when they fit, else
// about the square root of the loci, with one checkpoint a block.
std::size_t block_length(int bits, std::size_t loci) {
    if (std::ldexp(static_cast<double>(loci * sizeof(double)), bits) <= kKeptBackwardBytes) {
        return std::max<std::size_t>(loci, 1);
    }
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(loci))));
}

// The vectors the walk holds at once.
std::size_t vectors_held(int bits, std::size_t loci) {
    const std::size_t block = block_length(bits, loci);
    const std::size_t checkpoints = block >= loci ? 0 : (loci + block - 1) / block;
    return checkpoints + block + kWorkVectors;
}

// The vectors whose bits are the first count subsets of mask in increasing order start at
// the index-th: the index's bits dealt out to mask's.
std::uint64_t subset_at(std::uint64_t index, std::uint64_t mask) {
    std::uint64_t subset = 0;
    for (std::uint64_t m = mask; m != 0 && index != 0; m &= m - 1, index >>= 1) {
        if ((index & 1) != 0) subset |= m & (~m + 1);
    }
    return subset;
}

// The walk of one chromosome: the space, each marker's emission, and the loci in order.
class Walk {
  public:
    Walk(std::span<const IbdPerson> persons, bool x_linked,
         std::span<const MultipointMarker> markers, std::span<const MultipointLocus> loci,
         const Spread& spread)
        : space_(persons, x_linked),
          loci_(loci),
          spread_(spread),
          persons_(persons.size()),
          scratch_(space_.states()),
          kept_(markers.size()) {
        std::vector<char> hemizygous;
        for (const IbdPerson& p : persons) hemizygous.push_back(x_linked && p.male);
        for (const MultipointMarker& m : markers) {
            emissions_.emplace_back(m.alleles, m.frequencies, hemizygous, space_.founder_genes());
            relevant_.push_back(relevant_bits(persons, m));
        }
        if (space_.states() * persons_ <= kKeptLabels) {
            labels_.resize(space_.states() * persons_);
            spread_items(space_.states(), spread_, [&](std::size_t begin, std::size_t end) {
                for (std::uint64_t s = begin; s < end; ++s) {
                    space_.genes_of(s, {labels_.data() + s * persons_, persons_});
                }
            });
        }
    }

    const InheritanceSpace& space() const { return space_; }
    const Spread& spread() const { return spread_; }
    std::size_t persons() const { return persons_; }

    // The gene labels of every person in vector s: kept ones, or decoded into buffer.
    std::span<const GeneLabels> labels(std::uint64_t s, std::vector<GeneLabels>& buffer) const {
        if (!labels_.empty()) return {labels_.data() + s * persons_, persons_};
        buffer.resize(persons_);
        space_.genes_of(s, buffer);
        return buffer;
    }

    // Multiplies weights by the chance of locus k's data given each vector. The chance
    // depends only on the meioses above the typed persons, so it is found once for each
    // setting of their bits (the others 0) and read through the mask.
    void emit(std::span<double> weights, std::size_t k) {
        const int marker = loci_[k].marker;
        if (marker < 0 || emissions_[marker].empty()) return;
        const std::uint64_t mask = relevant_[marker];
        const std::size_t settings = std::size_t{1} << std::popcount(mask);
        std::vector<double>& kept = kept_[marker];
        const bool known = !kept.empty();
        const bool keep = !known && kept_total_ + settings <= kKeptEmissions;
        if (keep) {
            kept_total_ += settings;
            kept.resize(settings);
        }
        spread_items(settings, spread_, [&](std::size_t begin, std::size_t end) {
            std::optional<MarkerEmission> emission;
            std::vector<GeneLabels> buffer;
            if (!known) emission.emplace(emissions_[marker]);
            std::uint64_t r = subset_at(begin, mask);
            for (std::size_t index = begin; index < end; ++index, r = (r - mask) & mask) {
                const double value = known ? kept[index] : (*emission)(labels(r, buffer));
                if (keep) kept[index] = value;
                scratch_[r] = value;
            }
        });
        spread_items(weights.size(), spread_, [&](std::size_t begin, std::size_t end) {
            for (std::uint64_t s = begin; s < end; ++s) weights[s] *= scratch_[s & mask];
        });
    }

    // The backward weights of locus k - 1 from those of locus k, into to.
    void step_back(std::span<const double> from, std::span<double> to, std::size_t k) {
        spread_items(from.size(), spread_, [&](std::size_t begin, std::size_t end) {
            std::copy(from.begin() + begin, from.begin() + end, to.begin() + begin);
        });
        emit(to, k);
        space_.transition(to, loci_[k].theta, spread_);
    }

  private:
    // The bits of the meioses above the persons typed at marker: their own and their
    // ancestors'; the genes of the others do not touch the marker's chance.
    std::uint64_t relevant_bits(std::span<const IbdPerson> persons, const MultipointMarker& m) {
        std::vector<char> above(persons.size(), 0);
        const std::span<const int> order = space_.order();
        for (auto at = order.rbegin(); at != order.rend(); ++at) {
            const int i = *at;
            above[i] = above[i] || m.alleles[i][0] != 0;
            if (above[i] && persons[i].father != -1) {
                above[persons[i].father] = above[persons[i].mother] = 1;
            }
        }
        std::uint64_t mask = 0;
        for (std::size_t i = 0; i < persons.size(); ++i) {
            if (above[i]) mask |= space_.meioses_of(static_cast<int>(i));
        }
        return mask;
    }

    InheritanceSpace space_;
    std::span<const MultipointLocus> loci_;
    const Spread& spread_;
    std::size_t persons_;
    std::vector<MarkerEmission> emissions_;  // by marker; copied for each task
    std::vector<std::uint64_t> relevant_;    // by marker
    std::vector<GeneLabels> labels_;         // [vector * persons + person], when kept
    std::vector<double> scratch_;            // the emission by masked vector
    std::vector<std::vector<double>> kept_;  // by marker, by setting of its bits
    std::size_t kept_total_ = 0;
};

// The sum of weights, chunk by chunk.
double total_of(std::span<const double> weights, const Spread& spread) {
    std::vector<double> sums((weights.size() + kChunkVectors - 1) / kChunkVectors, 0.0);
    spread_items(weights.size(), spread, [&](std::size_t begin, std::size_t end) {
        // Four running sums, which the processor adds side by side.
        std::array<double, 4> sum{};
        std::size_t s = begin;
        for (; s + 4 <= end; s += 4) {
            for (std::size_t k = 0; k < 4; ++k) sum[k] += weights[s + k];
        }
        for (; s < end; ++s) sum[0] += weights[s];
        sums[begin / kChunkVectors] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    });
    double total = 0.0;
    for (const double sum : sums) total += sum;
    return total;
}

// Scales weights to sum 1; false when they sum to 0.
bool normalise(std::span<double> weights, const Spread& spread) {
    const double sum = total_of(weights, spread);
    if (!(sum > 0.0)) return false;
    const double scale = 1.0 / sum;
    spread_items(weights.size(), spread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) weights[s] *= scale;
    });
    return true;
}

// The sharing of every pair under the posterior of the vectors, forward times backward. The
// pairs of the person at each place of the order, with those before, depend on the bits up to
// that person's only, so the posterior is summed over the later bits, place by place, as the
// walk goes up the order. The pairs that fixed (by pair index) gives a value are not counted:
// they share the same in every vector.
std::vector<IbdSharing> pair_sharing(const Walk& walk, std::span<const double> forward,
                                     std::span<const double> backward,
                                     std::vector<double>& marginal,
                                     std::span<const std::optional<IbdSharing>> fixed = {}) {
    const InheritanceSpace& space = walk.space();
    const Spread& spread = walk.spread();
    const std::span<const int> order = space.order();
    const std::size_t n = order.size();
    std::vector<IbdSharing> sums(n * (n + 1) / 2, IbdSharing{});
    spread_items(forward.size(), spread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) marginal[s] = forward[s] * backward[s];
    });
    const double total = total_of(marginal, spread);
    std::size_t size = forward.size();
    std::vector<std::array<std::size_t, 3>> pairs;  // first, last, index into sums
    std::vector<std::vector<IbdSharing>> chunk_sums;
    for (std::size_t place = n; place-- > 0;) {
        // The pair's first member is the earlier by position.
        const auto second = static_cast<std::size_t>(order[place]);
        pairs.clear();
        for (std::size_t before = 0; before <= place; ++before) {
            const auto other = static_cast<std::size_t>(order[before]);
            const std::size_t first = std::min(other, second);
            const std::size_t last = std::max(other, second);
            const std::size_t index = last * (last + 1) / 2 + first;
            if (!fixed.empty() && fixed[index]) continue;
            pairs.push_back({first, last, index});
        }
        chunk_sums.assign((size + kChunkVectors - 1) / kChunkVectors,
                          std::vector<IbdSharing>(pairs.size(), IbdSharing{}));
        spread_items(size, spread, [&](std::size_t begin, std::size_t end) {
            std::vector<IbdSharing>& local = chunk_sums[begin / kChunkVectors];
            std::vector<GeneLabels> buffer;
            for (std::uint64_t r = begin; r < end; ++r) {
                const double w = marginal[r];
                if (w == 0.0) continue;
                const std::span<const GeneLabels> genes = walk.labels(r, buffer);
                for (std::size_t p = 0; p < pairs.size(); ++p) {
                    const GeneLabels& g1 = genes[pairs[p][0]];
                    const GeneLabels& g2 = genes[pairs[p][1]];
                    const int shared = (g1[0] == g2[0] || g1[0] == g2[1]) +
                                       (g1[1] != -1 && (g1[1] == g2[0] || g1[1] == g2[1]));
                    local[p][shared] += w;
                }
            }
        });
        for (const std::vector<IbdSharing>& local : chunk_sums) {
            for (std::size_t p = 0; p < pairs.size(); ++p) {
                for (int k = 0; k < 3; ++k) sums[pairs[p][2]][k] += local[p][k];
            }
        }
        if (place == 0) break;
        const std::size_t smaller = std::size_t{1} << space.bits_through(place - 1);
        spread_items(smaller, spread, [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r) {
                for (std::size_t at = r + smaller; at < size; at += smaller) {
                    marginal[r] += marginal[at];
                }
            }
        });
        size = smaller;
    }
    for (std::size_t index = 0; index < sums.size(); ++index) {
        if (!fixed.empty() && fixed[index]) {
            sums[index] = *fixed[index];
            continue;
        }
        for (double& p : sums[index]) p /= total;
    }
    return sums;
}

// The first locus whose data, with those before it, have probability zero.
int first_inconsistent(Walk& walk, std::span<const MultipointLocus> loci) {
    std::vector<double> forward(walk.space().states(), 1.0);
    for (std::size_t k = 0; k < loci.size(); ++k) {
        if (k > 0) walk.space().transition(forward, loci[k].theta, walk.spread());
        walk.emit(forward, k);
        if (!normalise(forward, walk.spread())) return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

MultipointSize multipoint_size(std::span<const IbdPerson> persons, bool x_linked,
                               std::size_t loci) {
    const InheritanceSpace space(persons, x_linked);
    const double vectors = static_cast<double>(vectors_held(space.bits(), loci));
    return {space.bits(), std::ldexp(vectors * sizeof(double), space.bits())};
}

MultipointResult multipoint_sharing(std::span<const IbdPerson> persons, bool x_linked,
                                    std::span<const MultipointMarker> markers,
                                    std::span<const MultipointLocus> loci, const Spread& spread) {
    Walk walk(persons, x_linked, markers, loci, spread);
    const std::size_t states = walk.space().states();
    const std::size_t count = loci.size();
    const std::size_t block = block_length(walk.space().bits(), count);
    // The backward weights of the first block's loci, and of the loci that start the others,
    // from the last locus down.
    std::vector<std::vector<double>> checkpoints((count + block - 1) / block);
    std::vector<std::vector<double>> in_block(block);
    std::vector<double> backward(states, 1.0);
    std::vector<double> earlier(states);
    for (std::size_t k = count; k-- > 0;) {
        if (k < block) {
            in_block[k] = backward;
        } else if (k % block == 0) {
            checkpoints[k / block] = backward;
        }
        if (k == 0) break;
        walk.step_back(backward, earlier, k);
        if (!normalise(earlier, spread)) return {{}, first_inconsistent(walk, loci)};
        backward.swap(earlier);
    }
    backward = {};
    MultipointResult result;
    std::vector<double> forward(states, 1.0);
    std::vector<double>& marginal = earlier;
    // A pair whose count is the same in every vector (a person with themself, a parent and
    // child outside inbreeding, persons unrelated) has it at every locus.
    std::vector<std::optional<IbdSharing>> fixed;
    for (const IbdSharing& prior : pair_sharing(walk, forward, forward, marginal)) {
        const int zeros = (prior[0] == 0.0) + (prior[1] == 0.0) + (prior[2] == 0.0);
        if (zeros == 2) {
            IbdSharing one{};
            one[prior[1] != 0.0 ? 1 : prior[2] != 0.0 ? 2 : 0] = 1.0;
            fixed.emplace_back(one);
        } else {
            fixed.emplace_back();
        }
    }
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = std::min(start + block, count);
        if (start > 0) {
            // The block's backward weights again, from the checkpoint after it.
            in_block[end - 1 - start].assign(states, 1.0);
            if (end < count) {
                walk.step_back(checkpoints[end / block], in_block[end - 1 - start], end);
                normalise(in_block[end - 1 - start], spread);
            }
            for (std::size_t k = end - 1; k > start; --k) {
                walk.step_back(in_block[k - start], in_block[k - 1 - start], k);
                normalise(in_block[k - 1 - start], spread);
            }
        }
        for (std::size_t k = start; k < end; ++k) {
            if (k > 0) walk.space().transition(forward, loci[k].theta, spread);
            walk.emit(forward, k);
            if (!normalise(forward, spread)) return {{}, static_cast<int>(k)};
            if (loci[k].reported) {
                result.sharing.push_back(
                    pair_sharing(walk, forward, in_block[k - start], marginal, fixed));
            }
        }
    }
    return result;
}

}  // namespace pedigree

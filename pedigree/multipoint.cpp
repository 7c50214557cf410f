#include "multipoint.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

// The walk of one chromosome: the space, each marker's emission, and the loci in order.
class Walk {
  public:
    Walk(std::span<const IbdPerson> persons, bool x_linked,
         std::span<const MultipointMarker> markers, std::span<const MultipointLocus> loci)
        : space_(persons, x_linked),
          loci_(loci),
          persons_(persons.size()),
          genes_(persons.size()),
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
            for (std::uint64_t s = 0; s < space_.states(); ++s) {
                space_.genes_of(s, {labels_.data() + s * persons_, persons_});
            }
        }
    }

    const InheritanceSpace& space() const { return space_; }

    // The gene labels of every person in vector s; valid until the next call.
    std::span<const GeneLabels> labels(std::uint64_t s) {
        if (!labels_.empty()) return {labels_.data() + s * persons_, persons_};
        space_.genes_of(s, genes_);
        return genes_;
    }

    // Multiplies weights by the chance of locus k's data given each vector. The chance
    // depends only on the meioses above the typed persons, so it is found once for each
    // setting of their bits (the others 0) and read through the mask.
    void emit(std::span<double> weights, std::size_t k) {
        const int marker = loci_[k].marker;
        if (marker < 0 || emissions_[marker].empty()) return;
        const std::uint64_t mask = relevant_[marker];
        std::vector<double>& kept = kept_[marker];
        const bool keep =
            kept.empty() && kept_total_ + (std::size_t{1} << std::popcount(mask)) <= kKeptEmissions;
        if (keep) kept_total_ += std::size_t{1} << std::popcount(mask);
        const bool known = !kept.empty();
        std::size_t index = 0;
        std::uint64_t r = 0;
        do {
            double value;
            if (known) {
                value = kept[index];
            } else {
                value = emissions_[marker](labels(r));
                if (keep) kept.push_back(value);
            }
            scratch_[r] = value;
            ++index;
            r = (r - mask) & mask;
        } while (r != 0);
        for (std::uint64_t s = 0; s < weights.size(); ++s) weights[s] *= scratch_[s & mask];
    }

    // The backward weights of locus k - 1 from those of locus k, into to.
    void step_back(std::span<const double> from, std::span<double> to, std::size_t k) {
        std::copy(from.begin(), from.end(), to.begin());
        emit(to, k);
        space_.transition(to, loci_[k].theta);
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
    std::size_t persons_;
    std::vector<MarkerEmission> emissions_;
    std::vector<std::uint64_t> relevant_;    // by marker
    std::vector<GeneLabels> labels_;         // [vector * persons + person], when kept
    std::vector<GeneLabels> genes_;          // one vector's, when not kept
    std::vector<double> scratch_;            // the emission by masked vector
    std::vector<std::vector<double>> kept_;  // by marker, by setting of its bits
    std::size_t kept_total_ = 0;
};

// Scales weights to sum 1; false when they sum to 0.
bool normalise(std::span<double> weights) {
    double sum = 0.0;
    for (const double w : weights) sum += w;
    if (!(sum > 0.0)) return false;
    const double scale = 1.0 / sum;
    for (double& w : weights) w *= scale;
    return true;
}

// The sharing of every pair under the posterior of the vectors, forward times backward. The
// pairs of the person at each place of the order, with those before, depend on the bits up to
// that person's only, so the posterior is summed over the later bits, place by place, as the
// walk goes up the order.
std::vector<IbdSharing> pair_sharing(Walk& walk, std::span<const double> forward,
                                     std::span<const double> backward,
                                     std::vector<double>& marginal) {
    const InheritanceSpace& space = walk.space();
    const std::span<const int> order = space.order();
    const std::size_t n = order.size();
    std::vector<IbdSharing> sums(n * (n + 1) / 2, IbdSharing{});
    double total = 0.0;
    for (std::size_t s = 0; s < forward.size(); ++s) {
        marginal[s] = forward[s] * backward[s];
        total += marginal[s];
    }
    std::size_t size = forward.size();
    std::vector<std::array<std::size_t, 3>> pairs;  // first, last, index into sums
    for (std::size_t place = n; place-- > 0;) {
        // The pair's first member is the earlier by position.
        const auto second = static_cast<std::size_t>(order[place]);
        pairs.clear();
        for (std::size_t before = 0; before <= place; ++before) {
            const auto other = static_cast<std::size_t>(order[before]);
            const std::size_t first = std::min(other, second);
            const std::size_t last = std::max(other, second);
            pairs.push_back({first, last, last * (last + 1) / 2 + first});
        }
        for (std::uint64_t r = 0; r < size; ++r) {
            const double w = marginal[r];
            if (w == 0.0) continue;
            const std::span<const GeneLabels> genes = walk.labels(r);
            for (const auto& [first, last, index] : pairs) {
                const GeneLabels& g1 = genes[first];
                const GeneLabels& g2 = genes[last];
                const int shared = (g1[0] == g2[0] || g1[0] == g2[1]) +
                                   (g1[1] != -1 && (g1[1] == g2[0] || g1[1] == g2[1]));
                sums[index][shared] += w;
            }
        }
        if (place == 0) break;
        const std::size_t smaller = std::size_t{1} << space.bits_through(place - 1);
        for (std::size_t r = smaller; r < size; ++r) marginal[r % smaller] += marginal[r];
        size = smaller;
    }
    for (IbdSharing& s : sums) {
        for (double& p : s) p /= total;
    }
    return sums;
}

// The first locus whose data, with those before it, have probability zero.
int first_inconsistent(Walk& walk, std::span<const MultipointLocus> loci) {
    std::vector<double> forward(walk.space().states(), 1.0);
    for (std::size_t k = 0; k < loci.size(); ++k) {
        if (k > 0) walk.space().transition(forward, loci[k].theta);
        walk.emit(forward, k);
        if (!normalise(forward)) return static_cast<int>(k);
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
                                    std::span<const MultipointLocus> loci) {
    Walk walk(persons, x_linked, markers, loci);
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
        if (!normalise(earlier)) return {{}, first_inconsistent(walk, loci)};
        backward.swap(earlier);
    }
    backward = {};
    MultipointResult result;
    std::vector<double> forward(states, 1.0);
    std::vector<double>& marginal = earlier;
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = std::min(start + block, count);
        if (start > 0) {
            // The block's backward weights again, from the checkpoint after it.
            in_block[end - 1 - start].assign(states, 1.0);
            if (end < count) {
                walk.step_back(checkpoints[end / block], in_block[end - 1 - start], end);
                normalise(in_block[end - 1 - start]);
            }
            for (std::size_t k = end - 1; k > start; --k) {
                walk.step_back(in_block[k - start], in_block[k - 1 - start], k);
                normalise(in_block[k - 1 - start]);
            }
        }
        for (std::size_t k = start; k < end; ++k) {
            if (k > 0) walk.space().transition(forward, loci[k].theta);
            walk.emit(forward, k);
            if (!normalise(forward)) return {{}, static_cast<int>(k)};
            if (loci[k].reported) {
                result.sharing.push_back(
                    pair_sharing(walk, forward, in_block[k - start], marginal));
            }
        }
    }
    return result;
}

}  // namespace pedigree

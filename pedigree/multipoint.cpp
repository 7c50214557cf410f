#include "multipoint.h"

#include <algorithm>
#include <cmath>

#include "inheritance_vectors.h"

namespace pedigree {

namespace {

// Loci a block of the forward walk recomputes the backward weights of; the checkpoints are
// one a block.
std::size_t block_length(std::size_t loci) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(loci))));
}

// The walk of one chromosome: the space, each marker's emission, and the loci in order.
class Walk {
  public:
    Walk(std::span<const IbdPerson> persons, bool x_linked,
         std::span<const MultipointMarker> markers, std::span<const MultipointLocus> loci)
        : space_(persons, x_linked), loci_(loci), genes_(persons.size()) {
        std::vector<char> hemizygous;
        for (const IbdPerson& p : persons) hemizygous.push_back(x_linked && p.male);
        for (const MultipointMarker& m : markers) {
            emissions_.emplace_back(m.alleles, m.frequencies, hemizygous, space_.founder_genes());
        }
    }

    const InheritanceSpace& space() const { return space_; }
    std::span<const GeneLabels> genes() const { return genes_; }

    // Multiplies weights by the chance of locus k's data given each vector.
    void emit(std::span<double> weights, std::size_t k) {
        if (loci_[k].marker < 0) return;
        MarkerEmission& emission = emissions_[loci_[k].marker];
        if (emission.empty()) return;
        for (std::uint64_t s = 0; s < weights.size(); ++s) {
            if (weights[s] == 0.0) continue;
            space_.genes_of(s, genes_);
            weights[s] *= emission(genes_);
        }
    }

    // The backward weights of locus k - 1 from those of locus k, into to.
    void step_back(std::span<const double> from, std::span<double> to, std::size_t k) {
        std::copy(from.begin(), from.end(), to.begin());
        emit(to, k);
        space_.transition(to, loci_[k].theta);
    }

    // Fills genes() with the labels of vector s.
    void decode(std::uint64_t s) { space_.genes_of(s, genes_); }

  private:
    InheritanceSpace space_;
    std::span<const MultipointLocus> loci_;
    std::vector<MarkerEmission> emissions_;
    std::vector<GeneLabels> genes_;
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

// The sharing of every pair under the posterior weights of each vector.
std::vector<IbdSharing> pair_sharing(Walk& walk, std::span<const double> forward,
                                     std::span<const double> backward) {
    const std::size_t n = walk.genes().size();
    std::vector<IbdSharing> sums(n * (n + 1) / 2, IbdSharing{});
    double total = 0.0;
    for (std::uint64_t s = 0; s < forward.size(); ++s) {
        const double w = forward[s] * backward[s];
        if (w == 0.0) continue;
        total += w;
        walk.decode(s);
        const std::span<const GeneLabels> genes = walk.genes();
        std::size_t pair = 0;
        for (std::size_t second = 0; second < n; ++second) {
            const GeneLabels& g2 = genes[second];
            for (std::size_t first = 0; first <= second; ++first, ++pair) {
                int shared = 0;
                for (const int g : genes[first]) {
                    shared += g != -1 && (g == g2[0] || g == g2[1]);
                }
                sums[pair][shared] += w;
            }
        }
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
    const std::size_t block = block_length(loci);
    const std::size_t vectors = (loci + block - 1) / block + block + 2;
    return {space.bits(), std::ldexp(static_cast<double>(vectors * sizeof(double)), space.bits())};
}

MultipointResult multipoint_sharing(std::span<const IbdPerson> persons, bool x_linked,
                                    std::span<const MultipointMarker> markers,
                                    std::span<const MultipointLocus> loci) {
    Walk walk(persons, x_linked, markers, loci);
    const std::size_t states = walk.space().states();
    const std::size_t count = loci.size();
    const std::size_t block = block_length(count);
    // Backward weights of the loci that start each block, from the last locus down.
    std::vector<std::vector<double>> checkpoints((count + block - 1) / block);
    std::vector<double> backward(states, 1.0);
    std::vector<double> earlier(states);
    for (std::size_t k = count; k-- > 0;) {
        if (k % block == 0) checkpoints[k / block] = backward;
        if (k == 0) break;
        walk.step_back(backward, earlier, k);
        if (!normalise(earlier)) return {{}, first_inconsistent(walk, loci)};
        backward.swap(earlier);
    }
    backward = {};
    earlier = {};
    MultipointResult result;
    std::vector<std::vector<double>> in_block(block);
    std::vector<double> forward(states, 1.0);
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = std::min(start + block, count);
        // The block's backward weights again, from the checkpoint after it.
        in_block[end - 1 - start].assign(states, 1.0);
        if (end < count) walk.step_back(checkpoints[end / block], in_block[end - 1 - start], end);
        normalise(in_block[end - 1 - start]);
        for (std::size_t k = end - 1; k > start; --k) {
            in_block[k - 1 - start].resize(states);
            walk.step_back(in_block[k - start], in_block[k - 1 - start], k);
            normalise(in_block[k - 1 - start]);
        }
        for (std::size_t k = start; k < end; ++k) {
            if (k > 0) walk.space().transition(forward, loci[k].theta);
            walk.emit(forward, k);
            if (!normalise(forward)) return {{}, static_cast<int>(k)};
            if (loci[k].reported)
                result.sharing.push_back(pair_sharing(walk, forward, in_block[k - start]));
        }
    }
    return result;
}

}  // namespace pedigree

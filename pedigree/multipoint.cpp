#include "multipoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "inheritance_vectors.h"

namespace pedigree {

namespace {

// Backward weights of every locus are kept when they take no more than this; past it, the
// walk keeps levels of checkpoints, as few as keep it under kWalkBytes.
constexpr double kKeptBackwardBytes = 256.0 * 1024 * 1024;
constexpr double kWalkBytes = 2e9;
constexpr int kMostLevels = 4;
// Gene labels of every vector are kept when there are no more than this many.
constexpr std::uint64_t kKeptLabels = std::uint64_t{1} << 23;
// The emissions of the markers are kept, one value a vector of their typed persons' meioses,
// up to this many values.
constexpr std::size_t kKeptEmissions = std::size_t{1} << 23;
// Weights besides the backward ones: forward, the emission's scratch, the pairs' marginal and
// the running backward weights.
constexpr std::size_t kWorkVectors = 4;

// How the walk holds the backward weights: each of `levels` levels splits its range of loci
// into `fanout` pieces, whose first loci's weights it keeps as checkpoints, and the ranges
// left at the bottom have all their loci's weights held. Each level costs one more backward
// pass over its range.
struct HoldingPlan {
    int levels = 0;
    std::size_t fanout = 1;
    std::size_t vectors = 0;  // held at most at once
};

HoldingPlan holding_plan_of(int levels, std::size_t loci) {
    HoldingPlan plan;
    plan.levels = levels;
    if (levels > 0) {
        const double root = std::pow(static_cast<double>(loci), 1.0 / (levels + 1));
        plan.fanout = std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(root)));
    }
    std::size_t bottom = loci;
    for (int l = 0; l < levels; ++l) bottom = (bottom + plan.fanout - 1) / plan.fanout;
    plan.vectors = static_cast<std::size_t>(levels) * (plan.fanout - 1) +
                   std::max<std::size_t>(bottom, 1) + kWorkVectors;
    return plan;
}

// The fewest levels that hold the backward weights of vectors of bits within their limit,
// else those that hold the fewest vectors.
HoldingPlan holding_plan(int bits, std::size_t loci) {
    const double vector = std::ldexp(static_cast<double>(sizeof(double)), bits);
    HoldingPlan least;
    for (int levels = 0; levels <= kMostLevels; ++levels) {
        const HoldingPlan plan = holding_plan_of(levels, loci);
        const double limit = levels == 0 ? kKeptBackwardBytes : kWalkBytes;
        if (static_cast<double>(plan.vectors - kWorkVectors) * vector <= limit) return plan;
        if (levels == 0 || plan.vectors < least.vectors) least = plan;
    }
    return least;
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
        for (const IbdPerson& p : persons) hemizygous_.push_back(x_linked && p.male);
        for (const MultipointMarker& m : markers) {
            emissions_.emplace_back(m.alleles, m.frequencies, hemizygous_, space_.founder_genes());
            relevant_.push_back(relevant_bits(persons, m));
        }
        find_autozygous(persons);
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
    // Whether the person is a man on the X.
    bool hemizygous(std::size_t person) const { return hemizygous_[person] != 0; }
    // Whether the person's two genes may be copies of one: the parents have an ancestor in
    // common, one of them counted among its own ancestors. Never a man on the X.
    bool autozygous(std::size_t person) const { return autozygous_[person] != 0; }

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
    void find_autozygous(std::span<const IbdPerson> persons) {
        // By person: the person and their ancestors.
        std::vector<std::vector<char>> up(persons.size(), std::vector<char>(persons.size(), 0));
        autozygous_.assign(persons.size(), 0);
        for (const int i : space_.order()) {
            const IbdPerson& p = persons[i];
            up[i][i] = 1;
            if (p.father == -1) continue;
            for (std::size_t k = 0; k < persons.size(); ++k) {
                const char both = up[p.father][k] && up[p.mother][k];
                if (both && !hemizygous_[i]) autozygous_[i] = 1;
                up[i][k] = up[i][k] || up[p.father][k] || up[p.mother][k];
            }
        }
    }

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
    std::vector<char> hemizygous_;           // by person
    std::vector<char> autozygous_;           // by person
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

// The sharing of every pair, and its genes, at one locus.
struct PairValues {
    std::vector<IbdSharing> sharing;
    std::vector<IbdGeneSharing> genes;
};

// What a vector adds for a pair with a member who may be autozygous: [0-2] the sharing,
// [3-5] the gene counts, [6] the genes IBD counted over the four pairings.
using GeneSums = std::array<double, 7>;

// Adds weight w of a vector whose genes give a pair g1 and g2 to its sums. On the X a man's
// one gene stands for both of his.
void add_genes(const GeneLabels& g1, const GeneLabels& g2, double w, GeneSums& sums) {
    const int shared =
        (g1[0] == g2[0] || g1[0] == g2[1]) + (g1[1] != -1 && (g1[1] == g2[0] || g1[1] == g2[1]));
    const int a0 = g1[0];
    const int a1 = g1[1] == -1 ? g1[0] : g1[1];
    const int b0 = g2[0];
    const int b1 = g2[1] == -1 ? g2[0] : g2[1];
    const int matches = (a0 == b0) + (a0 == b1) + (a1 == b0) + (a1 == b1);
    const bool paired = (a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0);
    sums[shared] += w;
    sums[3 + (paired ? 2 : matches > 0 ? 1 : 0)] += w;
    sums[6] += w * matches;
}

// The sharing of every pair under the posterior of the vectors, forward times backward. The
// pairs of the person at each place of the order, with those before, depend on the bits up to
// that person's only, so the posterior is summed over the later bits, place by place, as the
// walk goes up the order. The pairs that fixed (by pair index) gives a value are not counted:
// they share the same in every vector. A pair with a member who may be autozygous has its
// genes counted in every vector; the others' follow from their sharing.
PairValues pair_sharing(const Walk& walk, std::span<const double> forward,
                        std::span<const double> backward, std::vector<double>& marginal,
                        std::span<const std::optional<IbdSharing>> fixed = {}) {
    const InheritanceSpace& space = walk.space();
    const Spread& spread = walk.spread();
    const std::span<const int> order = space.order();
    const std::size_t n = order.size();
    std::vector<IbdSharing> sums(n * (n + 1) / 2, IbdSharing{});
    std::vector<GeneSums> gene_sums(n * (n + 1) / 2, GeneSums{});
    spread_items(forward.size(), spread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) marginal[s] = forward[s] * backward[s];
    });
    const double total = total_of(marginal, spread);
    std::size_t size = forward.size();
    std::vector<std::array<std::size_t, 3>> pairs;   // first, last, index into sums
    std::vector<std::array<std::size_t, 3>> inbred;  // the same, counted gene by gene
    std::vector<std::vector<IbdSharing>> chunk_sums;
    std::vector<std::vector<GeneSums>> chunk_genes;
    for (std::size_t place = n; place-- > 0;) {
        // The pair's first member is the earlier by position.
        const auto second = static_cast<std::size_t>(order[place]);
        pairs.clear();
        inbred.clear();
        for (std::size_t before = 0; before <= place; ++before) {
            const auto other = static_cast<std::size_t>(order[before]);
            const std::size_t first = std::min(other, second);
            const std::size_t last = std::max(other, second);
            const std::size_t index = last * (last + 1) / 2 + first;
            if (walk.autozygous(first) || walk.autozygous(last)) {
                inbred.push_back({first, last, index});
                continue;
            }
            if (!fixed.empty() && fixed[index]) continue;
            pairs.push_back({first, last, index});
        }
        const std::size_t chunks = (size + kChunkVectors - 1) / kChunkVectors;
        chunk_sums.assign(chunks, std::vector<IbdSharing>(pairs.size(), IbdSharing{}));
        chunk_genes.assign(chunks, std::vector<GeneSums>(inbred.size(), GeneSums{}));
        const std::size_t counted = inbred.size();
        spread_items(size, spread, [&](std::size_t begin, std::size_t end) {
            std::vector<IbdSharing>& local = chunk_sums[begin / kChunkVectors];
            std::vector<GeneSums>& local_genes = chunk_genes[begin / kChunkVectors];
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
                for (std::size_t p = 0; p < counted; ++p) {
                    add_genes(genes[inbred[p][0]], genes[inbred[p][1]], w, local_genes[p]);
                }
            }
        });
        for (const std::vector<IbdSharing>& local : chunk_sums) {
            for (std::size_t p = 0; p < pairs.size(); ++p) {
                for (int k = 0; k < 3; ++k) sums[pairs[p][2]][k] += local[p][k];
            }
        }
        for (const std::vector<GeneSums>& local : chunk_genes) {
            for (std::size_t p = 0; p < inbred.size(); ++p) {
                for (std::size_t k = 0; k < local[p].size(); ++k) {
                    gene_sums[inbred[p][2]][k] += local[p][k];
                }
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
    PairValues values;
    values.genes.resize(sums.size());
    for (std::size_t last = 0; last < n; ++last) {
        for (std::size_t first = 0; first <= last; ++first) {
            const std::size_t index = last * (last + 1) / 2 + first;
            IbdSharing& s = sums[index];
            const bool counted = walk.autozygous(first) || walk.autozygous(last);
            if (counted) {
                const GeneSums& g = gene_sums[index];
                s = {g[0], g[1], g[2]};
            }
            if (!fixed.empty() && fixed[index]) {
                s = *fixed[index];
            } else {
                for (double& p : s) p /= total;
            }
            if (counted) {
                const GeneSums& g = gene_sums[index];
                values.genes[index] = {{g[3] / total, g[4] / total, g[5] / total},
                                       g[6] / (4 * total)};
            } else {
                values.genes[index] =
                    genes_of_sharing(s, walk.hemizygous(first), walk.hemizygous(last));
            }
        }
    }
    values.sharing = std::move(sums);
    return values;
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

// The forward walk over the loci in order, with the backward weights that each locus needs
// computed from checkpoints as the holding plan says.
class ForwardBackward {
  public:
    ForwardBackward(Walk& walk, std::span<const MultipointLocus> loci, const HoldingPlan& plan)
        : walk_(walk),
          loci_(loci),
          plan_(plan),
          states_(walk.space().states()),
          forward_(states_, 1.0),
          marginal_(states_) {
        // A pair whose count is the same in every vector (a person with themself, a parent
        // and child outside inbreeding, persons unrelated) has it at every locus.
        for (const IbdSharing& prior : pair_sharing(walk_, forward_, forward_, marginal_).sharing) {
            const int zeros = (prior[0] == 0.0) + (prior[1] == 0.0) + (prior[2] == 0.0);
            std::optional<IbdSharing>& fixed = fixed_.emplace_back();
            if (zeros == 2) {
                fixed.emplace();
                (*fixed)[prior[1] != 0.0 ? 1 : prior[2] != 0.0 ? 2 : 0] = 1.0;
            }
        }
    }

    // The walk of every locus: the sharing at those reported, or the first inconsistent one.
    MultipointResult run() {
        if (!walk_range(0, loci_.size(), nullptr, plan_.levels)) {
            return {
                {}, {}, failed_forward_ >= 0 ? failed_forward_ : first_inconsistent(walk_, loci_)};
        }
        return std::move(result_);
    }

  private:
    // The backward weights of locus k - 1 from those of locus k (after, or 1 past the last).
    bool step(const std::vector<double>* after, std::size_t k, std::vector<double>& into) {
        into.resize(states_);
        if (after == nullptr) {
            std::fill(into.begin(), into.end(), 1.0);
            return true;
        }
        walk_.step_back(*after, into, k);
        return normalise(into, walk_.spread());
    }

    // Walks loci begin to end: after holds the backward weights of locus end (none past the
    // last), the forward weights those of locus begin - 1.
    bool walk_range(std::size_t begin, std::size_t end, const std::vector<double>* after,
                    int levels) {
        const std::size_t count = end - begin;
        if (levels == 0 || count <= 1) {
            std::vector<std::vector<double>> held(count);
            if (!step(after, end, held[count - 1])) return false;
            for (std::size_t k = end - 1; k > begin; --k) {
                if (!step(&held[k - begin], k, held[k - 1 - begin])) return false;
            }
            for (std::size_t k = begin; k < end; ++k) {
                if (!forward_step(k, held[k - begin])) return false;
                held[k - begin] = {};
            }
            return true;
        }
        const std::size_t piece = (count + plan_.fanout - 1) / plan_.fanout;
        std::vector<std::size_t> starts;
        for (std::size_t at = begin; at < end; at += piece) starts.push_back(at);
        std::vector<std::vector<double>> checkpoints(starts.size());
        {
            // From locus end - 1 down to the second piece's first, keeping the pieces' firsts;
            // count > 1 and fanout > 1 make at least two pieces.
            std::vector<double> running;
            std::vector<double> earlier;
            if (!step(after, end, running)) return false;
            for (std::size_t k = end - 1;; --k) {
                const std::size_t at = (k - begin) / piece;
                if (at > 0 && k == starts[at]) checkpoints[at] = running;
                if (k == starts[1]) break;
                if (!step(&running, k, earlier)) return false;
                running.swap(earlier);
            }
        }
        for (std::size_t at = 0; at < starts.size(); ++at) {
            const std::size_t stop = at + 1 < starts.size() ? starts[at + 1] : end;
            const std::vector<double>* next = at + 1 < starts.size() ? &checkpoints[at + 1] : after;
            if (!walk_range(starts[at], stop, next, levels - 1)) return false;
            if (at + 1 < starts.size()) checkpoints[at + 1] = {};
        }
        return true;
    }

    // Carries the forward weights to locus k and counts its pairs when it is reported.
    bool forward_step(std::size_t k, const std::vector<double>& backward) {
        if (k > 0) walk_.space().transition(forward_, loci_[k].theta, walk_.spread());
        walk_.emit(forward_, k);
        if (!normalise(forward_, walk_.spread())) {
            failed_forward_ = static_cast<int>(k);
            return false;
        }
        if (loci_[k].reported) {
            PairValues values = pair_sharing(walk_, forward_, backward, marginal_, fixed_);
            result_.sharing.push_back(std::move(values.sharing));
            result_.genes.push_back(std::move(values.genes));
        }
        return true;
    }

    Walk& walk_;
    std::span<const MultipointLocus> loci_;
    HoldingPlan plan_;
    std::size_t states_;
    std::vector<double> forward_;
    std::vector<double> marginal_;
    std::vector<std::optional<IbdSharing>> fixed_;
    MultipointResult result_;
    int failed_forward_ = -1;
};

}  // namespace

MultipointSize multipoint_size(std::span<const IbdPerson> persons, bool x_linked,
                               std::size_t loci) {
    const InheritanceSpace space(persons, x_linked);
    const double vectors = static_cast<double>(holding_plan(space.bits(), loci).vectors);
    return {space.bits(), std::ldexp(vectors * sizeof(double), space.bits())};
}

MultipointResult multipoint_sharing(std::span<const IbdPerson> persons, bool x_linked,
                                    std::span<const MultipointMarker> markers,
                                    std::span<const MultipointLocus> loci, const Spread& spread,
                                    int levels) {
    Walk walk(persons, x_linked, markers, loci, spread);
    HoldingPlan plan = holding_plan(walk.space().bits(), loci.size());
    if (levels >= 0) plan = holding_plan_of(levels, loci.size());
    ForwardBackward walker(walk, loci, plan);
    return walker.run();
}

}  // namespace pedigree

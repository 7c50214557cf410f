#include "inheritance_vectors.h"

#include <algorithm>
#include <bit>

namespace pedigree {

namespace {

// Calls run(first, length) for the runs of consecutive indexes that items begin to end of a
// pass cover, the items being the 2^bit lowest indexes of each block of 2^(bit + width)
// indexes. The ranges are chunks, and chunks and blocks are powers of two: a range is either
// whole blocks or lies in one.
template <class Run>
void for_runs(std::size_t begin, std::size_t end, int bit, int width, Run run) {
    const std::size_t h = std::size_t{1} << bit;
    if (end - begin <= h) {
        run(((begin >> bit) << (bit + width)) + (begin & (h - 1)), end - begin);
        return;
    }
    for (std::size_t block = begin >> bit; block < end >> bit; ++block) {
        run(block << (bit + width), h);
    }
}

// Mixes the pairs of weights whose vectors differ by mask: stay for the one, move for the
// other; the items are the vectors with mask's highest bit 0.
void mix(std::span<double> weights, std::uint64_t mask, double stay, double move,
         const Spread& spread) {
    const int high = 63 - std::countl_zero(mask);
    spread_items(weights.size() / 2, spread, [&](std::size_t begin, std::size_t end) {
        for_runs(begin, end, high, 1, [&](std::size_t first, std::size_t length) {
            for (std::size_t s = first; s < first + length; ++s) {
                const double a = weights[s];
                const double b = weights[s ^ mask];
                weights[s] = stay * a + move * b;
                weights[s ^ mask] = move * a + stay * b;
            }
        });
    });
}

// The same for one bit, whose pairs lie in runs that the compiler vectorises.
void mix_bit(std::span<double> weights, int bit, double stay, double move, const Spread& spread) {
    const std::size_t h = std::size_t{1} << bit;
    spread_items(weights.size() / 2, spread, [&](std::size_t begin, std::size_t end) {
        for_runs(begin, end, bit, 1, [&](std::size_t first, std::size_t length) {
            double* low = weights.data() + first;
            double* high = low + h;
            for (std::size_t k = 0; k < length; ++k) {
                const double a = low[k];
                const double b = high[k];
                low[k] = stay * a + move * b;
                high[k] = move * a + stay * b;
            }
        });
    });
}

// Two bits, bit and bit + 1, in one pass over the weights.
void mix_two_bits(std::span<double> weights, int bit, double stay, double move,
                  const Spread& spread) {
    const std::size_t h = std::size_t{1} << bit;
    spread_items(weights.size() / 4, spread, [&](std::size_t begin, std::size_t end) {
        for_runs(begin, end, bit, 2, [&](std::size_t first, std::size_t length) {
            double* w = weights.data() + first;
            for (std::size_t k = 0; k < length; ++k) {
                const double a = w[k];
                const double b = w[k + h];
                const double c = w[k + 2 * h];
                const double d = w[k + 3 * h];
                const double a1 = stay * a + move * b;
                const double b1 = move * a + stay * b;
                const double c1 = stay * c + move * d;
                const double d1 = move * c + stay * d;
                w[k] = stay * a1 + move * c1;
                w[k + 2 * h] = move * a1 + stay * c1;
                w[k + h] = stay * b1 + move * d1;
                w[k + 3 * h] = move * b1 + stay * d1;
            }
        });
    });
}

}  // namespace

InheritanceSpace::InheritanceSpace(std::span<const IbdPerson> persons, bool x_linked)
    : sources_(persons.size()),
      founder_labels_(persons.size(), {-1, -1}),
      founder_(persons.size(), 0),
      meioses_of_(persons.size(), 0) {
    std::vector<Parents> parents;
    for (const IbdPerson& p : persons) parents.push_back({p.father, p.mother});
    order_ = parents_first(parents, nuclear_families(parents));
    const auto hemizygous = [&](int i) { return x_linked && persons[i].male; };
    std::vector<int> group_of(persons.size(), -1);  // by founder
    for (const int i : order_) {
        const IbdPerson& p = persons[i];
        if (p.father == -1) {
            founder_[i] = 1;
            founder_labels_[i][0] = founder_genes_++;
            if (!hemizygous(i)) founder_labels_[i][1] = founder_genes_++;
            bits_through_.push_back(bits_);
            continue;
        }
        // On the X a father gives his one X to a daughter and none to a son.
        const int slots[2] = {p.father, p.mother};
        for (int s = 0; s < 2; ++s) {
            const int parent = slots[s];
            Source& source = sources_[i][hemizygous(i) ? 0 : s];
            if (s == 0 && x_linked) {
                if (!hemizygous(i)) source = {parent, -1, 0};
                continue;
            }
            source.parent = parent;
            // A space past 64 bits is only counted, never walked: its masks stay short.
            const std::uint64_t bit = bits_ < 64 ? std::uint64_t{1} << bits_ : 0;
            if (founder_[parent] && !hemizygous(parent)) {
                // The first meiosis from a founder is fixed: the labels of its genes are free.
                if (group_of[parent] == -1) {
                    group_of[parent] = static_cast<int>(groups_.size());
                    groups_.push_back(0);
                    continue;
                }
                groups_[group_of[parent]] |= bit;
            }
            meioses_of_[i] |= bit;
            source.bit = bits_++;
        }
        bits_through_.push_back(bits_);
    }
}

void InheritanceSpace::genes_of(std::uint64_t state, std::span<GeneLabels> genes) const {
    for (const int i : order_) {
        if (founder_[i]) {
            genes[i] = founder_labels_[i];
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            const Source& source = sources_[i][s];
            if (source.parent == -1) {
                genes[i][s] = -1;
                continue;
            }
            const int which =
                source.bit >= 0 ? static_cast<int>((state >> source.bit) & 1) : source.gene;
            genes[i][s] = genes[source.parent][which];
        }
    }
}

// The transition matrix is the Kronecker product of one factor a meiosis, (1 - theta, theta;
// theta, 1 - theta), so it is applied bit by bit. A founder's first meiosis is fixed: summed
// over both phases of the founder, its factor becomes a flip of all the founder's other
// meioses at once, with chance theta, besides their own factors.
void InheritanceSpace::transition(std::span<double> weights, double theta,
                                  const Spread& spread) const {
    if (theta <= 0.0 || bits_ == 0) return;
    for (const std::uint64_t group : groups_) {
        if (group != 0) mix(weights, group, 1.0 - theta, theta, spread);
    }
    int bit = 0;
    for (; bit + 1 < bits_; bit += 2) mix_two_bits(weights, bit, 1.0 - theta, theta, spread);
    if (bit < bits_) mix_bit(weights, bit, 1.0 - theta, theta, spread);
}

MarkerEmission::MarkerEmission(std::span<const std::array<int, 2>> alleles,
                               std::span<const double> frequencies,
                               std::span<const char> hemizygous, int founder_genes)
    : frequencies_(frequencies.begin(), frequencies.end()),
      head_(founder_genes, -1),
      value_(founder_genes, 0),
      head_stamp_(founder_genes, 0),
      trial_stamp_(founder_genes, 0),
      seen_stamp_(founder_genes, 0) {
    for (std::size_t i = 0; i < alleles.size(); ++i) {
        if (alleles[i][0] == 0 || alleles[i][1] == 0) continue;
        typed_.push_back(
            {static_cast<int>(i), alleles[i][0] - 1, alleles[i][1] - 1, hemizygous[i] != 0});
    }
}

double MarkerEmission::operator()(std::span<const GeneLabels> genes) {
    // One edge each way between a typed person's two genes, carrying the genotype; a man on
    // the X, or a person whose two genes are one, is an edge from the gene to itself.
    const std::uint64_t heads = ++stamp_;
    edges_.clear();
    touched_.clear();
    const auto add = [&](int from, int to, int a, int b) {
        if (head_stamp_[from] != heads) {
            head_stamp_[from] = heads;
            head_[from] = -1;
            touched_.push_back(from);
        }
        edges_.push_back({to, a, b, head_[from]});
        head_[from] = static_cast<int>(edges_.size()) - 1;
    };
    for (const Typed& t : typed_) {
        const int g = genes[t.person][0];
        const int h = t.hemizygous ? g : genes[t.person][1];
        if (t.hemizygous && t.a != t.b) return 0.0;
        add(g, h, t.a, t.b);
        if (g != h) add(h, g, t.a, t.b);
    }
    const std::uint64_t seen = ++stamp_;
    double likelihood = 1.0;
    for (const int start : touched_) {
        if (seen_stamp_[start] == seen) continue;
        const Edge& first = edges_[head_[start]];
        double component = 0.0;
        for (int choice = 0; choice < (first.a == first.b ? 1 : 2); ++choice) {
            const std::uint64_t trial = ++stamp_;
            value_[start] = choice == 0 ? first.a : first.b;
            trial_stamp_[start] = trial;
            seen_stamp_[start] = seen;
            double product = frequencies_[value_[start]];
            stack_.assign(1, start);
            while (!stack_.empty() && product > 0.0) {
                const int u = stack_.back();
                stack_.pop_back();
                for (int e = head_[u]; e != -1; e = edges_[e].next) {
                    const Edge& edge = edges_[e];
                    int wanted;
                    if (value_[u] == edge.a) {
                        wanted = edge.b;
                    } else if (value_[u] == edge.b) {
                        wanted = edge.a;
                    } else {
                        product = 0.0;
                        break;
                    }
                    if (trial_stamp_[edge.to] == trial) {
                        if (value_[edge.to] != wanted) {
                            product = 0.0;
                            break;
                        }
                        continue;
                    }
                    trial_stamp_[edge.to] = trial;
                    seen_stamp_[edge.to] = seen;
                    value_[edge.to] = wanted;
                    product *= frequencies_[wanted];
                    stack_.push_back(edge.to);
                }
            }
            component += product;
        }
        if (component == 0.0) return 0.0;
        likelihood *= component;
    }
    return likelihood;
}

}  // namespace pedigree

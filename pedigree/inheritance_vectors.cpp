#include "inheritance_vectors.h"

#include <bit>
#include <cmath>

namespace pedigree {

namespace {

// The fast Walsh-Hadamard transform of weights, in place and unscaled.
void walsh_hadamard(std::span<double> weights) {
    const std::size_t n = weights.size();
    for (std::size_t half = 1; half < n; half *= 2) {
        for (std::size_t start = 0; start < n; start += 2 * half) {
            double* low = weights.data() + start;
            double* high = low + half;
            for (std::size_t k = 0; k < half; ++k) {
                const double a = low[k];
                const double b = high[k];
                low[k] = a + b;
                high[k] = a - b;
            }
        }
    }
}

}  // namespace

InheritanceSpace::InheritanceSpace(std::span<const IbdPerson> persons, bool x_linked)
    : sources_(persons.size()),
      founder_labels_(persons.size(), {-1, -1}),
      founder_(persons.size(), 0) {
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
            if (founder_[parent] && !hemizygous(parent)) {
                // The first meiosis from a founder is fixed: the labels of its genes are free.
                if (group_of[parent] == -1) {
                    group_of[parent] = static_cast<int>(groups_.size());
                    groups_.push_back(0);
                    continue;
                }
                groups_[group_of[parent]] |= std::uint64_t{1} << bits_;
            } else {
                singles_ |= std::uint64_t{1} << bits_;
            }
            source.bit = bits_++;
        }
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

// The move of all meioses at once is a convolution over the vectors, diagonal in the Walsh
// basis: a lone bit's character s gives 1 - 2 theta to the power s; a founder's group (its
// fixed first meiosis summed over both phases) gives it to the power |s| rounded up to even.
void InheritanceSpace::transition(std::span<double> weights, double theta) const {
    if (theta <= 0.0 || bits_ == 0) return;
    const double lambda = 1.0 - 2.0 * theta;
    std::vector<double> power(2 * static_cast<std::size_t>(bits_) + 1);
    power[0] = 1.0 / static_cast<double>(weights.size());
    for (std::size_t e = 1; e < power.size(); ++e) power[e] = power[e - 1] * lambda;
    walsh_hadamard(weights);
    for (std::uint64_t s = 0; s < weights.size(); ++s) {
        int exponent = std::popcount(s & singles_);
        for (const std::uint64_t group : groups_) {
            const int c = std::popcount(s & group);
            exponent += c + (c & 1);
        }
        weights[s] *= power[exponent];
    }
    walsh_hadamard(weights);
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

// The chance that groups of genes are each identical by descent, from the pedigree alone. Every
// gene is a person's paternal or maternal one, numbered 2 * rank + side with the persons ranked
// parents first, so that the largest gene of a group belongs to nobody's ancestor among the
// others: it is a copy of either of its parent's genes with chance 1/2, by a meiosis that no
// other gene of the groups depends on, or, a founder's, IBD with none of them. Following it
// back until the groups are single genes gives the generalized kinship coefficients of two,
// three and four genes and of two pairs (Karigl 1981, Ann Hum Genet 45:299), here gene by gene
// rather than person by person; the fifteen detailed identity states of a pair follow from
// them by inclusion and exclusion over the partitions of its four genes, and Jacquard's nine
// condensed states by summing those that differ only in which gene of a person is which.
#include "identity_coefficients.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace pedigree {

namespace {

// A list of at most four genes.
struct GeneList {
    std::array<int, 4> genes{};
    int size = 0;

    bool holds(int gene) const { return std::find(genes.begin(), genes.begin() + size, gene) !=
                                        genes.begin() + size; }
    void add(int gene) {
        if (!holds(gene)) genes[size++] = gene;
    }
};

// The partitions of a pair's four genes (a's paternal and maternal, then b's): each gene's
// group, the groups numbered in the order they first appear; fewest groups first, so that a
// partition comes after every coarser one.
using Partition = std::array<int, 4>;

std::vector<Partition> partitions_of_four() {
    std::vector<Partition> all;
    for (int code = 0; code < 4 * 4 * 4; ++code) {
        const Partition p = {0, code % 4, code / 4 % 4, code / 16};
        bool growing = true;
        int most = 0;
        for (int i = 1; i < 4; ++i) {
            growing = growing && p[i] <= most + 1;
            most = std::max(most, p[i]);
        }
        if (growing) all.push_back(p);
    }
    const auto groups = [](const Partition& p) { return *std::max_element(p.begin(), p.end()); };
    std::stable_sort(all.begin(), all.end(), [&](const Partition& x, const Partition& y) {
        return groups(x) < groups(y);
    });
    return all;
}

// Whether every group of fine lies within a group of coarse.
bool coarser(const Partition& coarse, const Partition& fine) {
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (fine[i] == fine[j] && coarse[i] != coarse[j]) return false;
        }
    }
    return true;
}

// The condensed state, from 0, of a partition of a pair's four genes.
int condensed_state(const Partition& p) {
    const bool a_inbred = p[0] == p[1];
    const bool b_inbred = p[2] == p[3];
    const int shared = (p[0] == p[2]) + (p[0] == p[3]) + (p[1] == p[2]) + (p[1] == p[3]);
    if (a_inbred && b_inbred) return shared > 0 ? 0 : 1;
    if (a_inbred) return shared > 0 ? 2 : 3;
    if (b_inbred) return shared > 0 ? 4 : 5;
    return shared == 2 ? 6 : (shared == 1 ? 7 : 8);
}

}  // namespace

std::size_t IdentityCoefficients::KeyHash::operator()(const Key& key) const {
    std::uint64_t h = 0;
    for (const int gene : key) {
        h = (h ^ static_cast<std::uint32_t>(gene)) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

IdentityCoefficients::IdentityCoefficients(std::span<const Parents> parents) {
    const int n = static_cast<int>(parents.size());
    for (int i = 0; i < n; ++i) {
        const Parents& p = parents[i];
        const bool founder = p.father == -1 && p.mother == -1;
        const bool in_range = p.father >= 0 && p.father < n && p.mother >= 0 && p.mother < n &&
                              p.father != i && p.mother != i && p.father != p.mother;
        if (!founder && !in_range) throw std::invalid_argument("identity coefficients: parents");
    }
    const std::vector<int> order = parents_first(parents, nuclear_families(parents));
    if (static_cast<int>(order.size()) != n) {
        throw std::invalid_argument("identity coefficients: a person is their own ancestor");
    }
    rank_.assign(n, 0);
    for (int r = 0; r < n; ++r) rank_[order[r]] = r;
    father_.assign(n, -1);
    mother_.assign(n, -1);
    for (int r = 0; r < n; ++r) {
        const Parents& p = parents[order[r]];
        if (p.founder()) continue;
        father_[r] = rank_[p.father];
        mother_[r] = rank_[p.mother];
    }
}

IdentityCoefficients::Groups IdentityCoefficients::grouped(std::span<const int> first,
                                                          std::span<const int> second) {
    GeneList a, b;
    for (const int gene : first) a.add(gene);
    for (const int gene : second) b.add(gene);
    // A gene in both groups makes them one.
    for (int i = 0; i < b.size; ++i) {
        if (!a.holds(b.genes[i])) continue;
        for (int k = 0; k < b.size; ++k) a.add(b.genes[k]);
        b.size = 0;
    }
    // A single gene is IBD with itself whatever happens.
    if (a.size < 2) a.size = 0;
    if (b.size < 2) b.size = 0;
    std::sort(a.genes.begin(), a.genes.begin() + a.size, std::greater<>());
    std::sort(b.genes.begin(), b.genes.begin() + b.size, std::greater<>());
    if (a.size == 0 || (b.size > 0 && b.genes[0] > a.genes[0])) std::swap(a, b);
    Groups groups;
    std::copy(a.genes.begin(), a.genes.begin() + a.size, groups.genes.begin());
    std::copy(b.genes.begin(), b.genes.begin() + b.size, groups.genes.begin() + a.size);
    groups.first = a.size;
    groups.count = a.size + b.size;
    return groups;
}

IdentityCoefficients::Groups IdentityCoefficients::traced(const Groups& groups,
                                                          int parent_gene) const {
    std::array<int, 4> first = groups.genes;
    first[0] = parent_gene;
    return grouped(std::span(first.data(), groups.first),
                   std::span(groups.genes.data() + groups.first, groups.count - groups.first));
}

double IdentityCoefficients::all_identical(const Groups& start) {
    // The parent rank of the largest gene, -1 for a founder's; 0 when nothing is left to be
    // IBD.
    const auto parent_of = [&](const Groups& g) {
        const int top = g.genes[0];
        return (top & 1) != 0 ? mother_[top >> 1] : father_[top >> 1];
    };
    const auto key_of = [](const Groups& g) {
        Key key = {-1, -1, -1, -1};
        std::copy(g.genes.begin(), g.genes.begin() + g.first, key.begin());
        std::reverse_copy(g.genes.begin() + g.first, g.genes.begin() + g.count,
                          key.begin() + g.first);
        return key;
    };
    // The value of groups that need no further tracing, or -1.
    const auto settled = [&](const Groups& g) {
        if (g.count == 0) return 1.0;
        if (parent_of(g) < 0) return 0.0;
        const auto found = known_.find(key_of(g));
        return found == known_.end() ? -1.0 : found->second;
    };
    if (const double value = settled(start); value >= 0.0) return value;
    // An explicit stack: a long line of descent must not exhaust the call stack.
    struct Frame {
        Groups groups;
        double sum = 0.0;
        int next = 0;  // which gene of the parent is traced next
    };
    std::vector<Frame> stack = {{start}};
    for (;;) {
        Frame& frame = stack.back();
        if (frame.next == 2) {
            const double value = 0.5 * frame.sum;
            known_.emplace(key_of(frame.groups), value);
            stack.pop_back();
            if (stack.empty()) return value;
            stack.back().sum += value;
            continue;
        }
        const Groups next = traced(frame.groups, 2 * parent_of(frame.groups) + frame.next++);
        if (const double value = settled(next); value >= 0.0) {
            frame.sum += value;
        } else {
            stack.push_back({next});
        }
    }
}

double IdentityCoefficients::identical_slots(int a, int b, const Partition& group_of_slot) {
    const std::array<int, 4> gene = {2 * rank_[a], 2 * rank_[a] + 1, 2 * rank_[b],
                                     2 * rank_[b] + 1};
    // Four genes make at most two groups of two or more.
    std::array<GeneList, 2> lists;
    int used = 0;
    for (int group = 0; group < 4 && used < 2; ++group) {
        GeneList list;
        for (int slot = 0; slot < 4; ++slot) {
            if (group_of_slot[slot] == group) list.genes[list.size++] = gene[slot];
        }
        if (list.size >= 2) lists[used++] = list;
    }
    return all_identical(grouped(std::span(lists[0].genes.data(), lists[0].size),
                                 std::span(lists[1].genes.data(), lists[1].size)));
}

CondensedIdentity IdentityCoefficients::condensed(int a, int b) {
    static const std::vector<Partition> kPartitions = partitions_of_four();
    // The chance of exactly each partition: that of at least its groups being IBD, less the
    // chances of the coarser partitions, which come before it.
    std::array<double, 15> exactly{};
    CondensedIdentity states{};
    for (std::size_t i = 0; i < kPartitions.size(); ++i) {
        double chance = identical_slots(a, b, kPartitions[i]);
        for (std::size_t j = 0; j < i; ++j) {
            if (coarser(kPartitions[j], kPartitions[i])) chance -= exactly[j];
        }
        // Rounding may leave a state that cannot occur a little below 0.
        exactly[i] = std::max(0.0, chance);
        states[condensed_state(kPartitions[i])] += exactly[i];
    }
    return states;
}

double IdentityCoefficients::kinship(int a, int b) {
    double sum = 0.0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const std::array<int, 2> genes = {2 * rank_[a] + i, 2 * rank_[b] + j};
            sum += all_identical(grouped(genes, {}));
        }
    }
    return 0.25 * sum;
}

double IdentityCoefficients::inbreeding(int a) {
    const std::array<int, 2> genes = {2 * rank_[a], 2 * rank_[a] + 1};
    return all_identical(grouped(genes, {}));
}

}  // namespace pedigree

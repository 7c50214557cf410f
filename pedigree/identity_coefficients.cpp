// The chance that groups of genes are each identical by descent, from the pedigree alone. The
// genes are variables: a person's paternal or maternal gene, or a gene drawn at random from a
// person's two, each draw independent of the others. With the persons ranked parents first,
// the latest person among the variables is nobody's ancestor among the others: the draws of
// its random genes, then its meioses, which no other variable depends on, make its genes
// copies of random genes of its parents, or, a founder's, IBD with none of the others.
// Following the latest person back until the groups are single genes gives the generalized
// kinship coefficients of two, three and four genes and of two pairs (Karigl 1981, Ann Hum
// Genet 45:299), whose random genes keep the work person by person; the fifteen detailed
// identity states of a pair follow from the gene-by-gene coefficients by inclusion and
// exclusion over the partitions of its four genes, and Jacquard's nine condensed states by
// summing those that differ only in which gene of a person is which.
#include "identity_coefficients.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace pedigree {

namespace {

// A variable's side: the paternal gene, the maternal one, or one drawn at random.
constexpr int kRandom = 2;

int person_of(int variable) { return variable / 3; }
int side_of(int variable) { return variable % 3; }

// A group of at most four variables, a gene named twice held once; random draws are each
// their own even when they are of one person.
struct VariableList {
    std::array<int, 4> variables{};
    int size = 0;

    bool holds(int v) const {
        return std::find(variables.begin(), variables.begin() + size, v) !=
               variables.begin() + size;
    }
    void add(int v) {
        if (side_of(v) == kRandom || !holds(v)) variables[size++] = v;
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
    std::stable_sort(all.begin(), all.end(),
                     [&](const Partition& x, const Partition& y) { return groups(x) < groups(y); });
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
    for (const int part : key) {
        h = (h ^ static_cast<std::uint32_t>(part)) * 0x9e3779b97f4a7c15ULL;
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
    words_ = (n + 63) / 64;
    lineage_.assign(static_cast<std::size_t>(n) * words_, 0);
    for (int r = 0; r < n; ++r) {
        std::uint64_t* own = lineage_.data() + static_cast<std::size_t>(r) * words_;
        own[r / 64] |= std::uint64_t{1} << (r % 64);
        if (father_[r] < 0) continue;
        const std::uint64_t* father =
            lineage_.data() + static_cast<std::size_t>(father_[r]) * words_;
        const std::uint64_t* mother =
            lineage_.data() + static_cast<std::size_t>(mother_[r]) * words_;
        for (int w = 0; w < words_; ++w) own[w] |= father[w] | mother[w];
    }
}

bool IdentityCoefficients::related(int first, int second) const {
    const std::uint64_t* x = lineage_.data() + static_cast<std::size_t>(first) * words_;
    const std::uint64_t* y = lineage_.data() + static_cast<std::size_t>(second) * words_;
    for (int w = 0; w < words_; ++w) {
        if ((x[w] & y[w]) != 0) return true;
    }
    return false;
}

bool IdentityCoefficients::possible(const Groups& groups) const {
    for (int i = 0; i < groups.count; ++i) {
        const int group_end = i < groups.first ? groups.first : groups.count;
        for (int j = i + 1; j < group_end; ++j) {
            if (!related(person_of(groups.variables[i]), person_of(groups.variables[j]))) {
                return false;
            }
        }
    }
    return true;
}

IdentityCoefficients::Groups IdentityCoefficients::grouped(std::span<const int> first,
                                                           std::span<const int> second) {
    VariableList a, b;
    for (const int v : first) a.add(v);
    for (const int v : second) b.add(v);
    // A gene in both groups makes them one.
    for (int i = 0; i < b.size; ++i) {
        if (side_of(b.variables[i]) == kRandom || !a.holds(b.variables[i])) continue;
        for (int k = 0; k < b.size; ++k) a.add(b.variables[k]);
        b.size = 0;
    }
    // A single gene is IBD with itself whatever happens.
    if (a.size < 2) a.size = 0;
    if (b.size < 2) b.size = 0;
    const auto a_end = a.variables.begin() + a.size, b_end = b.variables.begin() + b.size;
    std::sort(a.variables.begin(), a_end, std::greater<>());
    std::sort(b.variables.begin(), b_end, std::greater<>());
    if (std::lexicographical_compare(a.variables.begin(), a_end, b.variables.begin(), b_end)) {
        std::swap(a, b);
    }
    Groups groups;
    std::copy(a.variables.begin(), a.variables.begin() + a.size, groups.variables.begin());
    std::copy(b.variables.begin(), b.variables.begin() + b.size, groups.variables.begin() + a.size);
    groups.first = a.size;
    groups.count = a.size + b.size;
    return groups;
}

std::optional<IdentityCoefficients::Groups> IdentityCoefficients::traced(const Groups& groups,
                                                                         int draws) const {
    const int latest = person_of(groups.variables[0]);
    std::array<int, 4> settled = groups.variables;
    for (int i = 0; i < groups.count; ++i) {
        if (person_of(settled[i]) != latest || side_of(settled[i]) != kRandom) continue;
        settled[i] = 3 * latest + (draws & 1);
        draws >>= 1;
    }
    Groups drawn = grouped(std::span(settled.data(), groups.first),
                           std::span(settled.data() + groups.first, groups.count - groups.first));
    for (int i = 0; i < drawn.count; ++i) {
        int& v = drawn.variables[i];
        if (person_of(v) != latest) continue;
        const int parent = side_of(v) == 0 ? father_[latest] : mother_[latest];
        // A founder's gene is IBD with no other gene, its other gene included.
        if (parent < 0) return std::nullopt;
        v = 3 * parent + kRandom;
    }
    return grouped(std::span(drawn.variables.data(), drawn.first),
                   std::span(drawn.variables.data() + drawn.first, drawn.count - drawn.first));
}

double IdentityCoefficients::all_identical(const Groups& start) {
    const auto key_of = [](const Groups& g) {
        Key key = {-1, -1, -1, -1, g.first};
        std::copy(g.variables.begin(), g.variables.begin() + g.count, key.begin());
        return key;
    };
    // The value of groups already known, or -1.
    const auto known = [&](const Groups& g) {
        if (g.count == 0) return 1.0;
        if (!possible(g)) return 0.0;
        const auto found = known_.find(key_of(g));
        return found == known_.end() ? -1.0 : found->second;
    };
    // Each way to draw the latest person's random genes is as likely as the others.
    const auto ways = [](const Groups& g) {
        const int latest = person_of(g.variables[0]);
        int random = 0;
        for (int i = 0; i < g.count; ++i) {
            random += person_of(g.variables[i]) == latest && side_of(g.variables[i]) == kRandom;
        }
        return 1 << random;
    };
    if (const double value = known(start); value >= 0.0) return value;
    // An explicit stack: a long line of descent must not exhaust the call stack.
    struct Frame {
        Groups groups;
        int ways = 1;
        int next = 0;  // the way of drawing traced next
        double sum = 0.0;
    };
    std::vector<Frame> stack = {{start, ways(start)}};
    for (;;) {
        Frame& frame = stack.back();
        if (frame.next == frame.ways) {
            const double value = frame.sum / frame.ways;
            known_.emplace(key_of(frame.groups), value);
            stack.pop_back();
            if (stack.empty()) return value;
            stack.back().sum += value;
            continue;
        }
        const std::optional<Groups> next = traced(frame.groups, frame.next++);
        if (!next) continue;
        if (const double value = known(*next); value >= 0.0) {
            frame.sum += value;
        } else {
            stack.push_back({*next, ways(*next)});
        }
    }
}

double IdentityCoefficients::identical_slots(int a, int b, const Partition& group_of_slot) {
    const std::array<int, 4> gene = {3 * rank_[a], 3 * rank_[a] + 1, 3 * rank_[b],
                                     3 * rank_[b] + 1};
    // Four genes make at most two groups of two or more.
    std::array<VariableList, 2> lists;
    int used = 0;
    for (int group = 0; group < 4 && used < 2; ++group) {
        VariableList list;
        for (int slot = 0; slot < 4; ++slot) {
            if (group_of_slot[slot] == group) list.variables[list.size++] = gene[slot];
        }
        if (list.size >= 2) lists[used++] = list;
    }
    return all_identical(grouped(std::span(lists[0].variables.data(), lists[0].size),
                                 std::span(lists[1].variables.data(), lists[1].size)));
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
    const std::array<int, 2> genes = {3 * rank_[a] + kRandom, 3 * rank_[b] + kRandom};
    return all_identical(grouped(genes, {}));
}

double IdentityCoefficients::inbreeding(int a) {
    const std::array<int, 2> genes = {3 * rank_[a], 3 * rank_[a] + 1};
    return all_identical(grouped(genes, {}));
}

}  // namespace pedigree

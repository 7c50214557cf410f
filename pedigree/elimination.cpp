// One step of elimination works on the parents' gene pairs, not on their ordered genotypes:
// what a parent passes on does not depend on which parent each of its genes came from. A pair
// of parents fits when every child has a genotype that the pair can give; the kept genotypes
// are those of the fitting pairs and those the children get from them. Sets of alleles as bit
// sets make the test of a pair against a whole sibship a few word operations.
#include "elimination.h"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace pedigree {

namespace {

// A set of alleles, bit k for allele k, in as many words as the marker needs: one word up to
// 64 alleles, where most markers are, two up to 128.
template <std::size_t Words>
struct AlleleSet {
    std::array<std::uint64_t, Words> words{};

    static AlleleSet of(int allele) {
        AlleleSet set;
        set.words[static_cast<std::size_t>(allele / 64)] = std::uint64_t{1} << (allele % 64);
        return set;
    }
    bool has(int allele) const {
        return (words[static_cast<std::size_t>(allele / 64)] >> (allele % 64) & 1U) != 0;
    }
    bool meets(const AlleleSet& other) const {
        std::uint64_t common = 0;
        for (std::size_t w = 0; w < Words; ++w) common |= words[w] & other.words[w];
        return common != 0;
    }
    bool any() const {
        return std::any_of(words.begin(), words.end(), [](std::uint64_t w) { return w != 0; });
    }
    AlleleSet& operator|=(const AlleleSet& other) {
        for (std::size_t w = 0; w < Words; ++w) words[w] |= other.words[w];
        return *this;
    }
    auto operator<=>(const AlleleSet&) const = default;
};

static_assert(kMaxEliminationAlleles <= 128, "two words hold 128 alleles");

// The gene pair of a code, smaller allele first; a hemizygous person's one allele twice.
std::array<int, 2> genes_of(const GenotypeCoding& coding, int person, int code) {
    if (coding.hemizygous[person]) return {code, code};
    const int m = coding.alleles;
    return {std::min(code / m, code % m), std::max(code / m, code % m)};
}

// A parent's distinct gene pairs, and for each of the parent's codes the index of its pair.
struct GenePairs {
    std::vector<std::array<int, 2>> pairs;
    std::vector<int> of_code;
};

// A table by gene pair (smaller * alleles + larger), -1 between uses, so that the pairs of a
// person are told apart in one pass over the codes.
class PairTable {
  public:
    explicit PairTable(int alleles)
        : alleles_(alleles), slot_(static_cast<std::size_t>(alleles) * alleles, -1) {}

    GenePairs pairs_of(const GenotypeCoding& coding, int person, const std::vector<int>& codes) {
        GenePairs out;
        for (const int code : codes) {
            const std::array<int, 2> pair = genes_of(coding, person, code);
            int& slot = slot_[key(pair)];
            if (slot == -1) {
                slot = static_cast<int>(out.pairs.size());
                out.pairs.push_back(pair);
            }
            out.of_code.push_back(slot);
        }
        for (const std::array<int, 2>& pair : out.pairs) slot_[key(pair)] = -1;
        return out;
    }

  private:
    std::size_t key(const std::array<int, 2>& pair) const {
        return static_cast<std::size_t>(pair[0] * alleles_ + pair[1]);
    }

    int alleles_;
    std::vector<int> slot_;
};

template <typename Set>
Set alleles_of(const std::array<int, 2>& pair) {
    Set set = Set::of(pair[0]);
    return set |= Set::of(pair[1]);
}

// Keeps the codes whose flag is set. The families in which the person is a parent see only
// the gene pairs: the person is noted when a pair went, and a parent's codes go a pair at a
// time.
void prune(const GenotypeCoding& coding, int person, const std::vector<char>& keep, bool parent,
           std::vector<int>& codes, PairTable& table, std::vector<int>& shrunk) {
    std::vector<int> still;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (keep[k]) still.push_back(codes[k]);
    }
    if (still.size() == codes.size()) return;
    const bool pairs_went = parent || table.pairs_of(coding, person, still).pairs.size() <
                                          table.pairs_of(coding, person, codes).pairs.size();
    codes = std::move(still);
    if (pairs_went) shrunk.push_back(person);
}

// The flags of a parent's codes whose gene pair was kept.
std::vector<char> kept_codes(const GenePairs& parent, const std::vector<char>& pair_kept) {
    std::vector<char> keep;
    for (const int pair : parent.of_code) keep.push_back(pair_kept[pair]);
    return keep;
}

// One step for one family; false, leaving every set as it was, when no pair of the parents'
// genotypes fits the children.
template <typename Set>
bool eliminate_in_family(const Family& family, const GenotypeCoding& coding,
                         std::vector<std::vector<int>>& sets, PairTable& table,
                         std::vector<int>& shrunk) {
    const int m = coding.alleles;
    const std::vector<int>& children = family.children;
    // For each child, the alleles its genotypes pair with each allele from the father, and
    // for a son on the X, who has his mother's allele only, his alleles.
    std::vector<std::vector<Set>> partners(children.size());
    std::vector<Set> own(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const bool hemizygous = coding.hemizygous[children[i]] != 0;
        if (!hemizygous) partners[i].assign(static_cast<std::size_t>(m), {});
        for (const int code : sets[children[i]]) {
            if (hemizygous) {
                own[i] |= Set::of(code);
            } else {
                partners[i][static_cast<std::size_t>(code / m)] |= Set::of(code % m);
            }
        }
    }
    const GenePairs fathers = table.pairs_of(coding, family.father, sets[family.father]);
    const GenePairs mothers = table.pairs_of(coding, family.mother, sets[family.mother]);
    std::vector<Set> of_mothers;
    for (const std::array<int, 2>& pair : mothers.pairs) {
        of_mothers.push_back(alleles_of<Set>(pair));
    }
    std::vector<char> father_kept(fathers.pairs.size(), 0);
    std::vector<char> mother_kept(mothers.pairs.size(), 0);
    // beside[x]: the alleles the mothers of fitting pairs give beside a father's allele x.
    std::vector<Set> beside(static_cast<std::size_t>(m));
    Set from_mothers;
    std::vector<Set> needs;  // for one father, an allele of each set a mother must hold
    for (std::size_t f = 0; f < fathers.pairs.size(); ++f) {
        const auto [x, y] = fathers.pairs[f];
        needs.clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (coding.hemizygous[children[i]]) {
                needs.push_back(own[i]);
            } else {
                Set need = partners[i][static_cast<std::size_t>(x)];
                needs.push_back(need |= partners[i][static_cast<std::size_t>(y)]);
            }
        }
        std::sort(needs.begin(), needs.end());
        needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
        for (std::size_t g = 0; g < mothers.pairs.size(); ++g) {
            const Set& mother = of_mothers[g];
            if (!std::all_of(needs.begin(), needs.end(),
                             [&](const Set& need) { return need.meets(mother); })) {
                continue;
            }
            father_kept[f] = mother_kept[g] = 1;
            beside[static_cast<std::size_t>(x)] |= mother;
            beside[static_cast<std::size_t>(y)] |= mother;
            from_mothers |= mother;
        }
    }
    if (!from_mothers.any()) return false;
    prune(coding, family.father, kept_codes(fathers, father_kept), true, sets[family.father], table,
          shrunk);
    prune(coding, family.mother, kept_codes(mothers, mother_kept), true, sets[family.mother], table,
          shrunk);
    for (const int child : children) {
        const bool hemizygous = coding.hemizygous[child] != 0;
        std::vector<char> keep;
        for (const int code : sets[child]) {
            keep.push_back(hemizygous ? from_mothers.has(code)
                                      : beside[static_cast<std::size_t>(code / m)].has(code % m));
        }
        prune(coding, child, keep, false, sets[child], table, shrunk);
    }
    return true;
}

template <typename Set>
Elimination eliminate_with(const Families& families, const GenotypeCoding& coding,
                           std::vector<std::vector<int>> genotypes) {
    Elimination out;
    out.genotypes = std::move(genotypes);
    const int count = static_cast<int>(families.families.size());
    std::deque<int> waiting;
    std::vector<char> queued(static_cast<std::size_t>(count), 1);
    for (int f = 0; f < count; ++f) waiting.push_back(f);
    std::vector<int> shrunk;
    PairTable table(coding.alleles);
    while (!waiting.empty()) {
        const int f = waiting.front();
        waiting.pop_front();
        queued[f] = 0;
        shrunk.clear();
        if (!eliminate_in_family<Set>(families.families[f], coding, out.genotypes, table, shrunk)) {
            out.family = f;
            return out;
        }
        // The family just eliminated needs no second step of its own.
        for (const int person : shrunk) {
            for (const Membership& m : families.memberships[person]) {
                if (m.family == f || queued[m.family]) continue;
                queued[m.family] = 1;
                waiting.push_back(m.family);
            }
        }
    }
    for (std::size_t k = 0; k < out.genotypes.size(); ++k) {
        if (out.genotypes[k].empty()) {
            out.person = static_cast<int>(k);
            break;
        }
    }
    return out;
}

}  // namespace

std::vector<int> typed_genotypes(const GenotypeCoding& coding, int person, std::array<int, 2> typed,
                                 std::span<const char> allowed) {
    const int m = coding.alleles;
    const auto [a, b] = typed;
    std::vector<int> codes;
    if (coding.hemizygous[person]) {
        for (int x = 0; x < m; ++x) {
            if (allowed[x] && (a == -1 || (x == a && b == a))) codes.push_back(x);
        }
        return codes;
    }
    for (int x = 0; x < m; ++x) {
        for (int y = 0; y < m; ++y) {
            const bool fits = a == -1 || (x == a && y == b) || (x == b && y == a);
            if (fits && allowed[x] && allowed[y]) codes.push_back(x * m + y);
        }
    }
    return codes;
}

Elimination eliminate_genotypes(const Families& families, const GenotypeCoding& coding,
                                std::vector<std::vector<int>> genotypes) {
    if (coding.alleles <= 64) {
        return eliminate_with<AlleleSet<1>>(families, coding, std::move(genotypes));
    }
    return eliminate_with<AlleleSet<2>>(families, coding, std::move(genotypes));
}

}  // namespace pedigree

// The model of a pedigree for the builtin engine: its nuclear families, the order of parents
// before children, the merging of alleles nobody shows, and genotype elimination (Lange and
// Goradia 1987) on ordered genotypes.
#include "ibd_engine.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace pedigree {

namespace {

bool hemizygous(const IbdModel& model, int person) {
    return model.x_linked && model.persons[person].male;
}

std::optional<IbdFault> check_persons(std::span<const IbdPerson> persons, int alleles,
                                      bool x_linked) {
    const int n = static_cast<int>(persons.size());
    for (int i = 0; i < n; ++i) {
        const IbdPerson& p = persons[i];
        const bool founder = p.father == -1 && p.mother == -1;
        const bool in_range = p.father >= 0 && p.father < n && p.mother >= 0 && p.mother < n &&
                              p.father != i && p.mother != i && p.father != p.mother;
        if (!founder && !in_range) return IbdFault{IbdFaultKind::kBadParents, i};
        if (!founder && x_linked && (!persons[p.father].male || persons[p.mother].male)) {
            return IbdFault{IbdFaultKind::kBadParents, i};
        }
        const auto [a, b] = p.alleles;
        if (a < 0 || b < 0 || a > alleles || b > alleles || (a == 0) != (b == 0)) {
            return IbdFault{IbdFaultKind::kBadAllele, i};
        }
    }
    return std::nullopt;
}

// The families of the pedigree, keyed by their parents, and each person's places in them.
void build_families(IbdModel& model) {
    std::map<std::pair<int, int>, int> by_parents;
    const int n = static_cast<int>(model.persons.size());
    model.memberships.assign(n, {});
    for (int i = 0; i < n; ++i) {
        const IbdPerson& p = model.persons[i];
        if (p.father == -1) continue;
        const auto [at, added] =
            by_parents.try_emplace({p.father, p.mother}, static_cast<int>(model.families.size()));
        if (added) {
            model.families.push_back({p.father, p.mother, {}});
            model.memberships[p.father].push_back({at->second, 0});
            model.memberships[p.mother].push_back({at->second, 1});
        }
        IbdFamily& family = model.families[at->second];
        model.memberships[i].push_back({at->second, static_cast<int>(family.children.size()) + 2});
        family.children.push_back(i);
    }
}

// Parents before children; a person who is its own ancestor is never reached, and the first
// of those is returned.
std::optional<IbdFault> order_persons(IbdModel& model) {
    const int n = static_cast<int>(model.persons.size());
    std::vector<int> waiting(n, 0);
    for (int i = 0; i < n; ++i) waiting[i] = model.persons[i].father == -1 ? 0 : 2;
    for (int i = 0; i < n; ++i) {
        if (waiting[i] == 0) model.order.push_back(i);
    }
    for (std::size_t k = 0; k < model.order.size(); ++k) {
        for (const IbdMembership& m : model.memberships[model.order[k]]) {
            if (m.slot >= 2) continue;
            for (int child : model.families[m.family].children) {
                if (--waiting[child] == 0) model.order.push_back(child);
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (waiting[i] != 0) return IbdFault{IbdFaultKind::kOwnAncestor, i};
    }
    return std::nullopt;
}

// Alleles that no typed person shows cannot be told apart by the data: one allele with their
// summed frequency stands for them all, which leaves every probability as it is.
void merge_unseen_alleles(IbdModel& model, std::span<const double> frequencies) {
    const int alleles = static_cast<int>(frequencies.size());
    std::vector<int> renumbered(alleles + 1, -1);
    for (const IbdPerson& p : model.persons) {
        for (int a : p.alleles) {
            if (a > 0 && renumbered[a] == -1) renumbered[a] = 0;
        }
    }
    double unseen = 0.0;
    for (int a = 1; a <= alleles; ++a) {
        if (renumbered[a] == 0) {
            renumbered[a] = static_cast<int>(model.frequencies.size());
            model.frequencies.push_back(frequencies[a - 1]);
        } else {
            unseen += frequencies[a - 1];
        }
    }
    if (unseen > 0.0 || model.frequencies.empty()) model.frequencies.push_back(unseen);
    for (IbdPerson& p : model.persons) {
        for (int& a : p.alleles) a = a > 0 ? renumbered[a] : -1;
    }
}

std::vector<char> initial_genotypes(const IbdModel& model, int person) {
    const int m = static_cast<int>(model.frequencies.size());
    const IbdPerson& p = model.persons[person];
    const bool founder = p.father == -1;
    const auto possible = [&](int a) { return !founder || model.frequencies[a] > 0.0; };
    const auto [a, b] = p.alleles;
    if (hemizygous(model, person)) {
        std::vector<char> allowed(m, 0);
        for (int x = 0; x < m; ++x) allowed[x] = (a == -1 || (x == a && b == a)) && possible(x);
        return allowed;
    }
    std::vector<char> allowed(static_cast<std::size_t>(m) * m, 0);
    for (int x = 0; x < m; ++x) {
        for (int y = 0; y < m; ++y) {
            const bool typed = (x == a && y == b) || (x == b && y == a);
            allowed[x * m + y] = (a == -1 || typed) && possible(x) && possible(y);
        }
    }
    return allowed;
}

// The genotypes a child may get from parents of genotypes father and mother.
int child_options(const IbdModel& model, int father, int child, int gf, int gm,
                  std::array<int, 4>& codes) {
    const int m = static_cast<int>(model.frequencies.size());
    std::array<int, 2> from_father = {gf / m, gf % m};
    if (hemizygous(model, father)) from_father = {gf, gf};
    int count = 0;
    for (int q : {gm / m, gm % m}) {
        if (hemizygous(model, child)) {
            codes[count++] = q;
            continue;
        }
        for (int p : from_father) codes[count++] = p * m + q;
    }
    return count;
}

// Keeps of each member's genotypes those that stand in some genotype combination of the whole
// family that Mendel's laws allow; returns the members whose sets shrank.
std::vector<int> eliminate_in_family(const IbdModel& model, std::vector<std::vector<char>>& sets,
                                     const IbdFamily& family) {
    std::vector<int> members = {family.father, family.mother};
    members.insert(members.end(), family.children.begin(), family.children.end());
    std::vector<std::vector<char>> kept;
    for (int member : members) kept.emplace_back(sets[member].size(), 0);
    const auto& of_father = sets[family.father];
    const auto& of_mother = sets[family.mother];
    std::array<int, 4> codes{};
    for (int gf = 0; gf < static_cast<int>(of_father.size()); ++gf) {
        if (!of_father[gf]) continue;
        for (int gm = 0; gm < static_cast<int>(of_mother.size()); ++gm) {
            if (!of_mother[gm]) continue;
            const auto fits = [&](int child) {
                const int count = child_options(model, family.father, child, gf, gm, codes);
                return std::any_of(codes.begin(), codes.begin() + count,
                                   [&](int code) { return sets[child][code] != 0; });
            };
            if (!std::all_of(family.children.begin(), family.children.end(), fits)) continue;
            kept[0][gf] = kept[1][gm] = 1;
            for (std::size_t c = 0; c < family.children.size(); ++c) {
                const int child = family.children[c];
                const int count = child_options(model, family.father, child, gf, gm, codes);
                for (int k = 0; k < count; ++k) {
                    if (sets[child][codes[k]]) kept[c + 2][codes[k]] = 1;
                }
            }
        }
    }
    std::vector<int> shrunk;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (kept[k] != sets[members[k]]) {
            sets[members[k]] = std::move(kept[k]);
            shrunk.push_back(members[k]);
        }
    }
    return shrunk;
}

std::optional<IbdFault> eliminate_genotypes(IbdModel& model) {
    const int n = static_cast<int>(model.persons.size());
    std::vector<std::vector<char>> sets;
    for (int i = 0; i < n; ++i) sets.push_back(initial_genotypes(model, i));
    const auto empty = [](const std::vector<char>& set) {
        return std::none_of(set.begin(), set.end(), [](char c) { return c != 0; });
    };
    std::deque<int> queue;
    std::vector<char> queued(model.families.size(), 1);
    for (int f = 0; f < static_cast<int>(model.families.size()); ++f) queue.push_back(f);
    while (!queue.empty()) {
        const int f = queue.front();
        queue.pop_front();
        queued[f] = 0;
        for (int person : eliminate_in_family(model, sets, model.families[f])) {
            for (const IbdMembership& m : model.memberships[person]) {
                if (m.family != f && !queued[m.family]) {
                    queued[m.family] = 1;
                    queue.push_back(m.family);
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (empty(sets[i])) return IbdFault{IbdFaultKind::kInconsistent, i};
        std::vector<int>& codes = model.genotypes.emplace_back();
        for (int code = 0; code < static_cast<int>(sets[i].size()); ++code) {
            if (sets[i][code]) codes.push_back(code);
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<IbdModel, IbdFault> prepare_model(std::span<const IbdPerson> persons,
                                               std::span<const double> frequencies, bool x_linked) {
    const int alleles = static_cast<int>(frequencies.size());
    if (alleles < 1 || alleles > kMaxMarkerAlleles) return IbdFault{IbdFaultKind::kBadAllele, 0};
    if (const auto fault = check_persons(persons, alleles, x_linked)) return *fault;
    IbdModel model;
    model.x_linked = x_linked;
    model.persons.assign(persons.begin(), persons.end());
    build_families(model);
    if (const auto fault = order_persons(model)) return *fault;
    merge_unseen_alleles(model, frequencies);
    if (const auto fault = eliminate_genotypes(model)) return *fault;
    return model;
}

}  // namespace pedigree

// Names resolved into positions by one index of the pedigree's persons, the nuclear families
// of a pedigree, and the order of its persons that puts parents first.
#include "family.h"

#include <map>
#include <utility>

namespace pedigree {

Families nuclear_families(std::span<const Parents> parents) {
    Families out;
    std::map<std::pair<int, int>, int> by_parents;
    const int n = static_cast<int>(parents.size());
    out.memberships.assign(n, {});
    for (int i = 0; i < n; ++i) {
        const Parents& p = parents[i];
        if (p.founder()) continue;
        // A known couple keeps its index; a new one gets the next free index, which the push_back
        // below makes valid. Half-siblings differ in the pair and so land in separate families.
        const auto [at, added] =
            by_parents.try_emplace({p.father, p.mother}, static_cast<int>(out.families.size()));
        if (added) {
            out.families.push_back({p.father, p.mother, {}});
            out.memberships[p.father].push_back({at->second, 0});
            out.memberships[p.mother].push_back({at->second, 1});
        }
        Family& family = out.families[at->second];
        // Runs before the child is added, so a couple's first child gets slot 0 + 2 = 2 and the
        // second 3.
        out.memberships[i].push_back({at->second, static_cast<int>(family.children.size()) + 2});
        family.children.push_back(i);
    }
    return out;
}

std::vector<int> members_of(const Family& family) {
    std::vector<int> members = {family.father, family.mother};
    members.insert(members.end(), family.children.begin(), family.children.end());
    return members;
}

std::vector<int> parents_first(std::span<const Parents> parents, const Families& families) {
    const int n = static_cast<int>(parents.size());
    std::vector<int> order;
    std::vector<int> waiting(n, 0);
    for (int i = 0; i < n; ++i) {
        // Counts the parents not yet placed: each holds the child's family once at slot 0 or 1, so
        // the count reaches 0 with the second.
        waiting[i] = parents[i].founder() ? 0 : 2;
        if (waiting[i] == 0) order.push_back(i);
    }
    // Indexed because order grows inside the loop and serves as its own queue; push_back may move
    // its storage.
    for (std::size_t k = 0; k < order.size(); ++k) {
        for (const Membership& m : families.memberships[order[k]]) {
            if (m.slot >= 2) continue;
            for (int child : families.families[m.family].children) {
                if (--waiting[child] == 0) order.push_back(child);
            }
        }
    }
    return order;
}

}  // namespace pedigree

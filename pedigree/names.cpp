// Names resolved into positions by one index of the pedigree's persons.
#include "names.h"

#include <map>

namespace pedigree {

// Works in two passes: the index is filled from every person before any parent is looked up, so a
// child may be listed ahead of its parents.
ResolvedNames resolve_names(std::span<const NamedPerson> persons) {
    ResolvedNames out;
    const int n = static_cast<int>(persons.size());
    std::map<std::string_view, int> index;
    for (int k = 0; k < n; ++k) {
        // An insertion that fails leaves the earlier entry in place: a name at positions 0 and 3
        // gives a fault with person 3 and other 0.
        const auto [entry, added] = index.try_emplace(persons[k].name, k);
        if (!added) out.faults.push_back({NameFaultKind::kListedAgain, k, entry->second});
    }
    out.parents.assign(n, {});
    for (int k = 0; k < n; ++k) {
        const NamedPerson& person = persons[k];
        // A founder keeps the default Parents set above.
        if (person.father.empty()) continue;
        const auto find_parent = [&](std::string_view name, bool mother) {
            const auto found = index.find(name);
            if (found == index.end()) {
                out.faults.push_back({NameFaultKind::kParentMissing, k, -1, mother});
                return -1;
            }
            const Sex sex = persons[found->second].sex;
            if (sex != Sex::kUnknown && sex != (mother ? Sex::kFemale : Sex::kMale)) {
                // The position is still returned after this fault, so only the fault tells of the
                // mismatch.
                out.faults.push_back({NameFaultKind::kParentsSex, k, found->second, mother});
            }
            return found->second;
        };
        out.parents[k].father = find_parent(person.father, false);
        out.parents[k].mother = find_parent(person.mother, true);
    }
    return out;
}

}  // namespace pedigree

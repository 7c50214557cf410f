#include "consistency.h"

#include <algorithm>

#include "elimination.h"
#include "ibd_loops.h"
#include "topology.h"

namespace pedigree {

std::vector<std::vector<int>> untyped_joined(const Families& families,
                                             std::span<const char> typed) {
    std::vector<std::array<int, 2>> links;
    for (std::size_t person = 0; person < families.memberships.size(); ++person) {
        const std::vector<Membership>& in = families.memberships[person];
        if (typed[person] || in.size() < 2) continue;
        for (const Membership& m : in) links.push_back({m.family, in.front().family});
    }
    return joined_groups(static_cast<int>(families.families.size()), links);
}

std::vector<int> typed_members(const Families& families, std::span<const int> part,
                               std::span<const char> typed) {
    std::vector<int> members;
    for (const int f : part) {
        for (const int person : members_of(families.families[f])) {
            if (typed[person]) members.push_back(person);
        }
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

PartConsistency part_consistency(std::span<const IbdPerson> persons, const Families& families,
                                 std::span<const int> part) {
    // The part as a pedigree of its own: a member keeps its parents when it is a child of one
    // of the part's families, and is a founder of it otherwise.
    std::vector<int> local(persons.size(), -1);
    std::vector<int> members;
    for (const int f : part) {
        for (const int person : members_of(families.families[f])) {
            if (local[person] == -1) {
                local[person] = static_cast<int>(members.size());
                members.push_back(person);
            }
        }
    }
    std::vector<IbdPerson> own(members.size());
    for (const int f : part) {
        const Family& family = families.families[f];
        for (const int child : family.children) {
            own[local[child]].father = local[family.father];
            own[local[child]].mother = local[family.mother];
        }
    }
    // The alleles the part shows, numbered from 1 as they come, and one more for all others.
    std::vector<int> alleles;
    for (std::size_t k = 0; k < members.size(); ++k) {
        for (std::size_t i = 0; i < 2; ++i) {
            const int a = persons[members[k]].alleles[i];
            if (a == 0) continue;
            auto at = std::find(alleles.begin(), alleles.end(), a);
            if (at == alleles.end()) at = alleles.insert(at, a);
            own[k].alleles[i] = static_cast<int>(at - alleles.begin()) + 1;
        }
    }
    const int count = static_cast<int>(alleles.size()) + 1;
    if (count > kMaxEliminationAlleles) return PartConsistency::kBeyondEngine;
    // Elimination, exact without a loop, takes more alleles than the peel.
    const IbdElimination elimination = eliminate_any_frequencies(own, count - 1, false);
    if (!elimination.found.consistent()) return PartConsistency::kInconsistent;
    if (find_loops(elimination.families).empty()) return PartConsistency::kConsistent;
    if (count > kMaxMarkerAlleles) return PartConsistency::kBeyondEngine;
    // Consistency depends on which alleles exist, not on how frequent they are.
    const std::vector<double> uniform(static_cast<std::size_t>(count), 1.0 / count);
    const auto prepared = prepare_model(own, uniform, false);
    if (const auto* fault = std::get_if<IbdFault>(&prepared)) {
        return fault->kind == IbdFaultKind::kInconsistent ? PartConsistency::kInconsistent
                                                          : PartConsistency::kBeyondEngine;
    }
    const IbdModel& model = std::get<IbdModel>(prepared);
    if (loop_state_bits(model, 0) > kMaxLoopStateBits) return PartConsistency::kBeyondEngine;
    // One peel sums the likelihood over every genotype elimination left.
    std::vector<char> wanted(own.size(), 0);
    wanted[0] = 1;
    try {
        sharing_with(model, 0, wanted);
    } catch (const IbdPeelFault& fault) {
        return fault.kind == IbdPeelFaultKind::kZeroLikelihood ? PartConsistency::kInconsistent
                                                               : PartConsistency::kBeyondEngine;
    }
    return PartConsistency::kConsistent;
}

}  // namespace pedigree

// The model of a pedigree for the builtin engine, built on the pedigree core: its nuclear
// families, the checks of its structure, the merging of alleles nobody shows, genotype
// elimination on ordered genotypes, and the lumping of alleles person by person.
#include "ibd_engine.h"

#include <optional>

#include "allele_lumping.h"
#include "elimination.h"
#include "topology.h"

namespace pedigree {

static_assert(kMaxMarkerAlleles <= kMaxEliminationAlleles);

namespace {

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

// Elimination from what each typing allows of a marker of `alleles` alleles, numbered from
// first and first - 1 for untyped; a founder carries only the alleles founders_carry sets (one
// for each allele), any when it is empty.
Elimination eliminate(std::span<const IbdPerson> persons, int first, int alleles,
                      std::span<const char> founders_carry, bool x_linked, const Families& families,
                      GenotypeCoding& coding) {
    const int n = static_cast<int>(persons.size());
    coding = {alleles, std::vector<char>(persons.size(), 0)};
    for (int i = 0; i < n; ++i) coding.hemizygous[i] = x_linked && persons[i].male;
    const std::vector<char> any(alleles, 1);
    if (founders_carry.empty()) founders_carry = any;
    std::vector<std::vector<int>> sets;
    sets.reserve(persons.size());
    for (int i = 0; i < n; ++i) {
        const IbdPerson& p = persons[i];
        sets.push_back(typed_genotypes(coding, i, {p.alleles[0] - first, p.alleles[1] - first},
                                       p.father == -1 ? founders_carry : any));
    }
    return eliminate_genotypes(families, coding, std::move(sets));
}

// Elimination on a merged marker, alleles from 0: founders carry the alleles of positive
// frequency.
Elimination eliminate_merged(const IbdModel& merged, const Families& families,
                             GenotypeCoding& coding) {
    std::vector<char> positive;
    for (double f : merged.frequencies) positive.push_back(f > 0.0);
    return eliminate(merged.persons, 0, static_cast<int>(positive.size()), positive,
                     merged.x_linked, families, coding);
}

}  // namespace

std::vector<Parents> parents_of(std::span<const IbdPerson> persons) {
    std::vector<Parents> parents;
    for (const IbdPerson& p : persons) parents.push_back({p.father, p.mother});
    return parents;
}

std::variant<IbdModel, IbdFault> prepare_model(std::span<const IbdPerson> persons,
                                               std::span<const double> frequencies, bool x_linked) {
    const int alleles = static_cast<int>(frequencies.size());
    if (alleles < 1 || alleles > kMaxMarkerAlleles) return IbdFault{IbdFaultKind::kBadAllele, 0};
    if (const auto fault = check_persons(persons, alleles, x_linked)) return *fault;
    IbdModel model;
    model.x_linked = x_linked;
    model.persons.assign(persons.begin(), persons.end());
    const std::vector<Parents> parents = parents_of(persons);
    if (const std::vector<int> cycle = ancestry_cycle(parents); !cycle.empty()) {
        return IbdFault{IbdFaultKind::kOwnAncestor, cycle.front()};
    }
    Families families = nuclear_families(parents);
    model.looped = !find_loops(families).empty();
    model.order = parents_first(parents, families);
    merge_unseen_alleles(model, frequencies);
    GenotypeCoding coding;
    Elimination result = eliminate_merged(model, families, coding);
    if (result.family != -1) {
        return IbdFault{IbdFaultKind::kInconsistent, families.families[result.family].father};
    }
    if (result.person != -1) return IbdFault{IbdFaultKind::kInconsistent, result.person};
    model.genotypes = std::move(result.genotypes);
    lump_alleles(model);
    write_in_stand_ins(model);
    model.families = std::move(families.families);
    model.memberships = std::move(families.memberships);
    return model;
}

IbdElimination eliminate_marker(std::span<const IbdPerson> persons,
                                std::span<const double> frequencies, bool x_linked) {
    IbdModel merged;
    merged.x_linked = x_linked;
    merged.persons.assign(persons.begin(), persons.end());
    merge_unseen_alleles(merged, frequencies);
    IbdElimination elimination;
    elimination.families = nuclear_families(parents_of(persons));
    elimination.found = eliminate_merged(merged, elimination.families, elimination.coding);
    return elimination;
}

IbdElimination eliminate_any_frequencies(std::span<const IbdPerson> persons, int shown,
                                         bool x_linked) {
    // Every allele shown and the one more of positive frequency: merging would keep them all.
    IbdElimination elimination;
    elimination.families = nuclear_families(parents_of(persons));
    elimination.found =
        eliminate(persons, 1, shown + 1, {}, x_linked, elimination.families, elimination.coding);
    return elimination;
}

}  // namespace pedigree

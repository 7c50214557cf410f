#include "mendel.h"

#include <map>
#include <utility>

namespace duocheck {

namespace {

using pedigree::IbdPerson;

bool typed(const IbdPerson& p) { return p.alleles[0] != 0; }

bool carries(const IbdPerson& p, int allele) {
    return p.alleles[0] == allele || p.alleles[1] == allele;
}

// A typed child against its typed parents: one allele from each, or from the one typed.
bool can_give(const IbdPerson& father, const IbdPerson& mother, const IbdPerson& child) {
    const auto from = [](const IbdPerson& parent, int allele) {
        return !typed(parent) || carries(parent, allele);
    };
    const auto [a, b] = child.alleles;
    return (from(father, a) && from(mother, b)) || (from(father, b) && from(mother, a));
}

// The person where genotype elimination fails, or -1 when it does not.
int failing_person(std::span<const IbdPerson> persons, int alleles) {
    // Elimination does not depend on the frequencies, only on which alleles exist.
    const std::vector<double> uniform(alleles, 1.0 / alleles);
    const auto prepared = pedigree::prepare_model(persons, uniform, false);
    const auto* fault = std::get_if<pedigree::IbdFault>(&prepared);
    return fault != nullptr && fault->kind == pedigree::IbdFaultKind::kInconsistent ? fault->person
                                                                                    : -1;
}

}  // namespace

std::vector<MendelError> mendel_errors(std::span<const IbdPerson> persons, int alleles) {
    std::vector<MendelError> errors;
    bool untyped = false;
    for (int i = 0; i < static_cast<int>(persons.size()); ++i) {
        const IbdPerson& child = persons[i];
        untyped = untyped || !typed(child);
        if (child.father < 0) continue;
        const IbdPerson& father = persons[child.father];
        const IbdPerson& mother = persons[child.mother];
        if (!typed(child) || (!typed(father) && !typed(mother))) continue;
        if (can_give(father, mother, child)) continue;
        MendelError& error = errors.emplace_back(MendelError{child.father, child.mother, {}});
        if (typed(father)) error.persons.push_back(child.father);
        if (typed(mother)) error.persons.push_back(child.mother);
        error.persons.push_back(i);
    }
    // With everybody typed the trios are the whole of elimination; otherwise an untyped
    // person may be asked for two genotypes at once.
    if (!errors.empty() || !untyped) return errors;
    const int failing = failing_person(persons, alleles);
    if (failing < 0) return errors;
    std::map<std::pair<int, int>, std::vector<int>> nuclear;
    for (int i = 0; i < static_cast<int>(persons.size()); ++i) {
        if (persons[i].father >= 0) nuclear[{persons[i].father, persons[i].mother}].push_back(i);
    }
    for (const auto& [parents, children] : nuclear) {
        std::vector<IbdPerson> family = {persons[parents.first], persons[parents.second]};
        family[0].father = family[0].mother = family[1].father = family[1].mother = -1;
        for (int child : children) family.push_back({0, 1, false, persons[child].alleles});
        if (failing_person(family, alleles) < 0) continue;
        MendelError& error = errors.emplace_back(MendelError{parents.first, parents.second, {}});
        for (int member : {parents.first, parents.second}) {
            if (typed(persons[member])) error.persons.push_back(member);
        }
        for (int child : children) {
            if (typed(persons[child])) error.persons.push_back(child);
        }
    }
    if (errors.empty()) errors.push_back({-1, -1, {failing}});
    return errors;
}

}  // namespace duocheck

#include "mendel.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace duocheck {

namespace {

using pedigree::IbdPerson;

// Two parents carry four alleles at most.
constexpr std::size_t kParentAlleles = 4;
// The alleles an untyped parent's genotype is drawn from: the children's, and one none of them
// carries (0).
using ParentAlleles = std::array<int, kParentAlleles + 1>;
// The genotypes a parent may have: any two of those alleles.
using ParentGenotypes =
    std::array<std::array<int, 2>, (kParentAlleles + 1) * (kParentAlleles + 2) / 2>;

bool typed(const IbdPerson& p) { return p.alleles[0] != 0; }

bool carries(const std::array<int, 2>& genotype, int allele) {
    return (genotype[0] == allele) | (genotype[1] == allele);
}

bool can_give(const std::array<int, 2>& father, const std::array<int, 2>& mother,
              const std::array<int, 2>& child) {
    const auto [a, b] = child;
    return (carries(father, a) & carries(mother, b)) | (carries(father, b) & carries(mother, a));
}

// A typed child against its typed parents: one allele from each, or from the one typed. Without
// branches: which parent gave which allele is a toss of a coin at every marker.
bool trio_consistent(const IbdPerson& father, const IbdPerson& mother, const IbdPerson& child) {
    const auto from = [](const IbdPerson& parent, int allele) {
        return !typed(parent) | carries(parent.alleles, allele);
    };
    const auto [a, b] = child.alleles;
    return (from(father, a) & from(mother, b)) | (from(father, b) & from(mother, a));
}

// Whether some genotypes of a nuclear family's untyped parents give every typed child: each
// untyped parent tried with every pair of the children's alleles and one allele none of them
// carries (0).
bool nuclear_consistent(std::span<const IbdPerson> persons, const Nuclear& family) {
    ParentAlleles alleles{};
    std::size_t count = 1;
    for (int c : family.children) {
        if (!typed(persons[c])) continue;
        for (int a : persons[c].alleles) {
            if (std::find(alleles.begin(), alleles.begin() + count, a) != alleles.begin() + count) {
                continue;
            }
            if (count == alleles.size()) return false;
            alleles[count++] = a;
        }
    }
    const auto candidates = [&](const IbdPerson& parent, ParentGenotypes& genotypes) {
        if (typed(parent)) {
            genotypes[0] = parent.alleles;
            return std::span(genotypes.data(), 1);
        }
        std::size_t made = 0;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i; j < count; ++j) genotypes[made++] = {alleles[i], alleles[j]};
        }
        return std::span(genotypes.data(), made);
    };
    ParentGenotypes fathers, mothers;
    for (const auto& f : candidates(persons[family.father], fathers)) {
        for (const auto& m : candidates(persons[family.mother], mothers)) {
            const bool gives_all = std::all_of(
                family.children.begin(), family.children.end(),
                [&](int c) { return !typed(persons[c]) || can_give(f, m, persons[c].alleles); });
            if (gives_all) return true;
        }
    }
    return false;
}

// The person where genotype elimination over the whole family fails, or -1 when it does not.
int failing_person(std::span<const IbdPerson> persons, int alleles) {
    // Elimination does not depend on the frequencies, only on which alleles exist.
    const std::vector<double> uniform(alleles, 1.0 / alleles);
    const auto prepared = pedigree::prepare_model(persons, uniform, false);
    const auto* fault = std::get_if<pedigree::IbdFault>(&prepared);
    return fault != nullptr && fault->kind == pedigree::IbdFaultKind::kInconsistent ? fault->person
                                                                                    : -1;
}

}  // namespace

FamilyShape family_shape(std::span<const IbdPerson> persons) {
    FamilyShape shape;
    shape.memberships.assign(persons.size(), 0);
    std::map<std::pair<int, int>, std::size_t> by_parents;
    for (int i = 0; i < static_cast<int>(persons.size()); ++i) {
        const IbdPerson& p = persons[i];
        if (p.father < 0) continue;
        const auto [at, added] = by_parents.try_emplace({p.father, p.mother}, shape.nuclear.size());
        if (added) {
            shape.nuclear.push_back({p.father, p.mother, {}});
            ++shape.memberships[p.father];
            ++shape.memberships[p.mother];
        }
        shape.nuclear[at->second].children.push_back(i);
        ++shape.memberships[i];
    }
    return shape;
}

std::vector<MendelError> mendel_errors(std::span<const IbdPerson> persons, const FamilyShape& shape,
                                       int alleles) {
    std::vector<MendelError> errors;
    bool untyped_parent = false;
    for (const Nuclear& family : shape.nuclear) {
        const IbdPerson& father = persons[family.father];
        const IbdPerson& mother = persons[family.mother];
        untyped_parent = untyped_parent || !typed(father) || !typed(mother);
        if (!typed(father) && !typed(mother)) continue;
        for (int c : family.children) {
            if (!typed(persons[c]) || trio_consistent(father, mother, persons[c])) continue;
            MendelError& error = errors.emplace_back(MendelError{family.father, family.mother, {}});
            if (typed(father)) error.persons.push_back(family.father);
            if (typed(mother)) error.persons.push_back(family.mother);
            error.persons.push_back(c);
        }
    }
    // With every parent typed the trios are the whole of elimination.
    if (!errors.empty() || !untyped_parent) return errors;
    for (const Nuclear& family : shape.nuclear) {
        if (typed(persons[family.father]) && typed(persons[family.mother])) continue;
        if (nuclear_consistent(persons, family)) continue;
        MendelError& error = errors.emplace_back(MendelError{family.father, family.mother, {}});
        for (int member : {family.father, family.mother}) {
            if (typed(persons[member])) error.persons.push_back(member);
        }
        for (int c : family.children) {
            if (typed(persons[c])) error.persons.push_back(c);
        }
    }
    if (!errors.empty()) return errors;
    // Nuclear families consistent each on its own are consistent together unless an untyped
    // person joins two of them, whose genotypes must then agree.
    bool joined = false;
    for (std::size_t i = 0; i < persons.size() && !joined; ++i) {
        joined = !typed(persons[i]) && shape.memberships[i] >= 2;
    }
    if (!joined) return errors;
    if (const int failing = failing_person(persons, alleles); failing >= 0) {
        errors.push_back({-1, -1, {failing}});
    }
    return errors;
}

}  // namespace duocheck

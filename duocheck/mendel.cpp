#include "mendel.h"

#include <algorithm>
#include <array>

#include "consistency.h"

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

// Whether some genotypes of a nuclear family's untyped parents give every typed child: each
// untyped parent tried with every pair of the children's alleles and one allele none of them
// carries (0).
bool nuclear_consistent(std::span<const IbdPerson> persons, const pedigree::Family& family) {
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

}  // namespace

pedigree::Families family_shape(std::span<const IbdPerson> persons) {
    return pedigree::nuclear_families(pedigree::parents_of(persons));
}

MendelCheck mendel_errors(std::span<const IbdPerson> persons, const pedigree::Families& shape) {
    MendelCheck check;
    std::vector<MendelError>& errors = check.errors;
    const auto error_of = [&](const pedigree::Family& family) -> MendelError& {
        return errors.emplace_back(MendelError{{{family.father, family.mother}}, {}});
    };
    const std::size_t count = shape.families.size();
    std::vector<char> trio_error(count, 0);
    bool untyped_parent = false;
    for (std::size_t f = 0; f < count; ++f) {
        const pedigree::Family& family = shape.families[f];
        const IbdPerson& father = persons[family.father];
        const IbdPerson& mother = persons[family.mother];
        untyped_parent = untyped_parent || !typed(father) || !typed(mother);
        if (!typed(father) && !typed(mother)) continue;
        for (int c : family.children) {
            if (!typed(persons[c]) ||
                pedigree::trio_consistent(father.alleles, mother.alleles, persons[c].alleles))
                continue;
            MendelError& error = error_of(family);
            if (typed(father)) error.persons.push_back(family.father);
            if (typed(mother)) error.persons.push_back(family.mother);
            error.persons.push_back(c);
            trio_error[f] = 1;
        }
    }
    // With every parent typed the trios are the whole of elimination.
    if (!untyped_parent) return check;
    // A nuclear family with an untyped parent, inconsistent by itself.
    const auto nuclear_error = [&](std::size_t f) {
        const pedigree::Family& family = shape.families[f];
        if (typed(persons[family.father]) && typed(persons[family.mother])) return false;
        if (nuclear_consistent(persons, family)) return false;
        MendelError& error = error_of(family);
        for (int member : pedigree::members_of(family)) {
            if (typed(persons[member])) error.persons.push_back(member);
        }
        return true;
    };
    bool joined = false;
    for (std::size_t i = 0; i < persons.size() && !joined; ++i) {
        joined = !typed(persons[i]) && shape.memberships[i].size() >= 2;
    }
    if (!joined) {
        for (std::size_t f = 0; f < count; ++f) {
            if (!trio_error[f]) nuclear_error(f);
        }
        return check;
    }
    std::vector<char> typed_person;
    for (const IbdPerson& p : persons) typed_person.push_back(typed(p));
    // The parts that untyped persons join are consistent or not each on its own, and a child
    // its parents cannot have already names an inconsistency of its part.
    const std::vector<std::vector<int>> parts = pedigree::untyped_joined(shape, typed_person);
    std::vector<char> part_error(parts.size(), 0);
    std::vector<int> part_of(count, 0);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        for (const int f : parts[k]) {
            part_of[f] = static_cast<int>(k);
            part_error[k] = part_error[k] | trio_error[f];
        }
    }
    std::vector<char> nuclear_in_part(parts.size(), 0);
    for (std::size_t f = 0; f < count; ++f) {
        if (!part_error[part_of[f]] && nuclear_error(f)) nuclear_in_part[part_of[f]] = 1;
    }
    // Nuclear families consistent each on its own may not be together, when an untyped person
    // joins them, whose genotypes must then agree.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].size() < 2 || part_error[k] || nuclear_in_part[k]) continue;
        switch (pedigree::part_consistency(persons, shape, parts[k])) {
            case pedigree::PartConsistency::kConsistent:
                break;
            case pedigree::PartConsistency::kBeyondEngine:
                check.unchecked = true;
                break;
            case pedigree::PartConsistency::kInconsistent: {
                MendelError& error = errors.emplace_back();
                for (const int f : parts[k]) {
                    error.parents.push_back({shape.families[f].father, shape.families[f].mother});
                }
                error.persons = pedigree::typed_members(shape, parts[k], typed_person);
                break;
            }
        }
    }
    return check;
}

}  // namespace duocheck

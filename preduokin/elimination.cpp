#include "elimination.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "marker.h"

namespace preduokin {

namespace {

// The alleles the pedigree's typed persons show, and one "other" allele for the marker's
// alleles they do not. Only untyped persons can carry "other", and renaming it to any shown
// allele keeps every transmission, so the merge changes no answer (nor does "other" where the
// pedigree shows every allele); it keeps a large untyped pedigree cheap.
constexpr std::size_t kMostAlleles = kMaxAlleles + 1;

// A set of the pedigree's alleles, bit k for allele k.
using AlleleSet = std::uint32_t;

AlleleSet single(std::size_t allele) { return AlleleSet{1} << allele; }

// An unordered genotype: first <= second.
struct Genotype {
    std::size_t first;
    std::size_t second;
    AlleleSet alleles;
};

// Every genotype of the pedigree's alleles, and what each person has left of them.
struct Sets {
    std::vector<Genotype> genotypes;
    std::vector<std::vector<std::uint16_t>> left;  // indices into genotypes, one list a person
    std::vector<bool> hemizygous;                  // a male on the X
};

// A father, a mother and their children, as positions in the pedigree.
struct Family {
    std::size_t father = 0;
    std::size_t mother = 0;
    std::vector<std::size_t> children;
};

// The sets each person's typing allows; none when the pedigree shows more alleles than a
// marker may have, which number_alleles refuses.
std::optional<Sets> starting_sets(const Pedigree& pedigree, bool x_linked) {
    std::map<std::string, std::size_t> numbers;
    for (const PersonLine& person : pedigree.persons) {
        if (!person.typed()) continue;
        for (const std::string& label : person.alleles) numbers.emplace(label, numbers.size());
    }
    if (numbers.size() > kMaxAlleles) return std::nullopt;
    const std::size_t count = numbers.size() + 1;  // the last is "other"
    Sets sets;
    std::vector<std::vector<std::uint16_t>> index(count, std::vector<std::uint16_t>(count));
    std::vector<std::uint16_t> homozygous;
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a; b < count; ++b) {
            index[a][b] = static_cast<std::uint16_t>(sets.genotypes.size());
            if (a == b) homozygous.push_back(index[a][b]);
            sets.genotypes.push_back({a, b, single(a) | single(b)});
        }
    }
    std::vector<std::uint16_t> every(sets.genotypes.size());
    std::iota(every.begin(), every.end(), std::uint16_t{0});
    for (const PersonLine& person : pedigree.persons) {
        // On the X a male's one allele is written as a homozygote.
        const bool hemizygous = x_linked && person.sex == kMale;
        sets.hemizygous.push_back(hemizygous);
        if (!person.typed()) {
            sets.left.push_back(hemizygous ? homozygous : every);
            continue;
        }
        const std::size_t a = numbers.at(person.alleles[0]);
        const std::size_t b = numbers.at(person.alleles[1]);
        sets.left.push_back({index[std::min(a, b)][std::max(a, b)]});
    }
    return sets;
}

// The nuclear families in the order of their first child in the file.
std::vector<Family> families_of(const Pedigree& pedigree) {
    std::map<std::string, std::size_t> positions;
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        positions[pedigree.persons[k].name] = k;
    }
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> numbers;
    std::vector<Family> families;
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& child = pedigree.persons[k];
        if (!child.has_parents()) continue;
        const std::pair parents{positions.at(child.father), positions.at(child.mother)};
        const auto [at, added] = numbers.emplace(parents, families.size());
        if (added) families.push_back({parents.first, parents.second, {}});
        families[at->second].children.push_back(k);
    }
    return families;
}

// Keeps of a person's genotypes those that kept marks, noting the person when some went.
void prune(std::size_t person, const std::vector<bool>& kept, Sets& sets,
           std::vector<std::size_t>& shrunk) {
    std::vector<std::uint16_t>& left = sets.left[person];
    std::vector<std::uint16_t> still;
    for (std::size_t k = 0; k < left.size(); ++k) {
        if (kept[k]) still.push_back(left[k]);
    }
    if (still.size() == left.size()) return;
    left = std::move(still);
    shrunk.push_back(person);
}

// One step of elimination: removes every genotype of a member that no genotypes of the
// others allow. Works on the parents' genotype pairs: a pair fits when each child has a
// genotype the pair can give, and the genotypes kept are those of the fitting pairs and those
// the children get from them. Gives the members whose sets shrank; none when no pair fits.
std::optional<std::vector<std::size_t>> eliminate(const Family& family, Sets& sets) {
    const std::vector<Genotype>& genotypes = sets.genotypes;
    const std::vector<std::uint16_t>& fathers = sets.left[family.father];
    const std::vector<std::uint16_t>& mothers = sets.left[family.mother];
    const std::vector<std::size_t>& children = family.children;
    // For each child, the alleles its genotypes pair with each allele the father may give,
    // and for a son on the X, who has his mother's allele only, his alleles.
    std::vector<std::array<AlleleSet, kMostAlleles>> partners(children.size());
    std::vector<AlleleSet> own(children.size(), 0);
    for (std::size_t i = 0; i < children.size(); ++i) {
        partners[i].fill(0);
        for (const std::uint16_t g : sets.left[children[i]]) {
            partners[i][genotypes[g].first] |= single(genotypes[g].second);
            partners[i][genotypes[g].second] |= single(genotypes[g].first);
            own[i] |= genotypes[g].alleles;
        }
    }
    std::vector<bool> father_kept(fathers.size(), false);
    std::vector<bool> mother_kept(mothers.size(), false);
    // beside[x]: the alleles the mothers of fitting pairs give beside a father's allele x.
    std::array<AlleleSet, kMostAlleles> beside{};
    AlleleSet from_mothers = 0;
    std::vector<AlleleSet> needs;  // for one father, an allele of each set a mother must hold
    for (std::size_t f = 0; f < fathers.size(); ++f) {
        const Genotype& father = genotypes[fathers[f]];
        needs.clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            needs.push_back(sets.hemizygous[children[i]]
                                ? own[i]
                                : partners[i][father.first] | partners[i][father.second]);
        }
        std::sort(needs.begin(), needs.end());
        needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
        for (std::size_t m = 0; m < mothers.size(); ++m) {
            const AlleleSet mother = genotypes[mothers[m]].alleles;
            if (!std::all_of(needs.begin(), needs.end(),
                             [&](AlleleSet need) { return (need & mother) != 0; })) {
                continue;
            }
            father_kept[f] = true;
            mother_kept[m] = true;
            beside[father.first] |= mother;
            beside[father.second] |= mother;
            from_mothers |= mother;
        }
    }
    if (from_mothers == 0) return std::nullopt;
    std::vector<std::size_t> shrunk;
    prune(family.father, father_kept, sets, shrunk);
    prune(family.mother, mother_kept, sets, shrunk);
    for (const std::size_t child : children) {
        const std::vector<std::uint16_t>& left = sets.left[child];
        std::vector<bool> kept(left.size());
        for (std::size_t k = 0; k < left.size(); ++k) {
            const Genotype& g = genotypes[left[k]];
            kept[k] = sets.hemizygous[child] ? (from_mothers & g.alleles) != 0
                                             : ((beside[g.first] & single(g.second)) |
                                                (beside[g.second] & single(g.first))) != 0;
        }
        prune(child, kept, sets, shrunk);
    }
    return shrunk;
}

std::string family_message(const Pedigree& pedigree, const Family& family) {
    const auto person = [&](std::size_t k) {
        const PersonLine& line = pedigree.persons[k];
        return line.name + " (" + line.alleles[0] + " " + line.alleles[1] + ")";
    };
    std::string children;
    for (const std::size_t child : family.children) {
        children += (children.empty() ? "" : ", ") + person(child);
    }
    return "pedigree " + pedigree.name + ": the genotypes of father " + person(family.father) +
           ", mother " + person(family.mother) + " and their child" +
           (family.children.size() == 1 ? " " : "ren ") + children +
           " cannot all be true: no genotypes of the pedigree's untyped persons give them by "
           "Mendel's rules";
}

}  // namespace

void check_genotypes(const Pedigree& pedigree, bool x_linked, Faults& faults) {
    std::optional<Sets> sets = starting_sets(pedigree, x_linked);
    if (!sets) return;
    const std::vector<Family> families = families_of(pedigree);
    std::vector<std::vector<std::size_t>> member_of(pedigree.persons.size());
    for (std::size_t k = 0; k < families.size(); ++k) {
        member_of[families[k].father].push_back(k);
        member_of[families[k].mother].push_back(k);
        for (const std::size_t child : families[k].children) member_of[child].push_back(k);
    }
    // Every family once, then again each family one of whose members lost a genotype, until
    // nothing changes. A family just eliminated needs no second step of its own.
    std::deque<std::size_t> waiting(families.size());
    std::iota(waiting.begin(), waiting.end(), std::size_t{0});
    std::vector<bool> queued(families.size(), true);
    while (!waiting.empty()) {
        const std::size_t k = waiting.front();
        waiting.pop_front();
        queued[k] = false;
        const std::optional<std::vector<std::size_t>> shrunk = eliminate(families[k], *sets);
        if (!shrunk) {
            faults.in_file(family_message(pedigree, families[k]));
            return;
        }
        for (const std::size_t person : *shrunk) {
            for (const std::size_t other : member_of[person]) {
                if (other == k || queued[other]) continue;
                queued[other] = true;
                waiting.push_back(other);
            }
        }
    }
}

}  // namespace preduokin

#include "marker.h"

#include <algorithm>
#include <set>

#include "consistency.h"
#include "ibd_engine.h"
#include "structure.h"

namespace preduokin {

namespace {

std::string genotype_text(const PersonLine& person) {
    if (!person.typed()) return "0 0";
    return shown(person.alleles[0]) + " " + shown(person.alleles[1]);
}

// The pedigree as the core sees it: its typed persons' alleles numbered from 1 in the order of
// their labels; gives how many there are in seen.
std::vector<pedigree::IbdPerson> numbered_persons(const Pedigree& pedigree, int& seen) {
    std::map<std::string, int> numbers;
    for (const PersonLine& person : pedigree.persons) {
        if (!person.typed()) continue;
        for (const std::string& label : person.alleles) {
            numbers.emplace(label, static_cast<int>(numbers.size()) + 1);
        }
    }
    std::vector<pedigree::IbdPerson> persons;
    for (const pedigree::Parents& parents : parents_of(pedigree)) {
        persons.push_back({parents.father, parents.mother, false, {}});
    }
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& person = pedigree.persons[k];
        persons[k].male = person.sex == kMale;
        if (!person.typed()) continue;
        persons[k].alleles = {numbers.at(person.alleles[0]), numbers.at(person.alleles[1])};
    }
    seen = static_cast<int>(numbers.size());
    return persons;
}

// The family's numbers are indexes into pedigree.persons, so the family must have been built from
// this same pedigree.
std::string family_message(const Pedigree& pedigree, const pedigree::Family& family) {
    const auto person = [&](int k) {
        const PersonLine& line = pedigree.persons[static_cast<std::size_t>(k)];
        return line.name + " (" + genotype_text(line) + ")";
    };
    std::string children;
    for (const int child : family.children) {
        children += (children.empty() ? "" : ", ") + person(child);
    }
    return "pedigree " + pedigree.name + ": the genotypes of father " + person(family.father) +
           ", mother " + person(family.mother) + " and their child" +
           (family.children.size() == 1 ? " " : "ren ") + children +
           " cannot all be true: no genotypes of the pedigree's untyped persons give them by "
           "Mendel's rules";
}

// check_genotypes on the pedigree's numbered_persons, of seen alleles.
void eliminate_numbered(const Pedigree& pedigree, std::span<const pedigree::IbdPerson> persons,
                        int seen, bool x_linked, Faults& faults) {
    // The alleles the pedigree's typed persons show, and one "other" allele for the marker's
    // alleles they do not. Only untyped persons can carry "other", and renaming it to any
    // shown allele keeps every transmission, so the merge changes no answer (nor does "other"
    // where the pedigree shows every allele); it keeps a large untyped pedigree cheap.
    // More alleles than a marker may have: linkage_marker refuses the study.
    if (seen > static_cast<int>(kMaxAlleles)) return;
    const pedigree::IbdElimination elimination =
        pedigree::eliminate_any_frequencies(persons, seen, x_linked);
    if (elimination.found.family != -1) {
        faults.in_file(
            family_message(pedigree, elimination.families.families[elimination.found.family]));
    }
}

}  // namespace

void check_genotypes(const Pedigree& pedigree, bool x_linked, Faults& faults) {
    int seen = 0;
    const std::vector<pedigree::IbdPerson> persons = numbered_persons(pedigree, seen);
    eliminate_numbered(pedigree, persons, seen, x_linked, faults);
}

std::optional<Marker> linkage_marker(const readers::StudyMarker& read,
                                     const std::vector<Pedigree>& pedigrees, Faults& faults) {
    Marker marker;
    // The readers give a marker nobody is typed at one allele, labelled "".
    if (read.alleles.size() == 1 && read.alleles[0].empty()) return marker;
    if (read.alleles.size() > kMaxAlleles) {
        // The allele past the limit in the order the file shows them.
        std::vector<const PersonLine*> in_file;
        for (const Pedigree& pedigree : pedigrees) {
            for (const PersonLine& person : pedigree.persons) {
                if (person.typed()) in_file.push_back(&person);
            }
        }
        std::stable_sort(
            in_file.begin(), in_file.end(),
            [](const PersonLine* a, const PersonLine* b) { return a->line < b->line; });
        std::set<std::string> known;
        for (const PersonLine* person : in_file) {
            for (const std::string& label : person->alleles) {
                if (!known.insert(label).second || known.size() <= kMaxAlleles) continue;
                faults.at_line(person->line, "allele " + shown(label) + " is the marker's " +
                                                 std::to_string(kMaxAlleles + 1) +
                                                 "th; FASTLINK takes at most " +
                                                 std::to_string(kMaxAlleles));
                return std::nullopt;
            }
        }
        // Alleles nobody typed carries count too: those a frequency file lists, and those of
        // genotypes set missing (a man heterozygous on the X).
        faults.in_file("marker " + shown(read.name) + " has " +
                       std::to_string(read.alleles.size()) + " alleles, " +
                       std::to_string(known.size()) +
                       " of them carried by typed persons; FASTLINK takes at most " +
                       std::to_string(kMaxAlleles));
        return std::nullopt;
    }
    marker.labels = read.alleles;
    marker.frequencies = read.frequencies;
    for (std::size_t k = 0; k < marker.labels.size(); ++k) {
        marker.numbers[marker.labels[k]] = static_cast<int>(k) + 1;
    }
    return marker;
}

void set_frequencies(Marker& marker, const std::vector<double>& given, Faults& faults) {
    if (given.size() != marker.labels.size()) {
        std::string labels;
        for (const std::string& label : marker.labels) labels += " " + shown(label);
        faults.in_file("--frequencies gives " + std::to_string(given.size()) +
                       " frequencies, but the marker has " + std::to_string(marker.labels.size()) +
                       " alleles" + (labels.empty() ? "" : ":" + labels));
        return;
    }
    marker.frequencies = given;
}

void check_inheritance(const std::vector<Pedigree>& pedigrees, bool x_linked, Faults& faults) {
    for (const Pedigree& pedigree : pedigrees) {
        const std::size_t found = faults.messages().size();
        int seen = 0;
        const std::vector<pedigree::IbdPerson> persons = numbered_persons(pedigree, seen);
        for (std::size_t k = 0; k < persons.size(); ++k) {
            const pedigree::IbdPerson& c = persons[k];
            if (c.father == -1 || c.alleles[0] == 0) continue;
            if (pedigree::trio_consistent(persons[c.father].alleles, persons[c.mother].alleles,
                                          c.alleles, x_linked && c.male)) {
                continue;
            }
            const PersonLine& child = pedigree.persons[k];
            const PersonLine& father = pedigree.persons[c.father];
            const PersonLine& mother = pedigree.persons[c.mother];
            faults.at_line(child.line, "child " + shown(child.name) + " (" + genotype_text(child) +
                                           ") has a genotype that father " + shown(father.name) +
                                           " (" + genotype_text(father) + ") and mother " +
                                           shown(mother.name) + " (" + genotype_text(mother) +
                                           ") cannot give");
        }
        // A child at fault is named with its parents; elimination looks for what no trio
        // shows alone.
        if (faults.messages().size() == found) {
            eliminate_numbered(pedigree, persons, seen, x_linked, faults);
        }
    }
}

}  // namespace preduokin

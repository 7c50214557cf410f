/*
 * Turns the allele labels of typed persons into a numbered marker with frequencies, and tests
 * whether the genotypes can be inherited as the pedigree says. number_alleles must run before
 * set_frequencies, which looks typed labels up in the map it fills. check_inheritance needs no
 * marker: it compares labels trio by trio and hands a pedigree to check_genotypes only when its
 * trios all pass. check_genotypes numbers the labels anew, from 0 within one pedigree. Problems
 * are collected in the shared Faults.
 */
#include "marker.h"

#include <algorithm>
#include <set>

#include "elimination.h"
#include "structure.h"

namespace preduokin {

namespace {

// A label's value when it is an integer: its sign and its digits without leading zeros, so
// that labels of any length compare without overflow.
struct IntegerLabel {
    bool negative = false;
    // Empty for the value 0, which then never has negative set.
    std::string digits;
};

// Gives nothing for an empty label, a sign alone, or any character that is not a digit after the
// optional sign. "+007" becomes the digits "7", and "-12" the digits "12" with negative set.
std::optional<IntegerLabel> integer_label(const std::string& label) {
    std::size_t at = 0;
    IntegerLabel value;
    if (!label.empty() && (label[0] == '+' || label[0] == '-')) {
        value.negative = label[0] == '-';
        at = 1;
    }
    if (at == label.size() || label.find_first_not_of("0123456789", at) != std::string::npos) {
        return std::nullopt;
    }
    // For a label of zeros only, find_first_not_of gives npos; min turns it into the label's
    // length, so substr returns an empty string instead of throwing.
    value.digits = label.substr(std::min(label.find_first_not_of('0', at), label.size()));
    if (value.digits.empty()) value.negative = false;
    return value;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const IntegerLabel& a, const IntegerLabel& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int order = 0;
    // Without leading zeros the longer number is the larger, so 9 is below 10; at equal length
    // byte order is numeric order.
    if (a.digits.size() != b.digits.size()) {
        order = a.digits.size() < b.digits.size() ? -1 : 1;
    } else {
        order = a.digits.compare(b.digits);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // Among negatives the larger magnitude is the smaller value: -9 against -10 gives order -1 by
    // length, turned into 1.
    return a.negative ? -order : order;
}

std::string genotype_text(const PersonLine& person) {
    return shown(person.alleles[0]) + " " + shown(person.alleles[1]);
}

// An untyped parent can carry any allele, so a missing genotype never puts a child at fault here.
bool carries(const PersonLine& parent, const std::string& allele) {
    return !parent.typed() || parent.alleles[0] == allele || parent.alleles[1] == allele;
}

bool child_fits(const PersonLine& child, const PersonLine& father, const PersonLine& mother,
                bool x_linked) {
    if (!child.typed()) return true;
    const std::string& a = child.alleles[0];
    const std::string& b = child.alleles[1];
    // A son's one X comes from his mother; his genotype is written as a homozygote.
    if (x_linked && child.sex == kMale) return carries(mother, a);
    // One allele must come from each parent, tried both ways round. Child 1 2 fits father 1 1 and
    // mother 2 3 by the first pairing; child 1 1 does not fit father 1 2 and mother 2 3, as the
    // mother has no 1.
    return (carries(father, a) && carries(mother, b)) || (carries(father, b) && carries(mother, a));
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

}  // namespace

void check_genotypes(const Pedigree& pedigree, bool x_linked, Faults& faults) {
    // The alleles the pedigree's typed persons show, and one "other" allele for the marker's
    // alleles they do not. Only untyped persons can carry "other", and renaming it to any
    // shown allele keeps every transmission, so the merge changes no answer (nor does "other"
    // where the pedigree shows every allele); it keeps a large untyped pedigree cheap.
    std::map<std::string, int> numbers;
    for (const PersonLine& person : pedigree.persons) {
        if (!person.typed()) continue;
        for (const std::string& label : person.alleles) {
            // The size is taken before the insertion, so new labels get 0, 1, 2 and so on; emplace
            // leaves a label already present with its first number.
            numbers.emplace(label, static_cast<int>(numbers.size()));
        }
    }
    // More alleles than a marker may have: number_alleles refuses the file.
    if (numbers.size() > kMaxAlleles) return;
    // The last number is the "other" allele: with three labels shown, 0 to 2 are theirs, 3 is
    // "other" and the coding has 4 alleles.
    pedigree::GenotypeCoding coding{static_cast<int>(numbers.size()) + 1, {}};
    for (const PersonLine& person : pedigree.persons) {
        coding.hemizygous.push_back(x_linked && person.sex == kMale);
    }
    const std::vector<char> any_allele(static_cast<std::size_t>(coding.alleles), 1);
    std::vector<std::vector<int>> sets;
    // One set a person, in the order of pedigree.persons. coding.hemizygous and the family members
    // use the same index, so these orders must stay equal.
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& person = pedigree.persons[k];
        // An untyped person is passed as the pair -1, -1, since 0 is a real allele number here.
        const std::array<int, 2> typed = person.typed() ? std::array{numbers.at(person.alleles[0]),
                                                                     numbers.at(person.alleles[1])}
                                                        : std::array{-1, -1};
        sets.push_back(pedigree::typed_genotypes(coding, static_cast<int>(k), typed, any_allele));
    }
    const pedigree::Families families = pedigree::nuclear_families(parents_of(pedigree));
    const pedigree::Elimination result =
        pedigree::eliminate_genotypes(families, coding, std::move(sets));
    if (result.family != -1) {
        faults.in_file(family_message(pedigree, families.families[result.family]));
    }
}

// Collects the distinct labels in file order, each with the line that first shows it, then sorts
// and numbers them. Without a typed person it returns a marker with no labels, which is no fault.
std::optional<Marker> number_alleles(const std::vector<Pedigree>& pedigrees, Faults& faults) {
    struct Seen {
        std::string label;
        int line;
    };
    std::vector<Seen> seen;
    std::set<std::string> known;
    for (const Pedigree& pedigree : pedigrees) {
        for (const PersonLine& person : pedigree.persons) {
            if (!person.typed()) continue;
            for (const std::string& label : person.alleles) {
                if (!known.insert(label).second) continue;
                seen.push_back({label, person.line});
                // Stops at the first label too many, so the message names that label and the line
                // where it appears.
                if (seen.size() == kMaxAlleles + 1) {
                    faults.at_line(person.line, "allele " + shown(label) + " is the marker's " +
                                                    std::to_string(kMaxAlleles + 1) +
                                                    "th; FASTLINK takes at most " +
                                                    std::to_string(kMaxAlleles));
                    return std::nullopt;
                }
            }
        }
    }
    Marker marker;
    for (const Seen& s : seen) marker.labels.push_back(s.label);
    std::vector<IntegerLabel> values;
    // One label that is no integer ends the loop and leaves values shorter than labels, which
    // selects byte order below.
    for (const std::string& label : marker.labels) {
        const std::optional<IntegerLabel> value = integer_label(label);
        if (!value) break;
        values.push_back(*value);
    }
    if (values.size() == marker.labels.size()) {
        // Indexes are sorted, not labels, so that each still leads to its entry in seen and its
        // line. Labels 10, 9, 2 give the order 2, 1, 0 and so 2, 9, 10, where byte order would put
        // 10 first.
        std::vector<std::size_t> order(values.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return compare(values[a], values[b]) < 0; });
        // Equal values stand side by side after the sort, so comparing neighbours finds labels
        // such as 1 and 01. They would otherwise count as two alleles.
        for (std::size_t k = 1; k < order.size(); ++k) {
            if (compare(values[order[k - 1]], values[order[k]]) != 0) continue;
            // The sort may leave equal values in either order; the smaller index is the label seen
            // first, and the fault goes to the later line.
            const Seen& early = seen[std::min(order[k - 1], order[k])];
            const Seen& late = seen[std::max(order[k - 1], order[k])];
            faults.at_line(late.line, "allele " + shown(late.label) + " is allele " +
                                          shown(early.label) + " (line " +
                                          std::to_string(early.line) + ") written another way");
            return std::nullopt;
        }
        std::vector<std::string> sorted;
        for (const std::size_t k : order) sorted.push_back(marker.labels[k]);
        marker.labels = std::move(sorted);
    } else {
        std::sort(marker.labels.begin(), marker.labels.end());
    }
    for (std::size_t k = 0; k < marker.labels.size(); ++k) {
        marker.numbers[marker.labels[k]] = static_cast<int>(k) + 1;
    }
    return marker;
}

// The marker must come from number_alleles on the same pedigrees: numbers.at throws for a label it
// does not know. Given frequencies are taken in the order of marker.labels.
void set_frequencies(Marker& marker, const std::vector<Pedigree>& pedigrees,
                     const std::optional<std::vector<double>>& given, bool x_linked,
                     Faults& faults) {
    if (given) {
        if (given->size() != marker.labels.size()) {
            std::string labels;
            for (const std::string& label : marker.labels) labels += " " + shown(label);
            faults.in_file("--frequencies gives " + std::to_string(given->size()) +
                           " frequencies, but the marker has " +
                           std::to_string(marker.labels.size()) + " alleles" +
                           (labels.empty() ? "" : ":" + labels));
            return;
        }
        marker.frequencies = *given;
        return;
    }
    std::vector<double> counts(marker.labels.size(), 0.0);
    double total = 0.0;
    for (const Pedigree& pedigree : pedigrees) {
        for (const PersonLine& person : pedigree.persons) {
            if (!person.typed()) continue;
            const bool hemizygous = x_linked && person.sex == kMale;
            // A male on the X is written as a homozygote but has one allele, so only his first is
            // counted. A male 1 1 and a female 1 2 give counts 2 and 1, hence 2/3 and 1/3.
            for (std::size_t k = 0; k < (hemizygous ? 1U : 2U); ++k) {
                counts[static_cast<std::size_t>(marker.numbers.at(person.alleles[k]) - 1)] += 1.0;
                total += 1.0;
            }
        }
    }
    // Without a typed person the division would be 0 by 0. Empty frequencies make data_file_text
    // write one allele of frequency 1.
    if (total == 0.0) {
        marker.frequencies.clear();
        return;
    }
    for (double& count : counts) count /= total;
    marker.frequencies = std::move(counts);
}

// Parents are looked up by name with at, which throws when one is absent, so the pedigrees must
// have passed check_structure first.
void check_inheritance(const std::vector<Pedigree>& pedigrees, bool x_linked, Faults& faults) {
    for (const Pedigree& pedigree : pedigrees) {
        // The count is taken anew for each pedigree, so a fault in one does not keep elimination
        // from running on the next.
        const std::size_t found = faults.messages().size();
        std::map<std::string, const PersonLine*> by_name;
        for (const PersonLine& person : pedigree.persons) by_name[person.name] = &person;
        for (const PersonLine& child : pedigree.persons) {
            if (!child.has_parents()) continue;
            const PersonLine& father = *by_name.at(child.father);
            const PersonLine& mother = *by_name.at(child.mother);
            if (child_fits(child, father, mother, x_linked)) continue;
            faults.at_line(child.line, "child " + shown(child.name) + " (" + genotype_text(child) +
                                           ") has a genotype that father " + shown(father.name) +
                                           " (" + genotype_text(father) + ") and mother " +
                                           shown(mother.name) + " (" + genotype_text(mother) +
                                           ") cannot give");
        }
        // A child at fault is named with its parents; elimination looks for what no trio
        // shows alone.
        if (faults.messages().size() == found) check_genotypes(pedigree, x_linked, faults);
    }
}

}  // namespace preduokin

#include "inconsistency.h"

#include <algorithm>
#include <set>
#include <utility>

namespace duoscan {

std::string genotype_text(const readers::StudyMarker& marker, const readers::Genotype& genotype,
                          bool hemizygous) {
    if (genotype[0] == 0) return hemizygous ? "-" : "-/-";
    const std::string& a = marker.alleles[genotype[0] - 1];
    return hemizygous ? a : a + "/" + marker.alleles[genotype[1] - 1];
}

namespace {

// Most genotypes shown for an untyped person.
constexpr std::size_t kShownGenotypes = 6;

// What elimination left an untyped person before the family failed, in the file's labels
// ("other" for the alleles nobody in the part shows): " (could be 1/1, 1/2)"; nothing for a
// typed person, whose typing says it.
std::string left_text(const std::vector<int>& codes, const pedigree::GenotypeCoding& coding,
                      int person, const std::vector<std::string>& labels) {
    std::set<std::pair<int, int>> unordered;
    for (const int code : codes) {
        if (coding.hemizygous[person] != 0) {
            unordered.emplace(code, code);
        } else {
            const int paternal = code / coding.alleles;
            const int maternal = code % coding.alleles;
            unordered.emplace(std::min(paternal, maternal), std::max(paternal, maternal));
        }
    }
    std::string text;
    std::size_t shown = 0;
    for (const auto& [a, b] : unordered) {
        if (shown++ == kShownGenotypes) {
            text += " and " + std::to_string(unordered.size() - kShownGenotypes) + " more";
            break;
        }
        text += (text.empty() ? " (could be " : ", ") + labels[a] +
                (coding.hemizygous[person] != 0 ? "" : "/" + labels[b]);
    }
    return text + ")";
}

}  // namespace

std::string describe_inconsistency(const readers::StudyFamily& family, const std::vector<int>& part,
                                   std::span<const pedigree::IbdPerson> persons,
                                   std::span<const double> frequencies,
                                   const readers::StudyMarker& marker,
                                   std::span<const readers::Genotype> genotypes) {
    // The part's alleles come numbered as they show, the last standing for those nobody shows:
    // the core keeps their numbers, less one.
    const pedigree::IbdElimination elimination =
        pedigree::eliminate_marker(persons, frequencies, marker.x_linked);
    const pedigree::GenotypeCoding& coding = elimination.coding;
    const pedigree::Elimination& found = elimination.found;
    // The part's allele numbers, from 1, back to the file's labels.
    std::vector<std::string> labels(static_cast<std::size_t>(coding.alleles), "other");
    for (std::size_t k = 0; k < persons.size(); ++k) {
        for (std::size_t i = 0; i < 2; ++i) {
            const int a = persons[k].alleles[i];
            if (a > 0) labels[a - 1] = marker.alleles[genotypes[part[k]][i] - 1];
        }
    }
    const auto named = [&](int local) {
        const int position = part[local];
        const bool hemizygous = marker.x_linked && persons[local].male;
        const std::string typed = genotype_text(marker, genotypes[position], hemizygous);
        const bool untyped = genotypes[position][0] == 0;
        return family.persons[position].id + " " + typed +
               (untyped ? left_text(found.genotypes[local], coding, local, labels) : "");
    };
    const std::string what = "no genotypes fit (a Mendelian inconsistency) ";
    if (found.person != -1) {
        return what + "for person " + named(found.person) + ", an allele of frequency 0";
    }
    if (found.family == -1) {
        // Elimination is incomplete on a looped pedigree: the peel found what it left.
        std::string text = what +
                           "in the family as a whole, though they do in each nuclear "
                           "family; typed:";
        for (std::size_t local = 0; local < persons.size(); ++local) {
            if (genotypes[part[local]][0] == 0) continue;
            text += (text.ends_with(':') ? " " : ", ") + named(static_cast<int>(local));
        }
        return text;
    }
    const pedigree::Family& nuclear = elimination.families.families[found.family];
    std::string text = what + "in the nuclear family of father " + named(nuclear.father) +
                       ", mother " + named(nuclear.mother) + " and their " +
                       (nuclear.children.size() == 1 ? "child " : "children ");
    for (std::size_t k = 0; k < nuclear.children.size(); ++k) {
        text += (k == 0 ? "" : ", ") + named(nuclear.children[k]);
    }
    return text;
}

}  // namespace duoscan

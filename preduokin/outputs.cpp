/*
 * Builds the contents of the output files as strings and opens no file itself. Pedigrees and
 * persons are numbered by their place in the vectors, and both the pedigree text and the key rely
 * on that, so the vectors must keep their order between the two calls.
 */
#include "outputs.h"

#include <cstdio>

#include "linkage.h"
#include "structure.h"

namespace preduokin {

namespace {

// The marker must hold each label the typed persons carry, since at() throws for an unknown one.
std::string allele_numbers(const PersonLine& person, const Marker& marker) {
    if (!person.typed()) return "0 0";
    return std::to_string(marker.numbers.at(person.alleles[0])) + " " +
           std::to_string(marker.numbers.at(person.alleles[1]));
}

// Ten significant digits without trailing zeros: 0.25 stays "0.25" and a third becomes
// "0.3333333333".
std::string frequency_text(double frequency) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", frequency);
    return text;
}

}  // namespace

std::string linked_pedigree_text(const std::vector<Pedigree>& pedigrees, const Marker& marker,
                                 Faults& faults) {
    std::string out;
    for (std::size_t p = 0; p < pedigrees.size(); ++p) {
        const Pedigree& pedigree = pedigrees[p];
        // The links run parallel to the persons, so index k means the same person in both.
        const std::vector<Links> links = link_pedigree(pedigree);
        for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
            const PersonLine& person = pedigree.persons[k];
            const Links& link = links[k];
            std::string line;
            readers::append_linked_columns(
                line, {static_cast<int>(p) + 1, static_cast<int>(k) + 1, link.father, link.mother,
                       link.first_child, link.next_patsib, link.next_matsib, person.sex, 0});
            // Pads a one-character affection to two, so that "1" lines up with "-9".
            if (person.affection.size() < 2) line += ' ';
            line += person.affection;
            line += "  " + allele_numbers(person, marker) + "  Ped: " + pedigree.name +
                    " Per: " + person.name + "\n";
            // The newline is already part of the line here, as it is in the limit. A line too long
            // is still appended and the loop goes on, so one run reports them all.
            if (line.size() > kMaxPedLine) {
                faults.at_line(person.line, "pedigree and person name make a line of " +
                                                std::to_string(line.size()) +
                                                " characters in duokin.ped, where duokin reads " +
                                                std::to_string(kMaxPedLine));
            }
            out += line;
        }
    }
    return out;
}

std::string key_text(const std::vector<Pedigree>& pedigrees) {
    std::string out;
    for (std::size_t p = 0; p < pedigrees.size(); ++p) {
        for (std::size_t k = 0; k < pedigrees[p].persons.size(); ++k) {
            // The same p + 1 and k + 1 as in linked_pedigree_text: the third person of the second
            // pedigree is 2 and 3 in both.
            out += std::to_string(p + 1) + "\t" + std::to_string(k + 1) + "\t" + pedigrees[p].name +
                   "\t" + pedigrees[p].persons[k].name + "\n";
        }
    }
    return out;
}

// Frequencies must come in the order of the allele numbers, as nothing here names the alleles.
// With 0.25 and 0.75 on an autosome the text starts "2 2 0 5" and the marker reads "3 2", then
// "0.25 0.75". X-linkage changes the third number to 1 and adds the line of male penetrances.
std::string data_file_text(const std::vector<double>& frequencies, bool x_linked) {
    std::string marker = frequencies.empty() ? "1.0" : "";
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        marker += (k > 0 ? " " : "") + frequency_text(frequencies[k]);
    }
    const std::size_t alleles = frequencies.empty() ? 1 : frequencies.size();
    return std::string("2 2 ") + (x_linked ? "1" : "0") +
           " 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n"
           "0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n"
           "1 2 << ORDER OF LOCI\n"
           "3 " +
           std::to_string(alleles) + " << ALLELE NUMBERS, NO. OF ALLELES\n" + marker +
           " << GENE FREQUENCIES\n"
           "1 2 << AFFECTION, NO. OF ALLELES\n"
           "0.9999999 0.0000001 << GENE FREQUENCIES\n"
           "1 << NO. OF LIABILITY CLASSES\n"
           "0.0 0.0 1.0 << PENETRANCES\n" +
           (x_linked ? "0.0 1.0 << MALE PENETRANCES\n" : "") +
           "2 << RISK ALLELE\n"
           "0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\n"
           "0.0 << RECOMBINATION VALUES\n"
           "1 0.1 0.09 << REC VARIED, INCREMENT, FINISHING VALUE\n";
}

}  // namespace preduokin

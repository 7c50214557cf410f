/*
 * Turns a study that the shared readers have parsed into pedigrees that hold text labels, and
 * words the messages for what it has to turn down. Families and persons keep the study's order,
 * while parent indices and allele codes become names and labels. A marker out of range ends the
 * work at once, but unknown sexes pile up in the Faults object, so a caller has to ask it before
 * relying on the result.
 */
#include "pedigrees.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace preduokin {

namespace {

// True when text is a whole number that fits 32 bits, with an optional sign: an affection duokin
// reads.
bool is_int32(std::string_view text) {
    const std::string copy(text);
    // The filter turns down the leading white space that strtoll would skip; "1-2" passes it and
    // fails below, where the end pointer stops at "-".
    if (copy.empty() || copy.find_first_not_of("+-0123456789") != std::string::npos) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would make a good
    // number look too large.
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

void Faults::at_line(int line, std::string_view what) {
    if (line == 0) return in_file(what);
    messages_.push_back(file_ + ":" + std::to_string(line) + ": " + std::string(what));
}

void Faults::in_file(std::string_view what) {
    messages_.push_back(file_ + ": " + std::string(what));
}

std::string shown(std::string_view text) {
    if (text.size() <= kShownLength) return std::string(text);
    return std::string(text.substr(0, kShownLength)) + "...";
}

std::string pedigree_file(const readers::StudyInput& input) {
    switch (input.layout) {
        case readers::Layout::kMerlin:
            return input.merlin.ped;
        case readers::Layout::kPlink:
            return input.plink + ".ped";
        case readers::Layout::kPlinkBed:
            return input.bfile + ".fam";
        case readers::Layout::kVcf:
            return input.fam;
        case readers::Layout::kLinkage:
            return input.merlin.ped;
        case readers::Layout::kPreMakeped:
            break;
    }
    return input.pedfile;
}

std::vector<Pedigree> linkage_pedigrees(const readers::Study& study, int marker, Faults& faults) {
    // Marker 1 is index 0; a marker of 0 gives -1, which wraps to a huge unsigned value, so the
    // single test below catches both ends.
    const auto m = static_cast<std::size_t>(marker - 1);
    if (m >= study.markers.size()) {
        faults.at_line(study.families.front().persons.front().line,
                       "--marker " + std::to_string(marker) + " asked, but the line holds " +
                           std::to_string(study.markers.size()) + " markers");
        return {};
    }
    const std::vector<std::string>& labels = study.markers[m].alleles;
    std::vector<Pedigree> pedigrees;
    for (const readers::StudyFamily& family : study.families) {
        Pedigree& pedigree = pedigrees.emplace_back();
        pedigree.name = family.id;
        const std::span<const readers::Genotype> genotypes = family.genotypes[m];
        for (std::size_t k = 0; k < family.persons.size(); ++k) {
            const readers::StudyPerson& p = family.persons[k];
            PersonLine& person = pedigree.persons.emplace_back();
            person.line = p.line;
            person.name = p.id;
            // The mother's index is used on the father's test alone, so a person must have both
            // parents or neither; a founder's names stay empty, which equals kMissing.
            if (p.father != -1) {
                person.father = family.persons[static_cast<std::size_t>(p.father)].id;
                person.mother = family.persons[static_cast<std::size_t>(p.mother)].id;
            }
            if (p.sex == readers::Sex::kUnknown) {
                faults.at_line(p.line, "the sex of " + shown(p.id) + " of family " +
                                           shown(family.id) +
                                           " is unknown, and no child shows it; LINKAGE takes "
                                           "1 (male) or 2 (female)");
            }
            // An unknown sex is stored as kFemale once its fault is on record.
            person.sex = p.sex == readers::Sex::kMale ? kMale : kFemale;
            person.affection = is_int32(p.affection) ? p.affection : "0";
            const readers::Genotype g = genotypes[k];
            // Codes count from 1, and 0 means untyped: with labels "A" and "C", genotype {2, 1}
            // becomes {"C", "A"}.
            if (g[0] != 0) {
                person.alleles = {labels[static_cast<std::size_t>(g[0] - 1)],
                                  labels[static_cast<std::size_t>(g[1] - 1)]};
            }
        }
    }
    return pedigrees;
}

}  // namespace preduokin

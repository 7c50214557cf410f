// The checks and the sex repair of StudyBuilder::finish: each family linked, sexes taken from
// parenthood, parents of the wrong sex and persons who are their own ancestors refused, and on
// the X a man's heterozygous genotypes set missing.
#include <algorithm>

#include "assemble.h"
#include "topology.h"

namespace readers {

namespace {

// Anything but kMale reads as "female", so callers must rule out kUnknown first.
const char* sex_name(Sex sex) { return sex == Sex::kMale ? "male" : "female"; }

// The line that names a person: their own, or the first child's for an added parent.
int line_of(const StudyFamily& family, int position) {
    if (family.persons[position].line != 0) return family.persons[position].line;
    for (const StudyPerson& p : family.persons) {
        if (p.father == position || p.mother == position) return p.line;
    }
    return 0;
}

// Works in two passes over a linked family. The first gathers each parent's role from the children
// and compares it with the sex given; the second fills in unknown sexes from those roles.
void take_sex_from_parenthood(StudyFamily& family, const TextFile& file, Warnings& warnings,
                              Faults& faults) {
    std::vector<Sex> role(family.persons.size(), Sex::kUnknown);
    for (const StudyPerson& child : family.persons) {
        for (const auto& [parent, sex] :
             {std::pair{child.father, Sex::kMale}, std::pair{child.mother, Sex::kFemale}}) {
            if (parent == -1) continue;
            const StudyPerson& p = family.persons[parent];
            // The first role found is kept. If person 2 is the father of one child and then the
            // mother of another, role[2] stays male and the second child brings the fault. The
            // continue keeps the sex check below from reporting the same conflict again.
            if (role[parent] != Sex::kUnknown && role[parent] != sex) {
                faults.at(file, line_of(family, parent),
                          "person " + p.id + " of family " + family.id +
                              " is both a father and a mother");
                continue;
            }
            role[parent] = sex;
            // An unknown sex passes here and is filled in by the second pass. The fault stands at
            // the child's line, with the parent's own line in its text.
            if (p.sex != Sex::kUnknown && p.sex != sex) {
                faults.at(file, child.line,
                          std::string(sex == Sex::kMale ? "father " : "mother ") + p.id + " of " +
                              child.id + " is " + sex_name(p.sex) + " (line " +
                              std::to_string(p.line) + ")");
            }
        }
    }
    std::vector<std::string> repaired;
    for (std::size_t k = 0; k < family.persons.size(); ++k) {
        StudyPerson& p = family.persons[k];
        // A sex that was given is left as it is, and a person without children stays unknown.
        if (p.sex != Sex::kUnknown || role[k] == Sex::kUnknown) continue;
        p.sex = role[k];
        // Parents without a line of their own had no sex in the file to repair, so they get one
        // without a warning.
        if (p.origin == Origin::kLine) repaired.push_back(p.id);
    }
    if (!repaired.empty()) {
        warnings.push_back(file.in_file("family " + family.id + ": the sex of " +
                                        listing(repaired) + ", given as unknown, taken from " +
                                        (repaired.size() == 1 ? "their" : "each one's") +
                                        " parenthood"));
    }
}

// "a is a child of b, b of c, c of a": a cycle of the walk up the parents, by position.
std::string ancestry_chain(const StudyFamily& family, const std::vector<int>& cycle) {
    const auto id = [&](std::size_t k) { return family.persons[cycle[k]].id; };
    std::string chain = id(0) + " is a child of " + id(1);
    for (std::size_t k = 2; k < cycle.size(); ++k) chain += ", " + id(k - 1) + " of " + id(k);
    return chain;
}

void refuse_own_ancestors(const StudyFamily& family, const TextFile& file, Faults& faults) {
    std::vector<pedigree::Parents> parents;
    for (const StudyPerson& p : family.persons) parents.push_back({p.father, p.mother});
    for (const std::vector<int>& cycle : pedigree::ancestry_cycles(parents)) {
        faults.at(file, line_of(family, cycle.front()),
                  "person " + family.persons[cycle.front()].id + " of family " + family.id +
                      " is their own ancestor: " + ancestry_chain(family, cycle));
    }
}

// A man carries one X: a heterozygous genotype of his at an X-linked marker is a fault of the
// typing or of his sex, which no analysis can take as it stands. It is set missing, with one
// warning for each such man, naming his first few markers, so that a genome scan keeps every
// other genotype of his and of the file. x_linked: the indexes of the X-linked markers.
void repair_x_genotypes(StudyFamily& family, const std::vector<StudyMarker>& markers,
                        const std::vector<std::size_t>& x_linked,
                        const std::vector<LabelTable>& labels, const TextFile& file,
                        Warnings& warnings) {
    constexpr std::size_t kNamedMarkers = 3;
    for (std::size_t k = 0; k < family.persons.size(); ++k) {
        const StudyPerson& p = family.persons[k];
        if (p.sex != Sex::kMale) continue;
        std::size_t count = 0;
        std::string named;
        for (const std::size_t m : x_linked) {
            Genotype& g = family.genotypes[m][k];
            if (g[0] == g[1]) continue;
            if (count++ < kNamedMarkers) {
                const std::vector<std::string>& text = labels[m].labels();
                named += (named.empty() ? "" : ", ") + markers[m].name + " (" + text[g[0] - 1] +
                         " " + text[g[1] - 1] + ")";
            }
            g = {0, 0};
        }
        if (count == 0) continue;
        const std::string which =
            count == 1 ? "the X-linked marker " + named + ": genotype"
                       : std::to_string(count) + " X-linked markers, " + named +
                             (count > kNamedMarkers
                                  ? ", and " + std::to_string(count - kNamedMarkers) + " more"
                                  : "") +
                             ": genotypes";
        warnings.push_back(file.at(p.line, "male " + p.id + " of family " + family.id +
                                               " is heterozygous at " + which + " set missing"));
    }
}

// The genotypes of the markers in order (indexes of the columns read; a column not listed left
// out).
GenotypeTable in_order(GenotypeTable columns, const std::vector<std::size_t>& order) {
    // The table is handed back uncopied only when order lists every column in place. With 3
    // columns, {0, 1} differs in size and drops the third, while {2, 0} makes column 2 the first
    // marker.
    bool same = order.size() == columns.markers();
    for (std::size_t m = 0; m < order.size() && same; ++m) same = order[m] == m;
    if (same) return columns;
    GenotypeTable genotypes(order.size(), columns.persons());
    for (std::size_t m = 0; m < order.size(); ++m) {
        std::ranges::copy(columns[order[m]], genotypes[m].begin());
    }
    return genotypes;
}

}  // namespace

Study StudyBuilder::finish(const std::vector<StudyMarker>& markers,
                           const std::vector<std::size_t>& order, Warnings& warnings) {
    if (families_.empty()) throw ReadError{file_.in_file("no person lines")};
    Study study;
    std::vector<LabelTable> labels;
    for (const std::size_t column : order) {
        study.markers.push_back(markers[column]);
        labels.push_back(std::move(labels_[column]));
    }
    labels_ = std::move(labels);
    // The X-linked markers by index, so that each man's genotypes are looked at only there.
    std::vector<std::size_t> x_linked;
    for (std::size_t m = 0; m < study.markers.size(); ++m) {
        if (study.markers[m].x_linked) x_linked.push_back(m);
    }
    for (Building& building : families_) {
        StudyFamily& family = building.family;
        // A check that fails leaves the family's later ones out: they would only repeat it.
        const std::size_t found = faults_.count();
        link(building, warnings);
        family.genotypes = in_order(std::move(family.genotypes), order);
        if (faults_.count() == found) take_sex_from_parenthood(family, file_, warnings, faults_);
        if (faults_.count() == found) refuse_own_ancestors(family, file_, faults_);
        if (faults_.count() == found)
            repair_x_genotypes(family, study.markers, x_linked, labels_, file_, warnings);
        study.families.push_back(std::move(family));
    }
    families_.clear();
    faults_.refuse_if_any();
    return study;
}

}  // namespace readers

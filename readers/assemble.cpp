/*
 * Builds the families of a study from the lines of a pedigree file, one person at a time.
 * person_words takes a line's leading words, add_line enters the person in the family, and the two
 * add overloads fill the genotypes, numbering alleles through one LabelTable a marker in the order
 * met. Parents are only kept as labels at that point; link turns them into positions, so it needs
 * all lines of its family entered first. A repeated person or a half-typed genotype throws
 * ReadError at once, while an unreadable sex or one person as both parents is collected in Faults
 * and the work goes on.
 */
#include "assemble.h"

#include <algorithm>

namespace readers {

std::string listing(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : ", ") + id;
    return text;
}

namespace {

// Lengthens id by apostrophes until no person of the family has it: with "7-father" taken, the
// result is "7-father'".
std::string label_free(const std::unordered_map<std::string, int>& taken, std::string id) {
    while (taken.contains(id)) id += "'";
    return id;
}

// Most markers are labelled by small whole numbers ("1" to "10", or fragment lengths such as
// "142"): those are found by value, without hashing. A leading zero or sign makes another label
// ("09" is not "9"), which the hash table holds.
constexpr std::size_t kDirectValues = 1024;

// The value of a label of digits without a leading zero below kDirectValues, else kDirectValues.
std::size_t direct_value(std::string_view label) {
    // "0" itself passes, but "09" does not, so two spellings never share a value. At most four
    // digits also keep the sum below small.
    if (label.empty() || label.size() > 4 || (label[0] == '0' && label.size() > 1)) {
        return kDirectValues;
    }
    std::size_t value = 0;
    for (const char c : label) {
        if (c < '0' || c > '9') return kDirectValues;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    // Four digits can reach 9999; from 1024 up the result is kDirectValues, which sends the label
    // to the hash table.
    return std::min(value, kDirectValues);
}

std::string sex_fault(std::string_view word) {
    return "sex " + std::string(word) + ", where 1 (or M) is male, 2 (or F) female and 0 unknown";
}

}  // namespace

// Needs a line that has the first four words and the sex column. Affection and alleles start
// empty, for the caller to fill.
PersonWords person_words(const TextFile& file, const TextLine& line, const Conventions& conventions,
                         Faults& faults) {
    PersonWords person{
        line.number, line.words[0], line.words[1], line.words[2], line.words[3], Sex::kUnknown, {},
        {}};
    if (!read_sex(line.words[kSexColumn], conventions, person.sex)) {
        faults.at(file, line.number, sex_fault(line.words[kSexColumn]));
    }
    return person;
}

// Returns the cell that holds the label's number, 0 while it has none. The shortcuts must lead to
// the same cell for a label each time. Use the reference before the next lookup, which may resize
// by_value_ and leave it dangling.
int& LabelTable::entry(std::string_view label) {
    // One digit, the label of most alleles, is found at once.
    if (label.size() == 1 && label[0] >= '0' && label[0] <= '9') return near_[label[0] - '0'];
    // So is a base, the label of most SNPs.
    if (label.size() == 1) {
        switch (label[0]) {
            case 'A':
                return bases_[0];
            case 'C':
                return bases_[1];
            case 'G':
                return bases_[2];
            case 'T':
                return bases_[3];
            default:
                break;
        }
    }
    // near_ is indexed by value, as in the one-digit shortcut. Text labels come out as
    // kDirectValues and go to far_entry.
    const std::size_t value = direct_value(label);
    return value < kNearValues ? near_[value] : far_entry(label, value);
}

int& LabelTable::far_entry(std::string_view label, std::size_t value) {
    if (value == kDirectValues) {
        const auto found = by_text_.find(label);
        if (found != by_text_.end()) return found->second;
        return by_text_.emplace(label, 0).first->second;
    }
    // Grows only as far as the largest value met: "142" makes 143 cells, the new ones 0 for not
    // yet met.
    if (value >= by_value_.size()) by_value_.resize(value + 1, 0);
    return by_value_[value];
}

// Returns 0 for a label that is new and not missing, without numbering it. A missing label is
// marked in its cell, so the conventions are asked about it only once.
int LabelTable::find(std::string_view label, const Conventions& conventions) {
    int& known = entry(label);
    if (known == 0 && conventions.missing_allele(label)) known = kMissing;
    return known;
}

// Numbers start at 1, leaving 0 for untyped: label n is labels_[n - 1], first met on lines_[n -
// 1].
int LabelTable::number(std::string_view label, int line) {
    int& known = entry(label);
    if (known == 0) {
        labels_.emplace_back(label);
        lines_.push_back(line);
        known = static_cast<int>(labels_.size());
    }
    return known;
}

StudyBuilder::StudyBuilder(const TextFile& file, std::size_t markers,
                           const Conventions& conventions, Faults& faults)
    : file_(file), conventions_(conventions), faults_(faults), labels_(markers) {}

// Persons, parents and genotypes grow by one together, so one position serves for all three.
StudyFamily& StudyBuilder::add_line(const PersonWords& person) {
    if (conventions_.missing_parent(person.id)) {
        throw ReadError{file_.at(person.line, "a person named " + std::string(person.id) +
                                                  ", which stands for a missing parent")};
    }
    // The index is what the new family's place will be. A family whose lines resume after
    // another's is found again by name.
    const auto [entry, added] =
        family_index_.try_emplace(std::string(person.family), families_.size());
    if (added) {
        // A family's lines come together in most files: the one before is then complete.
        if (!families_.empty()) families_.back().family.genotypes.fit();
        StudyFamily& family = families_.emplace_back().family;
        family.id = person.family;
        family.genotypes = GenotypeTable(labels_.size(), 0);
    }
    Building& building = families_[entry->second];
    StudyFamily& family = building.family;
    const int position = static_cast<int>(family.persons.size());
    const auto [at, fresh] = building.position.try_emplace(std::string(person.id), position);
    if (!fresh) {
        throw ReadError{file_.at(person.line, "person " + std::string(person.id) + " of family " +
                                                  family.id + " is listed again (first on line " +
                                                  std::to_string(family.persons[at->second].line) +
                                                  ")")};
    }
    family.persons.push_back({std::string(person.id), -1, -1, person.sex, Origin::kLine,
                              person.line, std::string(person.affection)});
    // An empty label stands for no parent. Words that are missing only when no such person is
    // listed stay as they are, since the family's later lines may still list them; link decides on
    // those.
    const auto parent = [&](std::string_view word) {
        return conventions_.missing_parent(word) ? std::string() : std::string(word);
    };
    building.parents.emplace_back(parent(person.father), parent(person.mother));
    family.genotypes.add_person();
    return family;
}

// Both labels are looked up before either is numbered, so a half-typed genotype adds no label.
Genotype StudyBuilder::numbered(std::size_t m, std::string_view a, std::string_view b, int line) {
    LabelTable& table = labels_[m];
    const int known_a = table.find(a, conventions_);
    const int known_b = table.find(b, conventions_);
    const bool a_missing = known_a == LabelTable::kMissing;
    if (a_missing != (known_b == LabelTable::kMissing)) {
        throw ReadError{file_.at(line, "genotype " + std::string(a) + " " + std::string(b) +
                                           " is half typed: give both alleles or neither")};
    }
    if (a_missing) return {0, 0};
    // Numbered in the order met: a before b, each on its first line.
    const int number_a = known_a != 0 ? known_a : table.number(a, line);
    // number looks b up afresh, which matters when both are the same new label: for a first "5 5",
    // a gets 1, then b finds that 1 instead of a second number.
    return {number_a, known_b != 0 ? known_b : table.number(b, line)};
}

void StudyBuilder::add(const PersonWords& person) {
    StudyFamily& family = add_line(person);
    if (person.alleles.empty()) return;  // a person the subsets or a VCF leave untyped
    const std::size_t position = family.persons.size() - 1;
    for (std::size_t m = 0; m < labels_.size(); ++m) {
        const auto [a, b] = person.alleles[m];
        family.genotypes[m][position] = numbered(m, a, b, person.line);
    }
}

void StudyBuilder::add(const PersonWords& person, std::span<const std::uint8_t> codes,
                       std::span<const CodedAlleles> alleles) {
    StudyFamily& family = add_line(person);
    if (codes.empty()) return;  // a person the subsets leave untyped
    const std::size_t position = family.persons.size() - 1;
    // One slot for each of the four codes of a marker; -1 marks a code not met yet. An untyped
    // code is stored as {0, 0}, so it too is worked out once. The slots keep the first meaning, so
    // alleles must be the same for every person.
    if (coded_.empty()) coded_.assign(labels_.size(), {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}});
    for (std::size_t m = 0; m < labels_.size(); ++m) {
        // A code's labels are numbered where it is first met, as add would number them: where
        // it is met again, both are known.
        Genotype& known = coded_[m][codes[m]];
        if (known[0] < 0) {
            const auto [a, b] = alleles[m][codes[m]];
            known = numbered(m, a, b, person.line);
        }
        family.genotypes[m][position] = known;
    }
}

// Finds every parent by label, adding the parents who have no line of their own and the other
// parent of a child with one known parent, untyped founders both.
void StudyBuilder::link(Building& building, Warnings& warnings) {
    StudyFamily& family = building.family;
    // Taken before any parent is added: only persons with a line have an entry in
    // building.parents.
    const std::size_t lines = family.persons.size();
    std::vector<std::string> named;
    std::vector<std::string> one_parent;
    const auto add_person = [&](std::string id, Sex sex, Origin origin) {
        const int position = static_cast<int>(family.persons.size());
        building.position.emplace(id, position);
        family.persons.push_back({std::move(id), -1, -1, sex, origin, 0, {}});
        family.genotypes.add_person();
        return position;
    };
    for (std::size_t k = 0; k < lines; ++k) {
        const auto& [father, mother] = building.parents[k];
        const StudyPerson& child = family.persons[k];
        const auto missing = [&](const std::string& label) {
            return std::ranges::find(conventions_.missing_unless_listed, label) !=
                       conventions_.missing_unless_listed.end() &&
                   !building.position.contains(label);
        };
        // The same word in both columns is no fault when it means a missing parent.
        if (!father.empty() && father == mother && !missing(father)) {
            faults_.at(file_, child.line,
                       "father and mother of " + child.id + " are one person, " + father);
            // The child keeps -1 for both parents, and the other children are still checked.
            continue;
        }
        const auto find = [&](const std::string& label, Sex sex) {
            if (label.empty() || missing(label)) return -1;
            const auto found = building.position.find(label);
            if (found != building.position.end()) return found->second;
            // Added to the family at once, so a second child naming the same parent finds that
            // person and the warning lists the label once.
            named.push_back(label);
            return add_person(label, sex, Origin::kNamedParent);
        };
        int f = find(father, Sex::kMale);
        int m = find(mother, Sex::kFemale);
        // Afterwards a person has both parents or neither, so father == -1 alone tells a founder.
        // Each such child gets a parent of its own: children 3 and 4 with only mother 2 known get
        // "3-father" and "4-father" and become half-siblings.
        if ((f == -1) != (m == -1)) {
            one_parent.push_back(family.persons[k].id);
            // Copied, and read by index rather than through child, because add_person grows the
            // persons.
            const std::string known = family.persons[k].id;
            if (f == -1) {
                f = add_person(label_free(building.position, known + "-father"), Sex::kMale,
                               Origin::kAddedParent);
            } else {
                m = add_person(label_free(building.position, known + "-mother"), Sex::kFemale,
                               Origin::kAddedParent);
            }
        }
        family.persons[k].father = f;
        family.persons[k].mother = m;
    }
    if (!named.empty()) {
        warnings.push_back(file_.in_file(
            "family " + family.id + ": " + listing(named) +
            (named.size() == 1 ? " has no line of their own: added as an untyped founder"
                               : " have no line of their own: added as untyped "
                                 "founders")));
    }
    if (!one_parent.empty()) {
        warnings.push_back(file_.in_file("family " + family.id + ": " + listing(one_parent) +
                                         (one_parent.size() == 1 ? " has" : " have") +
                                         " one known parent: an untyped founder added as the "
                                         "other"));
    }
}

}  // namespace readers

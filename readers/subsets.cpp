/*
 * Cuts a study down to the chromosomes, markers and persons asked for. take_chromosome_list turns
 * the --chr text into number ranges and names, and the two filters load their label files into
 * sets when built, then answer by lookup. Listed codes and those of the markers pass through the
 * same number_of and plain, so different spellings of a chromosome meet. A marker that is refused
 * is dropped, but a person who is refused stays in the pedigree and is only counted, so warn
 * belongs after the last call of types.
 */
#include "subsets.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "conventions.h"
#include "maps.h"

namespace readers {

namespace {

// The numbers PLINK gives the chromosomes it names.
constexpr int kXNumber = 23;
constexpr int kYNumber = 24;
constexpr int kXYNumber = 25;
constexpr int kMTNumber = 26;

// A code in capitals, without its "chr" prefix.
std::string plain(std::string_view code) {
    std::string name(code);
    // The cast to unsigned char is needed because toupper is undefined for a negative char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A code that is just "chr" keeps its letters, since stripping it would leave an empty name;
    // "chrx" becomes "X".
    if (name.size() > 3 && name.starts_with("CHR")) name.erase(0, 3);
    return name;
}

// The number of a chromosome code (X 23, Y 24, XY 25, MT 26), -1 for another name.
int number_of(std::string_view code) {
    const std::string name = plain(code);
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The digits must fill the whole name: "chr01" gives 1, while "1A" stops before the A and goes
    // on to the named chromosomes, as do negative and overflowing numbers.
    if (!name.empty() && error == std::errc() && end == name.data() + name.size() && number >= 0) {
        return number;
    }
    switch (chromosome_kind(name)) {
        case ChromosomeKind::kX:
            return kXNumber;
        case ChromosomeKind::kY:
            return kYNumber;
        case ChromosomeKind::kPseudoautosomal:
            return kXYNumber;
        case ChromosomeKind::kMitochondrial:
            return kMTNumber;
        default:
            return -1;
    }
}

// The separator keeps pairs apart: without it, family 1 person 12 and family 11 person 2 would
// share the key 112.
std::string person_key(std::string_view family, std::string_view id) {
    return std::string(family) + '\t' + std::string(id);
}

// Every word of a file of marker names.
std::unordered_set<std::string> names_in(const std::string& path) {
    std::unordered_set<std::string> names;
    // No path and a file without words both give an empty set, so callers must test the path to
    // tell them apart.
    if (path.empty()) return names;
    TextFile file(path);
    TextLine line;
    while (file.next(line)) {
        for (const std::string_view word : line.words) names.emplace(word);
    }
    return names;
}

// The family and person of every line of a file of persons.
std::unordered_set<std::string> persons_in(const std::string& path) {
    std::unordered_set<std::string> persons;
    if (path.empty()) return persons;
    TextFile file(path);
    TextLine line;
    while (file.next(line)) {
        // Columns after the second are ignored, so a longer line such as one of a .fam file serves
        // too.
        if (line.words.size() < 2) {
            throw ReadError{file.at(line.number, "expected a family and a person label")};
        }
        persons.insert(person_key(line.words[0], line.words[1]));
    }
    return persons;
}

}  // namespace

std::string take_chromosome_list(std::string_view list, Subsets& subsets) {
    const std::string problem =
        "--chr " + std::string(list) + ": codes and ranges of numbers joined by commas, as 1-5,X";
    // Kept apart from the lists because takes asks this flag whether to look at chromosomes at
    // all.
    subsets.chromosomes_given = true;
    if (list.empty()) return problem;
    // The bound includes list.size() so that a trailing comma is caught: in "1," the second pass
    // starts at 2, finds an empty word and refuses it. Without a trailing comma, at ends one past
    // the size and the loop stops.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view word = list.substr(at, comma - at);
        at = comma + 1;
        if (word.empty()) return problem;
        const std::size_t dash = word.find('-');
        if (dash == std::string_view::npos) {
            const int number = number_of(word);
            if (number >= 0) {
                subsets.chromosome_ranges.emplace_back(number, number);
            } else {
                // Stored in the plain form, the one takes compares with.
                subsets.chromosome_names.push_back(plain(word));
            }
            continue;
        }
        const int first = number_of(word.substr(0, dash));
        const int last = number_of(word.substr(dash + 1));
        // The second test also catches an end that has no number, as -1 is below any valid start.
        // Ends may be letters: X-MT becomes 23 to 26, while 5-1 is refused.
        if (first < 0 || last < first) return problem;
        subsets.chromosome_ranges.emplace_back(first, last);
    }
    return "";
}

MarkerFilter::MarkerFilter(const Subsets& subsets)
    : subsets_(subsets), extract_(names_in(subsets.extract)), exclude_(names_in(subsets.exclude)) {}

// A marker has to pass each test, so one named in both the extract and the exclude file is left
// out.
bool MarkerFilter::takes(std::string_view chromosome, const std::string& name) const {
    if (subsets_.chromosomes_given) {
        const int number = number_of(chromosome);
        const bool listed =
            number >= 0
                ? std::ranges::any_of(subsets_.chromosome_ranges,
                                      [&](const auto& range) {
                                          return range.first <= number && number <= range.second;
                                      })
                : std::ranges::find(subsets_.chromosome_names, plain(chromosome)) !=
                      subsets_.chromosome_names.end();
        if (!listed) return false;
    }
    // Asks for the path, not the set: an extract file without names takes no marker, whereas no
    // extract file takes them all.
    if (!subsets_.extract.empty() && !extract_.contains(name)) return false;
    return !exclude_.contains(name);
}

// order holds indexes into markers, and those taken keep their sequence.
std::vector<std::size_t> MarkerFilter::cut(const std::vector<StudyMarker>& markers,
                                           const std::vector<std::size_t>& order) const {
    std::vector<std::size_t> taken;
    for (const std::size_t m : order) {
        if (takes(markers[m].chromosome, markers[m].name)) taken.push_back(m);
    }
    // Losing every marker is refused, but an order that was empty from the start passes, as for a
    // study without markers.
    if (taken.empty() && !order.empty()) {
        throw ReadError{"no marker is left by --chr, --extract and --exclude"};
    }
    return taken;
}

PersonFilter::PersonFilter(const Subsets& subsets)
    : subsets_(subsets), keep_(persons_in(subsets.keep)), remove_(persons_in(subsets.remove)) {}

// Call it once for each person: every refusal adds to the count that warn reports, so asking twice
// would count a person twice.
bool PersonFilter::types(std::string_view family, std::string_view id) {
    if (subsets_.keep.empty() && subsets_.remove.empty()) return true;
    const std::string key = person_key(family, id);
    const bool typed = (subsets_.keep.empty() || keep_.contains(key)) && !remove_.contains(key);
    untyped_ += !typed;
    return typed;
}

void PersonFilter::warn(Warnings& warnings) const {
    if (untyped_ == 0) return;
    // One count covers both files; the warning opens with the keep file when there is one.
    const std::string& file = subsets_.keep.empty() ? subsets_.remove : subsets_.keep;
    warnings.push_back(file + ": " + std::to_string(untyped_) +
                       (untyped_ == 1 ? " person" : " persons") +
                       " not kept, left in the pedigree untyped so that the relationships "
                       "through them hold");
}

}  // namespace readers

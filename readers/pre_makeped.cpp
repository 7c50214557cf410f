// The reader of the pre-makeped layout: family, person, father, mother, sex, affection, then
// two allele columns a marker, every line the same number of markers; a first line of column
// names names the markers. A pedigree alone has no allele columns, and may lack the affection.
#include <optional>
#include <string>
#include <string_view>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "readers.h"

namespace readers {

namespace {

// Family, person, father, mother, sex and affection come before the alleles.
constexpr std::size_t kLeadColumns = 6;
// A pedigree alone may leave out the affection too: family, person, father, mother and sex.
constexpr std::size_t kLeastColumns = 5;

// The number of markers a line holds, none for a line of the pedigree alone (five or six
// columns); throws ReadError when its columns cannot be alleles.
std::size_t markers_of(const TextFile& file, const TextLine& line) {
    const std::size_t columns = line.words.size();
    if (columns == kLeastColumns || columns == kLeadColumns) return 0;
    if (columns < kLeastColumns) {
        throw ReadError{file.at(line.number, std::to_string(columns) +
                                                 " columns, where family, person, father, "
                                                 "mother and sex are the least")};
    }
    if (columns < kLeadColumns + 2) {
        throw ReadError{file.at(line.number, std::to_string(columns) +
                                                 " columns, where family, person, father, "
                                                 "mother, sex, affection and two allele "
                                                 "columns are the least")};
    }
    if ((columns - kLeadColumns) % 2 != 0) {
        throw ReadError{file.at(line.number, std::to_string(columns - kLeadColumns) +
                                                 " allele columns: an odd number, where each "
                                                 "marker has two")};
    }
    return (columns - kLeadColumns) / 2;
}

// The name of a marker from the names of its two allele columns: the name both hold
// ("D1S1 D1S1"), else the first without the ending that tells it from the second ("D1S1_a
// D1S1_b", "M1a M1b", "rs5.1 rs5.2", "rs5-A rs5-B"; digits only after a separator), else the
// first as it stands.
std::string marker_name(std::string_view first, std::string_view second) {
    const std::size_t n = first.size();
    if (first == second || n < 2 || second.size() != n ||
        first.substr(0, n - 1) != second.substr(0, n - 1)) {
        return std::string(first);
    }
    std::string_view stem = first.substr(0, n - 1);
    const bool separated = stem.ends_with('_') || stem.ends_with('.') || stem.ends_with('-');
    const char a = first.back();
    const char b = second.back();
    const bool letters = (a == 'a' && b == 'b') || (a == 'A' && b == 'B');
    if (!letters && !(separated && a == '1' && b == '2')) return std::string(first);
    if (separated && stem.size() > 1) stem.remove_suffix(1);
    return std::string(stem);
}

// The markers named from the line of column names when it has the person lines' columns, else
// numbered from 1 (with a warning when the names cannot be matched to the columns).
std::vector<StudyMarker> named_markers(std::size_t markers, const std::vector<std::string>& names,
                                       int names_line, const TextFile& file, Warnings& warnings) {
    std::vector<StudyMarker> named(markers);
    if (markers == 0) return named;  // a pedigree alone: its column names name no marker
    const bool matched = names.size() == kLeadColumns + 2 * markers;
    if (!names.empty() && !matched) {
        warnings.push_back(file.at(names_line, "the line of column names has " +
                                                   std::to_string(names.size()) +
                                                   " columns, where the person lines have " +
                                                   std::to_string(kLeadColumns + 2 * markers) +
                                                   ": the markers are numbered 1, 2, ..."));
    }
    for (std::size_t m = 0; m < markers; ++m) {
        named[m].name =
            matched ? marker_name(names[kLeadColumns + 2 * m], names[kLeadColumns + 2 * m + 1])
                    : std::to_string(m + 1);
    }
    return named;
}

// The persons of the file, read line by line: a line that cannot be read is noted in faults
// and the next one read, so that every faulty line is named.
Study read_file(const std::string& pedfile, const ReadOptions& options, Warnings& warnings,
                Faults& faults) {
    TextFile file(pedfile);
    const Conventions& conventions = options.conventions;
    std::optional<StudyBuilder> builder;
    std::size_t markers = 0;
    int first_line = 0;
    std::vector<std::string> names;
    int names_line = 0;
    std::vector<std::pair<std::string_view, std::string_view>> alleles;
    PersonFilter persons(options.subsets);
    TextLine line;
    for (bool first = true; file.next(line); first = false) {
        if (first && column_names(line, kSexColumn, conventions)) {
            names.assign(line.words.begin(), line.words.end());
            names_line = line.number;
            continue;
        }
        try {
            const std::size_t count = markers_of(file, line);
            if (!builder) {
                markers = count;
                first_line = line.number;
                builder.emplace(file, markers, conventions, faults);
            } else if (count != markers) {
                throw ReadError{file.at(line.number, std::to_string(count) +
                                                         " markers, where line " +
                                                         std::to_string(first_line) + " has " +
                                                         std::to_string(markers))};
            }
            PersonWords person = person_words(file, line, conventions, faults);
            // A pedigree alone of five columns has no affection.
            if (line.words.size() >= kLeadColumns) person.affection = line.words[kLeadColumns - 1];
            alleles.clear();
            for (std::size_t m = 0; m < markers; ++m) {
                alleles.emplace_back(line.words[kLeadColumns + 2 * m],
                                     line.words[kLeadColumns + 2 * m + 1]);
            }
            if (persons.types(person.family, person.id)) person.alleles = alleles;
            builder->add(person);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    faults.refuse_if_any();
    if (!builder) throw ReadError{file.in_file("no person lines")};
    std::vector<StudyMarker> named = named_markers(markers, names, names_line, file, warnings);
    for (StudyMarker& marker : named) marker.x_linked = options.x_linked;
    std::vector<std::size_t> order(markers);
    for (std::size_t m = 0; m < markers; ++m) order[m] = m;
    persons.warn(warnings);
    order = chosen_markers(named, order, options.map, options.subsets, warnings, faults);
    Study study = finished_study(*builder, named, order, options.freq, options.frequencies, file,
                                 warnings, faults);
    return study;
}

}  // namespace

ReadResult read_pre_makeped(const std::string& pedfile, const ReadOptions& options,
                            Warnings& warnings) {
    Faults faults;
    try {
        return read_file(pedfile, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

}  // namespace readers

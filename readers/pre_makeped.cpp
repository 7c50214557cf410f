// The reader of the pre-makeped layout: family, person, father, mother, sex, affection, then
// two allele columns a marker, every line the same number of markers.
#include <optional>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "readers.h"

namespace readers {

namespace {

// Family, person, father, mother, sex and affection come before the alleles.
constexpr std::size_t kLeadColumns = 6;

// The number of markers a line holds; throws ReadError when its columns cannot be alleles.
std::size_t markers_of(const TextFile& file, const TextLine& line) {
    const std::size_t columns = line.words.size();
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

// The persons of the file, read line by line: a line that cannot be read is noted in faults
// and the next one read, so that every faulty line is named.
Study read_file(const std::string& pedfile, const ReadOptions& options, Warnings& warnings,
                Faults& faults) {
    TextFile file(pedfile);
    const Conventions& conventions = options.conventions;
    std::optional<StudyBuilder> builder;
    std::size_t markers = 0;
    int first_line = 0;
    std::vector<std::pair<std::string_view, std::string_view>> alleles;
    PersonFilter persons(options.subsets);
    TextLine line;
    for (bool first = true; file.next(line); first = false) {
        if (first && column_names(line, kSexColumn, conventions)) continue;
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
            alleles.clear();
            for (std::size_t m = 0; m < markers; ++m) {
                alleles.emplace_back(line.words[kLeadColumns + 2 * m],
                                     line.words[kLeadColumns + 2 * m + 1]);
            }
            if (persons.types(person.family, person.id)) person.alleles = alleles;
            builder->add(person);
        } catch (const ReadError& error) {
            faults.add(line.number, error);
        }
    }
    faults.refuse_if_any();
    if (!builder) throw ReadError{file.in_file("no person lines")};
    std::vector<StudyMarker> named(markers);
    std::vector<std::size_t> order(markers);
    for (std::size_t m = 0; m < markers; ++m) {
        named[m].name = std::to_string(m + 1);
        order[m] = m;
    }
    persons.warn(warnings);
    order = chosen_markers(named, order, options.map, options.subsets, warnings, faults);
    Study study = builder->finish(named, order, warnings);
    std::vector<GivenFrequencies> given;
    if (!options.freq.empty()) {
        given = given_frequencies(options.freq, study.markers, warnings, faults);
    }
    set_alleles(study, builder->labels(), given, options.frequencies, file, warnings, faults);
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

// The reader of PLINK's text layout: PREFIX.map (chromosome, name, optional centimorgans,
// base-pair position) and PREFIX.ped (family, individual, paternal, maternal, sex, phenotype,
// then an allele pair a marker of the map).
#include <charconv>
#include <numeric>

#include "alleles.h"
#include "assemble.h"
#include "maps.h"
#include "readers.h"

namespace readers {

namespace {

constexpr std::size_t kLeadColumns = 6;

std::vector<StudyMarker> read_map(const std::string& path, Faults& faults) {
    TextFile file(path);
    std::vector<StudyMarker> markers;
    TextLine line;
    while (file.next(line)) {
        const std::size_t n = line.words.size();
        long long bp = 0;
        const std::string_view word = n == 3 || n == 4 ? line.words[n - 1] : std::string_view();
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), bp);
        if (word.empty() || error != std::errc() || end != word.data() + word.size()) {
            faults.at(file, line.number,
                      "expected chromosome, marker, (centimorgans,) base-pair position");
            continue;
        }
        StudyMarker& marker = markers.emplace_back();
        marker.chromosome = line.words[0];
        marker.name = line.words[1];
        marker.position = static_cast<double>(bp);
        marker.has_position = true;
        marker.x_linked = x_chromosome(marker.chromosome);
    }
    faults.refuse_if_any();
    if (markers.empty()) throw ReadError{file.in_file("no marker lines")};
    return markers;
}

// The study of the two files; every faulty line of a file is noted in faults before the
// file is refused.
Study read_files(const std::string& prefix, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    const std::vector<StudyMarker> markers = read_map(prefix + ".map", faults);
    TextFile file(prefix + ".ped");
    const Conventions& conventions = options.conventions;
    StudyBuilder builder(file, markers.size(), conventions, faults);
    const std::size_t columns = kLeadColumns + 2 * markers.size();
    std::vector<std::pair<std::string_view, std::string_view>> alleles;
    TextLine line;
    for (bool first = true; file.next(line); first = false) {
        if (first && column_names(line, kSexColumn, conventions)) continue;
        if (line.words.size() != columns) {
            faults.at(file, line.number,
                      std::to_string(line.words.size()) + " columns, where the " +
                          std::to_string(markers.size()) + " markers of " + prefix + ".map make " +
                          std::to_string(columns));
            continue;
        }
        PersonWords person = person_words(file, line, conventions, faults);
        alleles.clear();
        for (std::size_t m = 0; m < markers.size(); ++m) {
            alleles.emplace_back(line.words[kLeadColumns + 2 * m],
                                 line.words[kLeadColumns + 2 * m + 1]);
        }
        person.alleles = alleles;
        try {
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    faults.refuse_if_any();
    Study study = builder.finish(markers, map_order(markers), warnings);
    set_alleles(study, builder.labels(), {}, options.frequencies, file, warnings, faults);
    return study;
}

}  // namespace

ReadResult read_plink(const std::string& prefix, const ReadOptions& options, Warnings& warnings) {
    Faults faults;
    try {
        return read_files(prefix, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

}  // namespace readers

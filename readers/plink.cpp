// The reader of PLINK's text layout: PREFIX.map (chromosome, name, optional centimorgans,
// base-pair position) and PREFIX.ped (family, individual, paternal, maternal, sex, phenotype,
// then an allele pair a marker of the map).
#include <charconv>
#include <numeric>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"
#include "maps.h"
#include "readers.h"

namespace readers {

namespace {

constexpr std::size_t kLeadColumns = 6;

// The markers of the map, one a column of the .ped, and in order those analysed: a marker of
// negative position, which PLINK leaves out, is left out with one warning of their count.
std::vector<StudyMarker> read_map(const std::string& path, std::vector<std::size_t>& order,
                                  Warnings& warnings, Faults& faults) {
    TextFile file(path);
    std::vector<StudyMarker> markers;
    std::unordered_map<std::string, int> first_line;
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
        const auto [first, fresh] = first_line.try_emplace(std::string(line.words[1]), line.number);
        if (!fresh) {
            faults.at(file, line.number,
                      "marker " + first->first + " is listed again (first on line " +
                          std::to_string(first->second) + ")");
            continue;
        }
        StudyMarker& marker = markers.emplace_back();
        marker.chromosome = line.words[0];
        marker.name = line.words[1];
        marker.position = static_cast<double>(bp);
        marker.has_position = true;
        marker.x_linked = chromosome_kind(marker.chromosome) == ChromosomeKind::kX;
    }
    faults.refuse_if_any();
    std::vector<std::size_t> placed;
    for (const std::size_t m : map_order(markers)) {
        if (markers[m].position >= 0.0) placed.push_back(m);
    }
    const std::size_t negative = markers.size() - placed.size();
    if (placed.empty() && !markers.empty()) {
        throw ReadError{file.in_file("every marker has a negative position, which leaves it out")};
    }
    if (negative > 0) {
        warnings.push_back(file.in_file(std::to_string(negative) +
                                        (negative == 1 ? " marker" : " markers") +
                                        " of negative position left out, as PLINK leaves them"));
    }
    order = analysed_markers(markers, placed, file, warnings);
    return markers;
}

// The study of the two files; every faulty line of a file is noted in faults before the
// file is refused.
Study read_files(const std::string& prefix, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    std::vector<std::size_t> order;
    const std::vector<StudyMarker> markers = read_map(prefix + ".map", order, warnings, faults);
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
    Study study = builder.finish(markers, order, warnings);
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

// The reader of PLINK's text layout: PREFIX.map (chromosome, name, optional centimorgans,
// base-pair position) and PREFIX.ped (family, individual, paternal, maternal, sex, phenotype,
// then an allele pair a marker of the map); and the marker lists of the .map and the .bim.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "maps.h"
#include "plink_markers.h"
#include "readers.h"

namespace readers {

namespace {

constexpr std::size_t kLeadColumns = 6;
constexpr std::size_t kBimColumns = 6;

// The words of a marker line: 3 or 4 on a .map, 6 on a .bim.
bool marker_columns(std::size_t words, bool bim) {
    return bim ? words == kBimColumns : words == 3 || words == 4;
}

}  // namespace

PlinkMarkers read_plink_markers(const std::string& path, bool bim, Warnings& warnings,
                                Faults& faults) {
    TextFile file(path);
    PlinkMarkers list;
    std::vector<StudyMarker>& markers = list.markers;
    std::vector<double> centimorgans;
    std::unordered_map<std::string, int> first_line;
    TextLine line;
    while (file.next(line)) {
        const std::size_t n = line.words.size();
        long long bp = 0;
        double cm = 0.0;
        const bool fits = marker_columns(n, bim);
        const std::string_view word = fits ? line.words[bim ? 3 : n - 1] : std::string_view();
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), bp);
        const std::string_view cm_word = fits && n >= 4 ? line.words[2] : std::string_view("0");
        const auto [cm_end, cm_error] =
            std::from_chars(cm_word.data(), cm_word.data() + cm_word.size(), cm);
        if (word.empty() || error != std::errc() || end != word.data() + word.size() ||
            cm_error != std::errc() || cm_end != cm_word.data() + cm_word.size() ||
            !std::isfinite(cm)) {
            faults.at(file, line.number,
                      bim ? "expected chromosome, marker, centimorgans, base-pair position and "
                            "two alleles"
                          : "expected chromosome, marker, (centimorgans,) base-pair position");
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
        centimorgans.push_back(cm);
        if (bim) list.alleles.push_back({std::string(line.words[4]), std::string(line.words[5])});
    }
    faults.refuse_if_any();
    // An empty .map with a .ped of six columns is a pedigree alone; a .bed holds markers.
    if (markers.empty() && bim) throw ReadError{file.in_file("no marker lines")};
    // The base pairs decide which markers PLINK leaves out, before any position is replaced.
    std::vector<char> negative_bp;
    for (const StudyMarker& marker : markers) negative_bp.push_back(marker.position < 0.0);
    if (std::ranges::any_of(centimorgans, [](double cm) { return cm != 0.0; })) {
        for (std::size_t m = 0; m < markers.size(); ++m) markers[m].position = centimorgans[m];
        list.cm_per_unit = 1.0;
    }
    std::vector<std::size_t> placed;
    for (const std::size_t m : map_order(markers)) {
        if (negative_bp[m] == 0) placed.push_back(m);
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
    list.order = analysed_markers(markers, placed, file, warnings);
    return list;
}

KeptLines fam_lines(TextFile& file, Faults& faults) {
    KeptLines lines;
    TextLine line;
    while (file.next(line)) {
        if (line.words.size() != kLeadColumns) {
            faults.at(file, line.number,
                      std::to_string(line.words.size()) +
                          " columns, where family, person, father, mother, sex and phenotype "
                          "make 6");
            continue;
        }
        lines.keep(line);
    }
    faults.refuse_if_any();
    if (lines.lines().empty()) throw ReadError{file.in_file("no person lines")};
    return lines;
}

Study finished_plink_study(StudyBuilder& builder, const std::vector<StudyMarker>& markers,
                           double cm_per_unit, const PersonFilter& persons,
                           const ReadOptions& options, const TextFile& file, Warnings& warnings,
                           Faults& faults) {
    faults.refuse_if_any();
    persons.warn(warnings);
    std::vector<std::size_t> order(markers.size());
    std::iota(order.begin(), order.end(), 0);
    Study study = finished_study(builder, markers, order, options.freq, options.frequencies, file,
                                 warnings, faults);
    // A map given with the set places the markers in cM.
    study.cm_per_unit = options.map.empty() ? cm_per_unit : 1.0;
    return study;
}

namespace {

// The study of the two files; every faulty line of a file is noted in faults before the
// file is refused.
Study read_files(const std::string& prefix, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    PlinkMarkers list = read_plink_markers(prefix + ".map", false, warnings, faults);
    std::vector<StudyMarker>& all = list.markers;
    const std::vector<std::size_t> chosen =
        chosen_markers(all, list.order, options.map, options.subsets, warnings, faults);
    // Only the genotypes of the markers chosen are held: a subset of a large file takes the
    // memory of the subset alone.
    std::vector<StudyMarker> markers;
    for (const std::size_t m : chosen) markers.push_back(all[m]);
    PersonFilter persons(options.subsets);
    TextFile file(prefix + ".ped");
    const Conventions& conventions = options.conventions;
    StudyBuilder builder(file, markers.size(), conventions, faults);
    const std::size_t columns = kLeadColumns + 2 * all.size();
    std::vector<std::pair<std::string_view, std::string_view>> alleles;
    TextLine line;
    for (bool first = true; file.next(line); first = false) {
        if (first && column_names(line, kSexColumn, conventions)) continue;
        if (line.words.size() != columns) {
            faults.at(file, line.number,
                      std::to_string(line.words.size()) + " columns, where the " +
                          std::to_string(all.size()) + " markers of " + prefix + ".map make " +
                          std::to_string(columns));
            continue;
        }
        PersonWords person = person_words(file, line, conventions, faults);
        person.affection = line.words[kLeadColumns - 1];
        alleles.clear();
        for (const std::size_t m : chosen) {
            alleles.emplace_back(line.words[kLeadColumns + 2 * m],
                                 line.words[kLeadColumns + 2 * m + 1]);
        }
        if (persons.types(person.family, person.id)) person.alleles = alleles;
        try {
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    return finished_plink_study(builder, markers, list.cm_per_unit, persons, options, file,
                                warnings, faults);
}

}  // namespace

ReadResult read_plink(const std::string& prefix, const ReadOptions& options, Warnings& warnings) {
    // The binary set under the prefix, given as the text one, is named with its option.
    if (::access((prefix + ".map").c_str(), F_OK) != 0 &&
        ::access((prefix + ".bed").c_str(), F_OK) == 0) {
        return ReadError{prefix + ".map: cannot open: " + std::strerror(ENOENT) + "; " + prefix +
                         ".bed is PLINK's binary set: read it with --bfile " + prefix};
    }
    Faults faults;
    try {
        return read_files(prefix, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

}  // namespace readers

// The reader of MERLIN's layout: the data file names the pedigree file's columns after the
// first five (A affection, T trait, C covariate, M marker, S or S<n> skipped, E the end; Z
// zygosity is refused), the map file gives CHROMOSOME MARKER POSITION and the frequency file
// "M name" followed by "F f1 f2 ..." or "A label f" lines. In the pedigree file a / parts the
// columns after the first five as a blank does ("1/2", "2/ 2"), and a line "end" ends it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "maps.h"
#include "readers.h"

namespace readers {

namespace {

constexpr std::size_t kLeadColumns = 5;
// How far given frequencies may sum from 1 before the rescaling is worth a warning, unless the
// rounding of the digits they are written with allows more.
constexpr double kSumSlack = 1e-6;

// One column group of the pedigree file as the data file describes it.
struct Column {
    bool marker = false;    // two alleles
    std::size_t width = 1;  // the columns a skipped group takes
};

// The columns the data file's items take after the first five.
std::size_t columns_taken(const std::vector<Column>& columns) {
    std::size_t taken = 0;
    for (const Column& column : columns) taken += column.marker ? 2 : column.width;
    return taken;
}

// The whole word must be a finite number: "1.5x" is refused, and so are "inf" and "nan", which
// from_chars itself accepts.
std::optional<double> number_of(std::string_view word) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// True when word is "end", in any case: the line that ends a pedigree file.
bool end_word(std::string_view word) {
    return word.size() == 3 && (word[0] | 0x20) == 'e' && (word[1] | 0x20) == 'n' &&
           (word[2] | 0x20) == 'd';
}

// Every faulty line of the data file is noted in faults before it is refused.
void read_data_file(const std::string& path, std::vector<Column>& items,
                    std::vector<StudyMarker>& markers, Faults& faults) {
    TextFile file(path);
    TextLine line;
    std::unordered_map<std::string, int> marker_lines;
    // The columns of the items so far, which no line longer than kMaxLineBytes could hold.
    std::size_t columns = 0;
    while (file.next(line)) {
        try {
            const std::string_view type = line.words[0];
            if (type == "E" || type == "e") break;
            if (line.words.size() < 2) {
                throw ReadError{
                    file.at(line.number, "item " + std::string(type) + " without a name")};
            }
            Column column;
            if (type == "M" || type == "m") {
                column.marker = true;
                const auto [first, fresh] =
                    marker_lines.try_emplace(std::string(line.words[1]), line.number);
                if (!fresh) {
                    throw ReadError{file.at(line.number, "marker " + first->first +
                                                             " is named again (first on line " +
                                                             std::to_string(first->second) + ")")};
                }
                markers.push_back({std::string(line.words[1]), "", 0.0, false, false, {}, {}});
            } else if (type == "Z" || type == "z") {
                // Twins read as full sibs would be a wrong result, so the column is refused.
                throw ReadError{file.at(
                    line.number, "item Z " + std::string(line.words[1]) +
                                     ": a zygosity column, which is not supported (twins would "
                                     "be read as full sibs); write S in its place to skip it")};
            } else if (type.size() > 1 && (type[0] == 'S' || type[0] == 's')) {
                const std::string_view digits = type.substr(1);
                std::size_t width = 0;
                const auto [end, error] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), width);
                if (error == std::errc::result_out_of_range ||
                    (error == std::errc() && end == digits.data() + digits.size() &&
                     width > kMaxLineBytes - columns)) {
                    throw ReadError{file.at(line.number, "item " + std::string(type) +
                                                             ": more columns than a line may "
                                                             "hold")};
                }
                if (error != std::errc() || end != digits.data() + digits.size() || width < 1) {
                    throw ReadError{file.at(
                        line.number,
                        "item " + std::string(type) + ": S takes a whole number of columns")};
                }
                column.width = width;
            } else if (type.size() != 1 ||
                       std::string_view("ATCSatcs").find(type[0]) == std::string_view::npos) {
                throw ReadError{file.at(
                    line.number, "item " + std::string(type) + ", where A, T, C, M, S or E stand")};
            }
            columns += column.marker ? 2 : column.width;
            items.push_back(column);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    faults.refuse_if_any();
}

// Places each marker on the map; those the map does not hold are left out with a warning, and
// so are those of the Y and MT (see analysed_markers). A marker placed twice is refused.
std::vector<std::size_t> read_map_file(const std::string& path, std::vector<StudyMarker>& markers,
                                       Warnings& warnings, Faults& faults) {
    TextFile file(path);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t m = 0; m < markers.size(); ++m) index.emplace(markers[m].name, m);
    std::vector<int> lines(markers.size(), 0);
    TextLine line;
    for (bool first = true; file.next(line); first = false) {
        const std::optional<double> position =
            line.words.size() >= 3 ? number_of(line.words[2]) : std::nullopt;
        if (!position) {
            if (first) continue;  // CHROMOSOME MARKER POSITION
            faults.at(file, line.number, "expected CHROMOSOME MARKER POSITION");
            continue;
        }
        const auto found = index.find(std::string(line.words[1]));
        if (found == index.end()) continue;
        int& first_line = lines[found->second];
        if (first_line != 0) {
            faults.at(file, line.number,
                      "marker " + found->first + " is placed again (first on line " +
                          std::to_string(first_line) + ")");
            continue;
        }
        first_line = line.number;
        StudyMarker& marker = markers[found->second];
        marker.chromosome = line.words[0];
        marker.position = *position;
        marker.has_position = true;
        marker.x_linked = chromosome_kind(marker.chromosome) == ChromosomeKind::kX;
    }
    faults.refuse_if_any();
    std::vector<std::size_t> order;
    std::string unmapped;
    for (const std::size_t m : map_order(markers)) {
        if (markers[m].has_position) {
            order.push_back(m);
        } else {
            unmapped += " " + markers[m].name;
        }
    }
    if (order.empty() && !markers.empty()) {
        throw ReadError{file.in_file("holds none of the data file's markers")};
    }
    if (!unmapped.empty()) {
        warnings.push_back(
            file.in_file("has no line for marker" +
                         std::string(unmapped.find(' ', 1) == std::string::npos ? "" : "s") +
                         unmapped + ": left out"));
    }
    return analysed_markers(markers, order, file, warnings);
}

// Half the last unit a frequency is written to ("0.333333": 5e-7), the most its rounding moved
// it; 0 for a whole number or a number without a decimal point, taken as written exactly.
double rounding_of(std::string_view word) {
    const std::size_t exponent_at = word.find_first_of("eE");
    const std::string_view mantissa = word.substr(0, exponent_at);
    const std::size_t point = mantissa.find('.');
    if (point == std::string_view::npos) return 0.0;
    int exponent = 0;
    if (exponent_at != std::string_view::npos) {
        const std::string_view digits = word.substr(exponent_at + 1);
        const std::size_t skip = digits.starts_with('+') ? 1 : 0;
        std::from_chars(digits.data() + skip, digits.data() + digits.size(), exponent);
    }
    const auto decimals = static_cast<int>(mantissa.size() - point - 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// What the frequency file gives one marker while it is read.
struct FrequencyBlock {
    int line = 0;                                     // the marker's M line; 0 when none
    std::unordered_map<std::string, int> label_line;  // each allele's line
    double rounding = 0.0;                            // how far the written sum may be from 1
    bool refused = false;                             // an allele given twice: no sum to check
};

// The frequencies of the markers the frequency file lists, by the study's marker order; a
// marker or an allele given twice, and frequencies that are not finite or whose sum is not,
// are refused.
std::vector<GivenFrequencies> read_frequency_file(const std::string& path,
                                                  const std::vector<StudyMarker>& markers,
                                                  Warnings& warnings, Faults& faults) {
    TextFile file(path);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t m = 0; m < markers.size(); ++m) index.emplace(markers[m].name, m);
    std::vector<GivenFrequencies> given(markers.size());
    std::vector<FrequencyBlock> blocks(markers.size());
    GivenFrequencies* current = nullptr;
    FrequencyBlock* block = nullptr;
    TextLine line;
    while (file.next(line)) {
        try {
            const std::string_view type = line.words[0];
            if (type == "M" || type == "m") {
                if (line.words.size() != 2) {
                    throw ReadError{file.at(line.number, "expected M and the marker's name")};
                }
                const auto found = index.find(std::string(line.words[1]));
                current = found == index.end() ? nullptr : &given[found->second];
                block = found == index.end() ? nullptr : &blocks[found->second];
                if (block != nullptr && block->line != 0) {
                    const int first = block->line;
                    current = nullptr;
                    block = nullptr;
                    throw ReadError{file.at(line.number, "marker " + found->first +
                                                             " is given frequencies twice (also "
                                                             "on line " +
                                                             std::to_string(first) + ")")};
                }
                if (current != nullptr) {
                    *current = {{}, {}, {}, path};
                    block->line = line.number;
                }
                continue;
            }
            const bool single = type == "A" || type == "a";
            if (!single && type != "F" && type != "f") {
                throw ReadError{file.at(line.number, "a line of type " + std::string(type) +
                                                         ", where M, F or A stand")};
            }
            if (single && line.words.size() != 3) {
                throw ReadError{file.at(line.number,
                                        "expected A, the allele's label and its "
                                        "frequency")};
            }
            for (std::size_t k = single ? 2 : 1; k < line.words.size(); ++k) {
                const std::optional<double> f = number_of(line.words[k]);
                if (!f || *f < 0.0) {
                    throw ReadError{file.at(line.number, "frequency " + std::string(line.words[k]) +
                                                             " is not a number of 0 or more")};
                }
                if (current == nullptr) continue;
                std::string label = single ? std::string(line.words[1])
                                           : std::to_string(current->labels.size() + 1);
                const auto [first, fresh] = block->label_line.try_emplace(label, line.number);
                if (!fresh) {
                    block->refused = true;
                    throw ReadError{
                        file.at(line.number, "allele " + label + " of marker " +
                                                 markers[current - given.data()].name +
                                                 " is given a frequency twice (also on line " +
                                                 std::to_string(first->second) + ")")};
                }
                current->labels.push_back(std::move(label));
                current->frequencies.push_back(*f);
                current->lines.push_back(line.number);
                block->rounding += rounding_of(line.words[k]);
            }
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    std::size_t rescaled = 0;
    std::string first_rescaled;
    int first_rescaled_line = 0;
    for (std::size_t m = 0; m < markers.size(); ++m) {
        GivenFrequencies& g = given[m];
        if (g.labels.empty() || blocks[m].refused) continue;
        const int at = blocks[m].line;
        const double sum = std::accumulate(g.frequencies.begin(), g.frequencies.end(), 0.0);
        if (!std::isfinite(sum)) {
            faults.at(file, at,
                      "the frequencies of marker " + markers[m].name +
                          " sum past the largest number held");
            continue;
        }
        if (sum <= 0.0) {
            faults.at(file, at, "the frequencies of marker " + markers[m].name + " sum to 0");
            continue;
        }
        // Values rounded to the digits written may sum to 1 only within their rounding.
        if (std::abs(sum - 1.0) > std::max(kSumSlack, blocks[m].rounding)) {
            if (rescaled++ == 0 || at < first_rescaled_line) {
                first_rescaled_line = at;
                first_rescaled = "the frequencies of marker " + markers[m].name + " sum to " +
                                 std::to_string(sum);
            }
        }
        for (double& f : g.frequencies) f /= sum;
    }
    if (rescaled > 0) {
        warnings.push_back(
            file.at(first_rescaled_line,
                    first_rescaled + ": rescaled to sum to 1" +
                        (rescaled == 1 ? ""
                                       : ", as are those of " + std::to_string(rescaled - 1) +
                                             (rescaled == 2 ? " more marker" : " more markers"))));
    }
    faults.refuse_if_any();
    return given;
}

// The marker words of one pedigree line as the data file lays them out, the columns after the
// first five parted at blanks and at every /, as MERLIN parts them: "1/2", "1 / 2" and "2/ 2"
// are two alleles, and "1/", "/" or "1/2/3" for one genotype shift the columns after it, which
// their count then refuses.
// taken: the columns the data file's items take after the first five.
void marker_words(const TextFile& file, const TextLine& line, const std::vector<Column>& columns,
                  std::size_t taken, std::vector<std::string_view>& items,
                  std::vector<std::pair<std::string_view, std::string_view>>& alleles) {
    items.clear();
    for (std::size_t k = kLeadColumns; k < line.words.size(); ++k) {
        std::string_view word = line.words[k];
        // Looked for in the word's few bytes, without a call to the library's search.
        for (auto slash = std::ranges::find(word, '/'); slash != word.end();
             slash = std::ranges::find(word, '/')) {
            const auto before = static_cast<std::size_t>(slash - word.begin());
            if (before > 0) items.push_back(word.substr(0, before));
            word.remove_prefix(before + 1);
        }
        if (!word.empty()) items.push_back(word);
    }
    if (items.size() != taken) {
        throw ReadError{file.at(line.number, std::to_string(kLeadColumns + items.size()) +
                                                 " columns (a / parting two), where the data "
                                                 "file's items take " +
                                                 std::to_string(kLeadColumns + taken))};
    }
    alleles.clear();
    std::size_t at = 0;
    for (const Column& column : columns) {
        if (column.marker) alleles.emplace_back(items[at], items[at + 1]);
        at += column.marker ? 2 : column.width;
    }
}

// The study of the files; each file's faulty lines are noted in faults before it is refused.
Study read_files(const MerlinFiles& files, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    std::vector<Column> columns;
    std::vector<StudyMarker> markers;
    read_data_file(files.dat, columns, markers, faults);
    std::vector<std::size_t> order(markers.size());
    std::iota(order.begin(), order.end(), 0);
    if (!files.map.empty()) order = read_map_file(files.map, markers, warnings, faults);
    order = chosen_markers(markers, order, "", options.subsets, warnings, faults);
    // Only the genotypes of the markers chosen are held: a subset of a large file takes the
    // memory of the subset alone.
    std::vector<StudyMarker> chosen;
    for (const std::size_t m : order) chosen.push_back(markers[m]);
    PersonFilter persons(options.subsets);

    TextFile file(files.ped);
    // QTDT's and MERLIN's files write an unknown parent as x too, where no person is x.
    Conventions conventions = options.conventions;
    conventions.missing_unless_listed.emplace_back("x");
    StudyBuilder builder(file, chosen.size(), conventions, faults);
    const std::size_t taken = columns_taken(columns);
    std::vector<std::string_view> items;
    items.reserve(taken);
    std::vector<std::pair<std::string_view, std::string_view>> alleles;
    std::vector<std::pair<std::string_view, std::string_view>> chosen_alleles(chosen.size());
    TextLine line;
    int end_line = 0;
    for (bool first = true; file.next(line); first = false) {
        try {
            if (end_line != 0) {
                throw ReadError{file.at(line.number, "a line after the end line (line " +
                                                         std::to_string(end_line) + ")")};
            }
            if (line.words.size() == 1 && end_word(line.words[0])) {
                end_line = line.number;
                continue;
            }
            if (first && column_names(line, kSexColumn, conventions)) continue;
            if (line.words.size() < kLeadColumns) {
                throw ReadError{file.at(line.number, std::to_string(line.words.size()) +
                                                         " columns, where family, person, father, "
                                                         "mother and sex are the least")};
            }
            PersonWords person = person_words(file, line, conventions, faults);
            marker_words(file, line, columns, taken, items, alleles);
            for (std::size_t k = 0; k < order.size(); ++k) chosen_alleles[k] = alleles[order[k]];
            if (persons.types(person.family, person.id)) person.alleles = chosen_alleles;
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    faults.refuse_if_any();
    persons.warn(warnings);
    std::iota(order.begin(), order.end(), 0);
    Study study = finished_study(builder, chosen, order, files.freq, options.frequencies, file,
                                 warnings, faults);
    return study;
}

}  // namespace

std::vector<std::size_t> place_on_map(const std::string& path, std::vector<StudyMarker>& markers,
                                      Warnings& warnings, Faults& faults) {
    return read_map_file(path, markers, warnings, faults);
}

std::vector<GivenFrequencies> given_frequencies(const std::string& path,
                                                const std::vector<StudyMarker>& markers,
                                                Warnings& warnings, Faults& faults) {
    return read_frequency_file(path, markers, warnings, faults);
}

ReadResult read_merlin(const MerlinFiles& files, const ReadOptions& options, Warnings& warnings) {
    Faults faults;
    try {
        return read_files(files, options, warnings, faults);
    } catch (const ReadError& error) {
        // Joins faults noted but not yet refused to the error that stopped the read. refuse_if_any
        // empties faults before it throws, so no message appears twice.
        return faults.with(error);
    }
}

}  // namespace readers

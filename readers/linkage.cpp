// The reader of the linked layout: the data file read first, for the columns each line must
// hold; then the person lines, whose pedigree and person numbers the makeped tail may name.
#include "linkage.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"

namespace readers {

namespace {

// Pedigree, person, father, mother, first child, next paternal and maternal sib, sex, proband.
constexpr std::size_t kLeadColumns = 9;
constexpr std::size_t kLinkedSexColumn = 7;
constexpr std::size_t kProbandColumn = 8;
// The words of the tail makeped writes after the loci: "Ped:" NAME "Per:" NAME.
constexpr std::size_t kTailWords = 4;

// The markers of a data file, the numbered-allele loci in chromosome order, and where their
// alleles stand on a pedigree line.
struct LinkedMarkers {
    std::vector<StudyMarker> markers;
    std::vector<std::size_t> columns;  // of each marker's first allele
    std::vector<GivenFrequencies> given;
    std::size_t width = kLeadColumns;  // the columns of a line, the loci's all counted
};

LinkedMarkers linked_markers(const LinkageData& data) {
    LinkedMarkers linked;
    std::vector<std::size_t> starts;  // the first column of each locus, in file order
    for (const LinkageLocus& locus : data.loci) {
        starts.push_back(linked.width);
        linked.width += locus.columns;
    }
    for (const std::size_t k : data.order) {
        const LinkageLocus& locus = data.loci[k];
        if (locus.type != LocusType::kNumbered) continue;
        StudyMarker& marker = linked.markers.emplace_back();
        marker.name = locus.name.empty() ? std::to_string(linked.markers.size()) : locus.name;
        marker.x_linked = data.sex_linked;
        marker.chromosome = data.sex_linked ? "X" : "";
        linked.columns.push_back(starts[k]);
        GivenFrequencies& given = linked.given.emplace_back();
        for (std::size_t a = 1; a <= locus.frequencies.size(); ++a) {
            given.labels.push_back(std::to_string(a));
            given.lines.push_back(locus.frequency_line);
        }
        given.frequencies = locus.frequencies;
        given.file = data.file;
    }
    return linked;
}

bool makeped_tail(const TextLine& line, std::size_t columns) {
    return line.words.size() == columns + kTailWords && line.words[columns] == "Ped:" &&
           line.words[columns + 2] == "Per:";
}

// Refuses an allele that is no number from 0 (untyped) to the alleles the locus declares.
void check_allele(const TextFile& file, const TextLine& line, std::string_view word,
                  std::size_t alleles, const std::string& marker, const std::string& data,
                  Faults& faults) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        faults.at(file, line.number,
                  "allele " + std::string(word) + " at marker " + marker +
                      ": the linked layout numbers alleles from 1, 0 untyped");
    } else if (value > alleles) {
        faults.at(file, line.number,
                  "allele " + std::string(word) + " at marker " + marker + " is past the " +
                      std::to_string(alleles) + " alleles " + data + " declares");
    }
}

// The person lines of the file, each checked against the columns the data file declares; kept
// until every line is read, as makeped's tail may name a parent whose own line comes later.
KeptLines person_lines(TextFile& file, const LinkedMarkers& linked, const LinkageData& data,
                       Faults& faults) {
    KeptLines lines;
    for (TextLine line; file.next(line);) {
        if (line.words.size() < linked.width) {
            faults.at(file, line.number,
                      std::to_string(line.words.size()) + " columns, where the nine of the " +
                          "linked layout and the loci " + data.file + " declares make " +
                          std::to_string(linked.width));
            continue;
        }
        for (std::size_t m = 0; m < linked.markers.size(); ++m) {
            for (std::size_t side = 0; side < 2; ++side) {
                check_allele(file, line, line.words[linked.columns[m] + side],
                             linked.given[m].labels.size(), linked.markers[m].name, data.file,
                             faults);
            }
        }
        lines.keep(line);
    }
    faults.refuse_if_any();
    if (lines.lines().empty()) throw ReadError{file.in_file("no person lines")};
    return lines;
}

// The names makeped's tail gives the pedigrees and persons of the linked layout's numbers.
class TailNames {
  public:
    // The names of lines, each of which has the tail after its columns; a pedigree named two
    // ways is noted in faults.
    TailNames(const TextFile& file, const std::vector<TextLine>& lines, std::size_t columns,
              Faults& faults) {
        for (const TextLine& line : lines) {
            const std::vector<std::string_view>& words = line.words;
            const auto [at, fresh] = families_.emplace(words[0], words[columns + 1]);
            if (!fresh && at->second != words[columns + 1]) {
                faults.at(file, line.number,
                          "pedigree " + std::string(words[0]) + " is named " +
                              std::string(words[columns + 1]) + " here, " +
                              std::string(at->second) + " before");
            }
            persons_.emplace(key(words[0], words[1]), words[columns + 3]);
        }
    }
    std::string_view family(std::string_view pedigree) const { return families_.at(pedigree); }
    // A person's name, a parent's too; a number without a line of its own, or 0, stays.
    std::string_view person(std::string_view pedigree, std::string_view person) const {
        const auto found = persons_.find(key(pedigree, person));
        return found == persons_.end() ? person : found->second;
    }

  private:
    static std::string key(std::string_view pedigree, std::string_view person) {
        return std::string(pedigree) + " " + std::string(person);
    }
    std::unordered_map<std::string_view, std::string_view> families_;  // by pedigree number
    std::unordered_map<std::string, std::string_view> persons_;        // by key
};

// LINKAGE writes a person who breaks a loop twice, both lines with one proband number of 2
// or more, the copy a founder: here they are one person again, the line with parents kept.
class LoopBreakers {
  public:
    // The breakers of lines; two lines of one number both with parents, or with other
    // genotypes, are noted in faults.
    LoopBreakers(const TextFile& file, const std::vector<TextLine>& lines,
                 const LinkedMarkers& linked, Faults& faults)
        : dropped_(lines.size(), 0) {
        std::unordered_map<std::string, std::vector<std::size_t>> numbers;  // by pedigree
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string_view proband = lines[k].words[kProbandColumn];
            int value = 0;
            const auto [end, error] =
                std::from_chars(proband.data(), proband.data() + proband.size(), value);
            if (error == std::errc() && end == proband.data() + proband.size() && value >= 2) {
                numbers[key(lines[k].words[0], proband)].push_back(k);
            }
        }
        const auto founder = [&](std::size_t k) {
            return lines[k].words[2] == "0" && lines[k].words[3] == "0";
        };
        for (const auto& [number, copies] : numbers) {
            if (copies.size() < 2) continue;
            std::optional<std::size_t> with_parents;
            for (const std::size_t k : copies) {
                if (founder(k)) continue;
                if (with_parents) {
                    faults.at(file, lines[k].number,
                              "loop breaker " + std::string(lines[k].words[kProbandColumn]) +
                                  " has parents on line " +
                                  std::to_string(lines[*with_parents].number) +
                                  " too: one of its lines is the copy, a founder");
                } else {
                    with_parents = k;
                }
            }
            const std::size_t kept = with_parents.value_or(copies[0]);
            for (const std::size_t k : copies) {
                if (k == kept) continue;
                for (std::size_t m = 0; m < linked.markers.size(); ++m) {
                    const std::size_t at = linked.columns[m];
                    if (lines[k].words[at] != lines[kept].words[at] ||
                        lines[k].words[at + 1] != lines[kept].words[at + 1]) {
                        faults.at(file, lines[k].number,
                                  "the copy of loop breaker " +
                                      std::string(lines[k].words[kProbandColumn]) +
                                      " differs from line " + std::to_string(lines[kept].number) +
                                      " at marker " + linked.markers[m].name);
                    }
                }
                dropped_[k] = 1;
                same_.emplace(key(lines[k].words[0], lines[k].words[1]), lines[kept].words[1]);
            }
        }
    }
    // Whether the line at k is a copy, left out.
    bool dropped(std::size_t k) const { return dropped_[k] != 0; }
    // The number of the person a number of pedigree stands for: a copy's, its breaker's.
    std::string_view person(std::string_view pedigree, std::string_view number) const {
        const auto found = same_.find(key(pedigree, number));
        return found == same_.end() ? number : found->second;
    }

  private:
    static std::string key(std::string_view pedigree, std::string_view number) {
        return std::string(pedigree) + " " + std::string(number);
    }
    std::vector<char> dropped_;
    std::unordered_map<std::string, std::string_view> same_;
};

Study read_files(const LinkageFiles& files, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    const LinkageData data = read_linkage_data(files.dat);
    const LinkedMarkers linked = linked_markers(data);
    TextFile file(files.ped);
    const KeptLines kept = person_lines(file, linked, data, faults);
    const std::vector<TextLine>& lines = kept.lines();

    // The tail names the persons only when every line has it; else the numbers stand.
    int unread = 0;
    int first_unread = 0;
    bool named = true;
    for (const TextLine& line : lines) {
        named = named && makeped_tail(line, linked.width);
        if (line.words.size() > linked.width && unread++ == 0) first_unread = line.number;
    }
    if (unread > 0 && !named) {
        warnings.push_back(file.in_file(
            std::to_string(unread) + (unread == 1 ? " line holds" : " lines hold") +
            " words past the columns of the loci " + data.file + " declares, from line " +
            std::to_string(first_unread) + " on: left unread"));
    }
    std::optional<TailNames> names;
    if (named) names.emplace(file, lines, linked.width, faults);
    const LoopBreakers breakers(file, lines, linked, faults);
    faults.refuse_if_any();

    // LINKAGE knows one code of a missing parent or allele, 0.
    const Conventions linkage{{"0"}, {"0"}};
    const std::size_t markers = linked.markers.size();
    StudyBuilder builder(file, markers, linkage, faults);
    std::vector<std::pair<std::string_view, std::string_view>> alleles(markers);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (breakers.dropped(k)) continue;
        const TextLine& line = lines[k];
        const std::vector<std::string_view>& words = line.words;
        const auto name = [&](std::string_view number) {
            number = breakers.person(words[0], number);
            return names && number != "0" ? names->person(words[0], number) : number;
        };
        try {
            PersonWords person{line.number,
                               names ? names->family(words[0]) : words[0],
                               name(words[1]),
                               name(words[2]),
                               name(words[3]),
                               Sex::kUnknown,
                               {},
                               {}};
            if (!read_sex(words[kLinkedSexColumn], linkage, person.sex)) {
                faults.at(file, line.number,
                          "sex " + std::string(words[kLinkedSexColumn]) +
                              ", where 1 is male, 2 female and 0 unknown");
            }
            for (std::size_t m = 0; m < markers; ++m) {
                alleles[m] = {words[linked.columns[m]], words[linked.columns[m] + 1]};
            }
            person.alleles = alleles;
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(file, line.number, error);
        }
    }
    faults.refuse_if_any();
    std::vector<std::size_t> order(markers);
    for (std::size_t m = 0; m < markers; ++m) order[m] = m;
    Study study = builder.finish(linked.markers, order, warnings);
    set_alleles(study, builder.labels(), linked.given, options.frequencies, file, warnings, faults);
    return study;
}

}  // namespace

ReadResult read_linkage(const LinkageFiles& files, const ReadOptions& options, Warnings& warnings) {
    Faults faults;
    try {
        return read_files(files, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

void hint_linked_layout(const std::string& pedfile, ReadError& error) {
    try {
        TextFile file(pedfile);
        TextLine line;
        if (!file.next(line) || line.words.size() < kLeadColumns + 2) return;
        for (std::size_t k = 0; k < kLeadColumns; ++k) {
            const std::string_view word = line.words[k];
            if (word.find_first_not_of("0123456789") != std::string_view::npos) return;
        }
        error.messages.push_back(file.in_file(
            "its first line starts with nine columns of numbers, as in the LINKAGE linked layout: "
            "read it with -p " +
            pedfile + " --linkage-dat DATAFILE"));
    } catch (const ReadError&) {
        // A file that cannot be read again is refused as it was.
    }
}

void append_linked_columns(std::string& line, const LinkedColumns& columns) {
    for (const int number :
         {columns.pedigree, columns.person, columns.father, columns.mother, columns.first_child,
          columns.next_patsib, columns.next_matsib, columns.sex, columns.proband}) {
        char text[16];
        std::snprintf(text, sizeof text, "%2d ", number);
        line += text;
    }
}

}  // namespace readers

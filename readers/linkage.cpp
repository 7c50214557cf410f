// The reader of the linked layout: the data file read first, for the columns each line must
// hold; then the person lines, whose pedigree and person numbers the makeped tail may name.
#include "linkage.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"

namespace readers {

namespace {

// Pedigree, person, father, mother, first child, next paternal and maternal sib, sex, proband.
constexpr std::size_t kLeadColumns = 9;
constexpr std::size_t kSexColumn = 7;
// The words of the tail makeped writes after the loci: "Ped:" NAME "Per:" NAME.
constexpr std::size_t kTailWords = 4;

// A numbered-allele locus of the data file as a marker of the study.
struct MarkerColumn {
    std::size_t column = 0;  // of its first allele
    std::size_t alleles = 0;
};

// One person line, kept until every line is read: the tail's names may name a parent whose
// own line comes later.
struct LinkedLine {
    TextLine line;
    bool named = false;  // the makeped tail stands after the loci
};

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

Study read_files(const LinkageFiles& files, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    const LinkageData data = read_linkage_data(files.dat);
    std::vector<std::size_t> starts;  // the first column of each locus, in file order
    std::size_t columns = kLeadColumns;
    for (const LinkageLocus& locus : data.loci) {
        starts.push_back(columns);
        columns += locus.columns;
    }
    std::vector<StudyMarker> markers;
    std::vector<MarkerColumn> marker_columns;
    std::vector<GivenFrequencies> given;
    for (const std::size_t k : data.order) {
        const LinkageLocus& locus = data.loci[k];
        if (locus.type != LocusType::kNumbered) continue;
        StudyMarker& marker = markers.emplace_back();
        marker.name = locus.name.empty() ? std::to_string(markers.size()) : locus.name;
        marker.x_linked = data.sex_linked;
        marker.chromosome = data.sex_linked ? "X" : "";
        marker_columns.push_back({starts[k], locus.frequencies.size()});
        GivenFrequencies& g = given.emplace_back();
        for (std::size_t a = 1; a <= locus.frequencies.size(); ++a) {
            g.labels.push_back(std::to_string(a));
            g.lines.push_back(locus.frequency_line);
        }
        g.frequencies = locus.frequencies;
        g.file = data.file;
    }

    TextFile file(files.ped);
    std::vector<LinkedLine> lines;
    int first_unread = 0;
    int unread = 0;
    for (TextLine line; file.next(line);) {
        if (line.words.size() < columns) {
            faults.at(file, line.number,
                      std::to_string(line.words.size()) + " columns, where the nine of the " +
                          "linked layout and the loci " + data.file + " declares make " +
                          std::to_string(columns));
            continue;
        }
        for (std::size_t m = 0; m < markers.size(); ++m) {
            for (std::size_t side = 0; side < 2; ++side) {
                check_allele(file, line, line.words[marker_columns[m].column + side],
                             marker_columns[m].alleles, markers[m].name, data.file, faults);
            }
        }
        if (line.words.size() > columns && unread++ == 0) first_unread = line.number;
        const bool named = makeped_tail(line, columns);
        lines.push_back({std::move(line), named});
    }
    faults.refuse_if_any();
    if (lines.empty()) throw ReadError{file.in_file("no person lines")};

    // The tail names the persons only when every line has it; else the numbers stand.
    bool named = true;
    for (const LinkedLine& linked : lines) named = named && linked.named;
    if (unread > 0 && !named) {
        warnings.push_back(file.in_file(
            std::to_string(unread) + (unread == 1 ? " line holds" : " lines hold") +
            " words past the columns of the loci " + data.file + " declares, from line " +
            std::to_string(first_unread) + " on: left unread"));
    }
    std::unordered_map<std::string_view, std::string_view> family_names;  // by pedigree number
    std::unordered_map<std::string, std::string_view> person_names;       // "PEDIGREE PERSON"
    const auto key = [](std::string_view pedigree, std::string_view person) {
        return std::string(pedigree) + " " + std::string(person);
    };
    if (named) {
        for (const LinkedLine& linked : lines) {
            const std::vector<std::string_view>& words = linked.line.words;
            const auto [at, fresh] = family_names.emplace(words[0], words[columns + 1]);
            if (!fresh && at->second != words[columns + 1]) {
                faults.at(file, linked.line.number,
                          "pedigree " + std::string(words[0]) + " is named " +
                              std::string(words[columns + 1]) + " here, " +
                              std::string(at->second) + " before");
            }
            person_names.emplace(key(words[0], words[1]), words[columns + 3]);
        }
        faults.refuse_if_any();
    }
    const auto name_of = [&](std::string_view pedigree, std::string_view person) {
        if (!named || person == "0") return person;
        const auto found = person_names.find(key(pedigree, person));
        return found == person_names.end() ? person : found->second;
    };

    // LINKAGE knows one code of a missing parent or allele, 0.
    const Conventions linkage{{"0"}, {"0"}};
    StudyBuilder builder(file, markers.size(), linkage, faults);
    std::vector<std::pair<std::string_view, std::string_view>> alleles(markers.size());
    for (const LinkedLine& linked : lines) {
        const TextLine& line = linked.line;
        try {
            PersonWords person{line.number,
                               named ? family_names.at(line.words[0]) : line.words[0],
                               name_of(line.words[0], line.words[1]),
                               name_of(line.words[0], line.words[2]),
                               name_of(line.words[0], line.words[3]),
                               Sex::kUnknown,
                               {}};
            if (!read_sex(line.words[kSexColumn], linkage, person.sex)) {
                faults.at(file, line.number,
                          "sex " + std::string(line.words[kSexColumn]) +
                              ", where 1 is male, 2 female and 0 unknown");
            }
            for (std::size_t m = 0; m < markers.size(); ++m) {
                alleles[m] = {line.words[marker_columns[m].column],
                              line.words[marker_columns[m].column + 1]};
            }
            person.alleles = alleles;
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(line.number, error);
        }
    }
    faults.refuse_if_any();
    std::vector<std::size_t> order(markers.size());
    for (std::size_t m = 0; m < markers.size(); ++m) order[m] = m;
    Study study = builder.finish(markers, order, warnings);
    set_alleles(study, builder.labels(), given, options.frequencies, file, warnings, faults);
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

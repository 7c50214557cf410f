#include "exchange.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "errors.h"
#include "linkage.h"
#include "signals.h"

namespace duokin {

namespace {

// The names and messages that differ between the two cases.
struct CaseFiles {
    const char* data;     // the working copy moved to "datafile.dat"
    const char* output;   // what "outfile.dat" becomes
    const char* unknown;  // the first command
    const char* rename_in_failed;
    const char* rename_back_failed;
    const char* rename_output_failed;
    const char* open_output_failed;
    std::array<const char*, 3> missing;  // by slot
};

constexpr CaseFiles kExpectedFiles = {
    "exp.tmp",
    "outfile.exp",
    "unknown > linkage.out",
    "Could not rename exp.tmp to datafile.dat",
    "Could not rename datafile.dat to exp.tmp",
    "Could not rename outfile.dat to outfile.exp",
    "Could not open file outfile.exp",
    {"Could not read NORMAL line from outfile.exp",
     "Could not read HETEROZYGOTE line from outfile.exp",
     "Could not read HOMOZYGOTE line from outfile.exp"},
};

constexpr CaseFiles kObservedFiles = {
    "obs.tmp",
    "outfile.obs",
    "unknown >> linkage.out",
    "Could not rename obs.tmp to datafile.dat",
    "Could not rename datafile.dat to obs.tmp",
    "Could not rename outfile.dat to outfile.obs",
    "Could not open file outfile.obs",
    {"Could not read NORMAL line from outfile.obs",
     "Could not read HETEROZYGOTE line from outfile.obs",
     "Could not read HOMOZYGOTE line from outfile.obs"},
};

const CaseFiles& files_of(Case which) {
    return which == Case::kExpected ? kExpectedFiles : kObservedFiles;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - at;
}

// "%f" on what follows the white space: sign, digits with an optional point, an exponent.
bool scan_float(std::string_view text, float& value) {
    std::size_t end = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const std::size_t sign = end;
    std::size_t digits = count_digits(text, end);
    end += digits;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = count_digits(text, end + 1);
        digits += fraction;
        end += 1 + fraction;
    }
    // A lone sign or point has no digit and is refused here, as are inf and nan; past this line
    // text[0] exists.
    if (digits == 0) return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        // The exponent counts only when a digit follows: "1.5e+" keeps end at 3 and reads 1.5.
        if (count_digits(text, exponent) > 0) end = exponent + count_digits(text, exponent);
    }
    // from_chars takes a minus sign but no plus sign.
    const char* first = text.data() + (text[0] == '+' ? sign : 0);
    float parsed = 0.0F;
    const auto [ptr, error] = std::from_chars(first, text.data() + end, parsed);
    // A number beyond the range of float, such as 1e99, fails here and value keeps what it had.
    if (error != std::errc()) return false;
    value = parsed;
    return true;
}

}  // namespace

// A blank run in the pattern matches any white space, none included: "NORMAL               : %f"
// reads 0.25 from "NORMAL : 0.25" and from "NORMAL: 0.25". Text after the number is ignored, and
// value is written only on success.
bool scan_carrier_value(std::string_view line, std::string_view pattern, float& value) {
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        if (pattern.substr(p) == "%f") {
            while (at < line.size() && is_space(line[at])) ++at;
            return scan_float(line.substr(at), value);
        }
        if (pattern[p] == ' ') {
            while (p < pattern.size() && pattern[p] == ' ') ++p;
            while (at < line.size() && is_space(line[at])) ++at;
            continue;
        }
        if (at >= line.size() || line[at] != pattern[p]) return false;
        ++at;
        ++p;
    }
    return false;
}

void write_pedfile(std::span<const Person> persons, int first, int second, Case which) {
    File out = open_file("pedfile.dat", "w");
    if (!out) fatal("Could not open file pedfile.dat");
    for (int i = 0; i < static_cast<int>(persons.size()); ++i) {
        const Person& p = persons[i];
        const int proband = i == first ? 1 : (p.proband == 1 ? 0 : p.proband);
        const int pair = i == second ? 2 : 0;
        std::string line;
        readers::append_linked_columns(line, {p.ped, p.id, p.father, p.mother, p.first_child,
                                              p.next_patsib, p.next_matsib, p.sex, proband});
        // The marker's alleles, all one allele in the expected case, then the pair locus.
        line += which == Case::kExpected ? "1 1" : p.alleles;
        std::fprintf(out.get(), "%s %2d\n", line.c_str(), pair);
    }
    close_written(out, "pedfile.dat");
}

Sharing read_carrier_lines(std::FILE* output) {
    // -1 marks a value not found, and run_linkage makes a slot left at it fatal. A line whose
    // number cannot be scanned leaves its slot as it was.
    Sharing slots = {-1.0F, -1.0F, -1.0F};
    for (std::string line; read_piece(output, line);) {
        const std::string_view text = line;
        if (text.starts_with("HOMO")) {
            scan_carrier_value(text, "HOMOZYGOTE CARRIER   : %f", slots[2]);
        } else if (text.starts_with("HETE")) {
            scan_carrier_value(text, "HETEROZYGOTE CARRIER : %f", slots[1]);
        } else if (text.starts_with("NORM")) {
            scan_carrier_value(text, "NORMAL               : %f", slots[0]);
        } else if (text.starts_with("MALE CARRIER")) {
            scan_carrier_value(text, "MALE CARRIER         : %f", slots[1]);
            slots[2] = 0.0F;  // a man carries one copy or none
        }
    }
    return slots;
}

void remove_exchange_leftovers() {
    std::remove("datafile.dat");
    // Removed first, so that an output of an earlier exchange is never read for this one: unknown
    // may leave its pedigree for mlink in ipedfile.dat, and a program that writes none must not
    // find the last exchange's.
    std::remove("outfile.dat");
    // check_run takes this file's presence as the sign that unknown wrote it, which a leftover
    // would spoil.
    std::remove("ipedfile.dat");
}

namespace {

// The pair as the report names it, by its positions, with its pedigree and case.
std::string pair_name(std::span<const Person> persons, int first, int second, Case which) {
    // Positions count from 1, the smaller first: first 4 and second 1 give "pair 2 5".
    return "pair " + std::to_string(std::min(first, second) + 1) + " " +
           std::to_string(std::max(first, second) + 1) + " of pedigree " +
           std::to_string(persons[0].ped) +
           (which == Case::kExpected ? ", expected case" : ", observed case");
}

// A run that did not end as a run of the program ends: the exchange is given up, its data file
// back under its own name, and the failure named with the program and the pair.
void check_run(int status, const char* program, const std::string& pair) {
    std::string what;
    if (status == -1) {
        what = std::string("Could not start ") + program + " at ";
    } else if (const int signal = ending_signal(status); signal != 0) {
        what = std::string(program) + " was ended by signal " + std::to_string(signal) + " at ";
    } else {
        return;
    }
    {
        const StopSignalsHeld held;
        abandon_exchange();
    }
    fatal(what, pair);
}

// Rename and note happen under one hold, so a stop signal cannot act between them on a note that
// disagrees with the files. moved_in is the data file's own name while there is something to undo,
// and null once there is not.
void move_file(const char* from, const char* to, const char* moved_in, const char* failed) {
    const StopSignalsHeld held;
    const bool moved = std::rename(from, to) == 0;
    note_data_file_moved_in(moved ? moved_in : nullptr);
    if (!moved) fatal(failed);
}

}  // namespace

Sharing run_linkage(std::span<const Person> persons, int first, int second, Case which,
                    const CommandRunner& run) {
    const CaseFiles& files = files_of(which);
    write_pedfile(persons, first, second, which);

    remove_exchange_leftovers();
    // From here to the output's rename a signal puts the data file back and drops the output.
    move_file(files.data, "datafile.dat", files.data, files.rename_in_failed);
    // Removed in both cases, so the observed case's >> also starts a new file; mlink then appends
    // to what unknown wrote.
    std::remove("linkage.out");
    const std::string pair = pair_name(persons, first, second, which);
    check_run(run(files.unknown), "unknown", pair);
    check_run(run("mlink >> linkage.out"), "mlink", pair);
    // The note still names the data file after this move, because outfile.dat has to be dropped on
    // a signal until its own rename clears the note.
    move_file("datafile.dat", files.data, files.data, files.rename_back_failed);
    std::remove(files.output);
    move_file("outfile.dat", files.output, nullptr, files.rename_output_failed);

    const File output = open_file(files.output, "r");
    if (!output) fatal(files.open_output_failed);
    const Sharing slots = read_carrier_lines(output.get());
    // Slot 2 comes first, so an output without any carrier line is reported as lacking HOMOZYGOTE.
    // After a MALE CARRIER line that slot is 0, and the check goes on to slot 1.
    for (int slot : {2, 1, 0}) {
        if (slots[slot] == -1.0F) fatal(files.missing[slot]);
    }
    for (const float value : slots) {
        if (static_cast<double>(value) <= kRoundingBelowZero) {
            fatal(std::string("mlink gave a probability below zero in ") + files.output + " at ",
                  pair);
        }
    }
    return slots;
}

PairValues run_pair(std::span<const Person> persons, MemberPair pair, const CommandRunner& run) {
    PairValues values;
    // Both cases use the same working file names, so they run one after the other; a fatal
    // expected case leaves the observed one unrun.
    values.expected = run_linkage(persons, pair.first, pair.second, Case::kExpected, run);
    values.observed = run_linkage(persons, pair.first, pair.second, Case::kObserved, run);
    return values;
}

void SerialLinkage::queue(const PedigreePtr& persons) { pairs_.push(persons); }

// Needs a queued pair to be left, as the result of pop is dereferenced directly.
PairValues SerialLinkage::next() {
    const std::optional<QueuedPair> next = pairs_.pop();
    return run_pair(*next->persons, next->pair, run_);
}

}  // namespace duokin

#include "report.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "errors.h"
#include "signals.h"

namespace duokin {

SharingTable::SharingTable(int n, const char* name) : width_(static_cast<std::size_t>(n)) {
    const std::size_t rows = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    try {
        cells_.assign(rows * width_, Sharing{});
    } catch (const std::bad_alloc&) {
        fatal(name == std::string_view("kept_es") ? "Out of memory making kept_es"
                                                  : "Out of memory making kept_os");
    }
}

std::array<int, 2> order_members(std::span<const Person> persons, int i, int j) {
    const std::optional<MemberPair> pair = member_order(persons, i, j);
    if (!pair) fatal("Loop has been broken at affected person");
    return {pair->first, pair->second};
}

namespace {

// A value just below zero is the rounding of mlink's five decimals (or of the builtin's
// arithmetic): it is shown as 0.000, never as -0.000, in every column it reaches.
double shown(float value) {
    const double widened = static_cast<double>(value);
    return widened <= 0.0 && widened > kRoundingBelowZero ? 0.0 : widened;
}

// Longest line of a block: four floats printed whole (up to 44 characters each) and two ints.
constexpr std::size_t kLineCapacity = 256;

void append_line(std::string& block, const char* format, auto... values) {
    char line[kLineCapacity];
    const int length = std::snprintf(line, sizeof line, format, values...);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof line) {
        fatal("Could not write file ", "duokin.out");
    }
    block.append(line, static_cast<std::size_t>(length));
}

std::string format_block(std::span<const Person> persons, const SharingTable& kept_es,
                         const SharingTable& kept_os) {
    const int n = static_cast<int>(persons.size());
    // The lines of the pairs: 36 characters each below 100 persons and values of 0 to 1.
    constexpr std::size_t kPairLine = 36;
    std::string block;
    block.reserve(kPairLine * static_cast<std::size_t>(n) * static_cast<std::size_t>(n) / 2 + 128);
    append_line(block, "PED#:  %4d  #IND in PED:  %4d\n\n", persons[0].ped, n);
    block += "Pair IDs  p[0]  p[1]  p[2]  kinship\n";
    block += "-----------------------------------\n";
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const Sharing& es = kept_es.at(i, j);
            const Sharing& os = kept_os.at(i, j);
            const double kinship = 0.5 * shown(es[1]) + shown(es[2]);
            append_line(block, "%2d %2d :  %04.3f %04.3f %04.3f   %04.3f\n", i + 1, j + 1,
                        shown(os[0]), shown(os[1]), shown(os[2]), kinship);
        }
    }
    return block;
}

// The block goes out in one write, which a signal does not split. A full disk is found at the
// block it refuses, and what of that block reached the file is cut off again, so that a reader
// never meets half a pedigree.
void write_block(Analysis& analysis, const std::string& block) {
    const StopSignalsHeld held;
    std::FILE* fsav = analysis.fsav;
    const bool written = std::fwrite(block.data(), 1, block.size(), fsav) == block.size() &&
                         std::fflush(fsav) == 0 && !std::ferror(fsav);
    if (!written) {
        [[maybe_unused]] const int cut = ::ftruncate(::fileno(fsav), analysis.report_end);
        fatal("Could not write file ", "duokin.out");
    }
    analysis.report_end += static_cast<off_t>(block.size());
}

}  // namespace

int do_one_ped(Analysis& analysis, std::span<const Person> persons) {
    if (analysis.ped_num == kMaxPedigrees) {
        fatal("duokin analyses at most 99 pedigrees in one run; this is one more: pedigree ",
              std::to_string(persons[0].ped));
    }
    analysis.res[++analysis.ped_num] = persons[0].ped;
    const int n = static_cast<int>(persons.size());
    std::printf("\n\nPedigree %d has %d affected members: %d pairs\n",
                analysis.res[analysis.ped_num], n, (n - 1) * n / 2);
    SharingTable kept_es(n, "kept_es");
    SharingTable kept_os(n, "kept_os");
    std::printf("Performing ibd calculations. Please wait...\n");
    std::fflush(stdout);

    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            order_members(persons, i, j);
            const PairValues values = analysis.source.next();
            kept_es.at(i, j) = values.expected;
            kept_os.at(i, j) = values.observed;
        }
    }
    write_block(analysis, format_block(persons, kept_es, kept_os));
    return 1;
}

namespace {

void report_oldest(Analysis& analysis) {
    const PedigreePtr oldest = analysis.pending.front();
    do_one_ped(analysis, *oldest);
    analysis.pending.pop_front();
}

// The reader's handler: the pedigree goes to the source at once, and the oldest pedigrees are
// reported while the source wants no more. A pedigree beyond the run's limit is not queued: the
// report stops at it.
void take_pedigree(Analysis& analysis, std::span<const Person> persons, bool& reporting) {
    PedigreePtr copy;
    try {
        copy = std::make_shared<const std::vector<Person>>(persons.begin(), persons.end());
        analysis.pending.push_back(copy);
    } catch (const std::bad_alloc&) {
        fatal("Out of memory");
    }
    if (analysis.ped_num + static_cast<int>(analysis.pending.size()) <= kMaxPedigrees) {
        analysis.source.queue(copy);
    }
    reporting = true;
    while (!analysis.pending.empty() &&
           (!analysis.source.wants_more() ||
            analysis.ped_num + static_cast<int>(analysis.pending.size()) > kMaxPedigrees)) {
        report_oldest(analysis);
    }
    reporting = false;
}

void read_and_report(Analysis& analysis, std::FILE* pedigrees) {
    bool reporting = false;
    try {
        do_all_peds(pedigrees, [&](std::span<const Person> persons) {
            take_pedigree(analysis, persons, reporting);
        });
    } catch (const FatalError&) {
        // The reader stopped at a line after the pending pedigrees: they come first, as they
        // would in a run that reports each pedigree before reading on.
        if (!reporting) {
            while (!analysis.pending.empty()) report_oldest(analysis);
        }
        throw;
    }
    while (!analysis.pending.empty()) report_oldest(analysis);
}

}  // namespace

int analyse_pedigrees(Analysis& analysis, std::FILE* pedigrees) {
    try {
        read_and_report(analysis, pedigrees);
    } catch (...) {
        analysis.source.finish();
        throw;
    }
    analysis.source.finish();
    return 1;
}

}  // namespace duokin

// duocheck: every pair of members of each family tested over many markers against the
// relationship its pedigree states; writes PREFIX.rel, PREFIX.mendel and PREFIX.svg.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gzip_stream.h"
#include "options.h"
#include "outputs.h"
#include "pair_test.h"
#include "program_frame.h"
#include "progress_line.h"
#include "run_log.h"
#include "standard_descriptors.h"
#include "streamed_outputs.h"
#include "study_input.h"
#include "study_panel.h"
#include "svg.h"
#include "writers.h"

namespace {

using namespace duocheck;

// Pairs tested and written at a time: enough to keep every thread busy, few enough that a
// block's pairs, results and lines take some megabytes.
constexpr std::size_t kPairsPerBlock = 16384;

// The flagged pairs, in pair order: all that is kept of the pairs once their lines are written,
// besides the drawing's counts.
struct Flagged {
    std::vector<PairToTest> pairs;
    std::vector<PairResult> results;
};

// The standard output's text: the flagged pairs, then one line of what was tested, what was
// left out and why, what was found.
std::string summary_text(const CheckData& data, std::size_t pairs, const Flagged& flagged,
                         const Options& o) {
    std::string text;
    const std::vector<std::size_t> order = flagged_order(flagged.results);
    for (std::size_t k : order) {
        text += flagged_line(data.names, flagged.pairs[k], flagged.results[k]);
    }
    char part[256];
    std::snprintf(part, sizeof part, "duocheck: %zu pair%s tested over %zu marker%s", pairs,
                  pairs == 1 ? "" : "s", data.panel.markers, data.panel.markers == 1 ? "" : "s");
    text += part;
    if (data.close > 0) {
        std::snprintf(part, sizeof part, " (%zu more left out as closer than %g cM to one used)",
                      data.close, o.min_distance);
        text += part;
    }
    if (data.in_ld > 0) {
        std::snprintf(part, sizeof part,
                      " (%zu more left out in linkage disequilibrium, r^2 above %g)", data.in_ld,
                      *o.ld_prune);
        text += part;
    }
    if (data.x_linked > 0) {
        std::snprintf(part, sizeof part, " (%zu on the X left out)", data.x_linked);
        text += part;
    }
    std::snprintf(part, sizeof part,
                  ", %zu flagged (likelihood ratio %g or more); %zu Mendelian error%s\n",
                  order.size(), o.test.threshold, data.mendel.size(),
                  data.mendel.size() == 1 ? "" : "s");
    return text + part;
}

// The input file that names the markers, or would.
std::string marker_file(const Options& o) {
    switch (o.layout) {
        case Layout::kMerlin:
            return o.merlin.dat;
        case Layout::kPlink:
            return o.plink + ".map";
        case Layout::kPlinkBed:
            return o.bfile + ".bim";
        case Layout::kVcf:
            return o.vcf;
        case Layout::kLinkage:
            return o.linkage_dat;
        case Layout::kPreMakeped:
            break;
    }
    return o.pedfile;
}

// A table written whole: gzip-compressed when asked, its name with ".gz".
OutputFile table(const std::string& name, const std::string& text, bool gzip) {
    if (!gzip) return {name, text};
    return {name + ".gz", corvane::gzip_member(text)};
}

// Tests the pairs a block at a time, in pair order, each block's lines appended to the table
// as soon as it is done; returns the flagged pairs and fills the drawing.
Flagged test_and_write(const CheckData& data, const Options& o, StreamedOutputs& outputs,
                       Drawing& drawing) {
    PairSource source(data.families, o.between);
    PairsProgress progress(source.total(), o.quiet);
    Flagged flagged;
    std::vector<PairToTest> block;
    std::size_t done = 0;
    while (source.next(block, kPairsPerBlock)) {
        const std::vector<PairResult> results =
            test_pairs(data.panel, block, o.test, o.threads_to_run(),
                       [&](std::size_t here) { progress.update(done + here); });
        outputs.append(rel_lines(data.names, block, results, o.between));
        for (std::size_t k = 0; k < block.size(); ++k) {
            drawing.add(block[k], results[k]);
            if (results[k].flagged) {
                flagged.pairs.push_back(block[k]);
                flagged.results.push_back(results[k]);
            }
        }
        done += block.size();
    }
    return flagged;
}

int check(const Options& o, const std::string& command) {
    readers::Warnings warnings;
    corvane::ProgressLine reading(o.quiet);
    readers::ReadResult read = readers::read_study(
        o, warnings, [&](const std::string& path, std::uint64_t bytes, std::uint64_t size) {
            corvane::draw_reading(reading, "duocheck", path, bytes, size);
        });
    reading.clear();
    corvane::RunLog log("duocheck", command, readers::input_files(o));
    for (const std::string& warning : warnings) {
        log.print(stderr, "duocheck: warning: " + warning + "\n");
    }
    if (const auto* error = std::get_if<readers::ReadError>(&read)) {
        for (const std::string& message : error->messages) {
            std::fprintf(stderr, "duocheck: %s\n", message.c_str());
        }
        return 1;
    }
    const readers::Study& study = std::get<readers::Study>(read);
    if (study.markers.empty()) {
        std::fprintf(stderr,
                     "duocheck: %s: no markers, and a pair is tested on its genotypes (duoscan "
                     "writes the sharing that the pedigree alone gives)\n",
                     marker_file(o).c_str());
        return 1;
    }
    const MarkerChoice choice{o.min_distance, study.cm_per_unit, o.ld_prune};
    auto prepared = check_data(study, choice);
    if (const auto* problem = std::get_if<std::string>(&prepared)) {
        std::fprintf(stderr, "duocheck: %s\n", problem->c_str());
        return 1;
    }
    read = readers::Study{};
    const CheckData& data = std::get<CheckData>(prepared);
    if (data.unchecked > 0) {
        log.print(stderr, "duocheck: warning: " + std::to_string(data.unchecked) +
                              " family-marker" + (data.unchecked == 1 ? "" : "s") +
                              " not checked for Mendelian errors across the nuclear families "
                              "that untyped persons join: more alleles shown there or loop "
                              "states than the builtin engine takes\n");
    }
    if (data.unplaced && data.panel.markers > 1) {
        // Markers of one region tell the same thing over and over: the evidence counts many
        // times, and true pairs look related otherwise.
        log.print(stderr, "duocheck: warning: no map gives the " +
                              std::to_string(data.panel.markers) +
                              " markers positions, so they are taken as unlinked; linked "
                              "markers inflate the likelihood ratios: give a map\n");
    }
    // The table is written as the pairs are done: one that cannot be made, or that takes no
    // more, ends the run with its message, and nothing is left of it.
    std::optional<StreamedOutputs> outputs;
    Drawing drawing;
    Flagged flagged;
    try {
        outputs.emplace(o.prefix + (o.gzip ? ".rel.gz" : ".rel"), o.gzip);
        outputs->append(rel_header(o.between));
        flagged = test_and_write(data, o, *outputs, drawing);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "duocheck: %s\n", error.what());
        return 1;
    }
    const std::string summary =
        summary_text(data, PairSource(data.families, o.between).total(), flagged, o);
    log.note(summary);
    const std::vector<OutputFile> others = {
        table(o.prefix + ".mendel", mendel_text(data.names, data.mendel), o.gzip),
        {o.prefix + ".svg", drawing.text(data.names, flagged.pairs, flagged.results)},
        {o.prefix + ".log", log.text()},
    };
    if (const std::string failure = outputs->finish(others); !failure.empty()) {
        std::fprintf(stderr, "duocheck: %s\n", failure.c_str());
        return 1;
    }
    std::fputs(summary.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "duocheck: cannot write the standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command_line = read_command_line(argc, argv);
    const corvane::ProgramTexts texts{"duocheck", help_text(), kUsage};
    if (const std::optional<int> status =
            corvane::answer_before_run(command_line.action, texts, command_line.problem)) {
        return *status;
    }
    if (!corvane::open_standard_descriptors()) {
        std::fprintf(stderr, "duocheck: cannot open /dev/null for a closed standard stream: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return corvane::guarded_run(
        "duocheck", [&] { return check(command_line.options, corvane::command_text(argc, argv)); },
        false);
}

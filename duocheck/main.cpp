// duocheck: every pair of members of each family tested over many markers against the
// relationship its pedigree states; writes PREFIX.rel, PREFIX.mendel (gzip-compressed with
// --gz), PREFIX.svg and PREFIX.log.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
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
#include "study_input.h"
#include "study_panel.h"
#include "svg.h"
#include "writers.h"

namespace {

using namespace duocheck;

// The standard output's text: the flagged pairs, then one line of what was tested, what was
// left out and why, what was found.
std::string summary_text(const CheckData& data, const std::vector<PairToTest>& pairs,
                         const std::vector<PairResult>& results, const Options& o) {
    std::string text;
    const std::vector<std::size_t> flagged = flagged_order(results);
    for (std::size_t k : flagged) text += flagged_line(data.names, pairs[k], results[k]);
    char part[256];
    std::snprintf(part, sizeof part, "duocheck: %zu pair%s tested over %zu marker%s", pairs.size(),
                  pairs.size() == 1 ? "" : "s", data.panel.markers,
                  data.panel.markers == 1 ? "" : "s");
    text += part;
    if (data.close > 0) {
        std::snprintf(part, sizeof part, " (%zu more left out as closer than %g cM to one used)",
                      data.close, o.min_distance);
        text += part;
    }
    if (data.x_linked > 0) {
        std::snprintf(part, sizeof part, " (%zu on the X left out)", data.x_linked);
        text += part;
    }
    std::snprintf(
        part, sizeof part, ", %zu flagged (likelihood ratio %g or more); %zu Mendelian error%s\n",
        flagged.size(), o.test.threshold, data.mendel.size(), data.mendel.size() == 1 ? "" : "s");
    return text + part;
}

// A table as written: gzip-compressed when asked, its name with ".gz".
OutputFile table(const std::string& name, const std::string& text, bool gzip) {
    if (!gzip) return {name, text};
    return {name + ".gz", corvane::gzip_member(text)};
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
    const MarkerChoice choice{o.min_distance, study.cm_per_unit};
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
    const std::vector<PairToTest> pairs = pairs_to_test(data.families, o.between);
    std::vector<PairResult> results;
    {
        PairsProgress progress(pairs.size(), o.quiet);
        results = test_pairs(data.panel, pairs, o.test, o.threads_to_run(),
                             [&](std::size_t done) { progress.update(done); });
    }
    const std::string summary = summary_text(data, pairs, results, o);
    log.note(summary);
    const std::vector<OutputFile> files = {
        table(o.prefix + ".rel", rel_text(data.names, pairs, results, o.between), o.gzip),
        table(o.prefix + ".mendel", mendel_text(data.names, data.mendel), o.gzip),
        {o.prefix + ".svg", svg_text(data.names, pairs, results)},
        {o.prefix + ".log", log.text()},
    };
    if (const std::string failure = write_outputs(files); !failure.empty()) {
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

// duoscan: every marker of a pedigree file, every pair of every family, computed by the
// builtin engine and written with the file's own names in the layouts analysis programs read;
// a pedigree file without markers, every pair's sharing that the pedigree alone implies.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "multipoint_scan.h"
#include "options.h"
#include "outputs.h"
#include "pedigree_sharing.h"
#include "program_frame.h"
#include "progress.h"
#include "progress_line.h"
#include "run.h"
#include "run_log.h"
#include "standard_descriptors.h"
#include "study_input.h"

namespace {

using namespace duoscan;

// The multipoint run the options ask for, in the study's unit of position: base pairs, taken
// at 1 cM a megabase, where PLINK's map gives no centimorgans (the readers of the binary set
// and of VCF say so themselves).
MultipointRequest multipoint_request(const Options& options, const readers::Study& study) {
    MultipointRequest request;
    request.grid = options.grid;
    if (options.kosambi) request.function = pedigree::MapFunction::kKosambi;
    request.centimorgans_per_unit = study.cm_per_unit;
    if (options.layout == readers::Layout::kPlink && study.cm_per_unit != 1.0) {
        std::fprintf(stderr,
                     "duoscan: warning: %s.map: positions in base pairs taken as 1 cM a "
                     "megabase\n",
                     options.plink.c_str());
    }
    return request;
}

// Joins a count with its noun: 1 family, but 0 families or 2 families.
std::string counted(std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// The labels of the markers in .ibd and .kin: their names, or with --position-labels their
// positions in cM; nothing when a marker has no position, named in problem.
std::optional<std::vector<std::string>> marker_labels(const Options& options,
                                                      const readers::Study& study,
                                                      std::string& problem) {
    std::vector<std::string> labels;
    const double scale = study.cm_per_unit;
    for (const readers::StudyMarker& marker : study.markers) {
        if (!options.position_labels) {
            labels.push_back(marker.name);
            continue;
        }
        if (!marker.has_position) {
            problem = "--position-labels: marker " + marker.name +
                      " has no position; a map must give every marker's";
            return std::nullopt;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", marker.position * scale);
        labels.emplace_back(text);
    }
    return labels;
}

int scan(const Options& options, const std::string& command) {
    readers::Warnings warnings;
    corvane::ProgressLine reading(options.quiet);
    const readers::ReadResult read = readers::read_study(
        options, warnings, [&](const std::string& path, std::uint64_t bytes, std::uint64_t size) {
            corvane::draw_reading(reading, "duoscan", path, bytes, size);
        });
    reading.clear();
    corvane::RunLog log("duoscan", command, readers::input_files(options));
    for (const std::string& warning : warnings) {
        log.print(stderr, "duoscan: warning: " + warning + "\n");
    }
    if (const auto* error = std::get_if<readers::ReadError>(&read)) {
        for (const std::string& message : error->messages) {
            std::fprintf(stderr, "duoscan: %s\n", message.c_str());
        }
        return 1;
    }
    const readers::Study& study = std::get<readers::Study>(read);
    std::string problem;
    const std::optional<std::vector<std::string>> labels = marker_labels(options, study, problem);
    if (!labels) {
        std::fprintf(stderr, "duoscan: %s\n", problem.c_str());
        return 1;
    }
    std::optional<MultipointPlan> multipoint;
    // A pedigree alone has no chromosome to walk: its sharing is the pedigree's.
    if (options.multipoint && !study.markers.empty()) {
        std::variant<MultipointPlan, std::string> planned =
            plan_multipoint(study, multipoint_request(options, study));
        if (const auto* refusal = std::get_if<std::string>(&planned)) {
            std::fprintf(stderr, "duoscan: %s\n", refusal->c_str());
            return 1;
        }
        multipoint = std::move(std::get<MultipointPlan>(planned));
    }
    Progress progress(options.quiet, multipoint ? "family-chromosomes" : "family-markers");
    const int threads = options.threads_to_run();
    // With more than one thread, each table is compressed on a thread of its own, so that the
    // writer keeps pace with the threads that compute.
    const corvane::StreamForm tables = !options.gzip ? corvane::StreamForm::kPlain
                                       : threads > 1 ? corvane::StreamForm::kGzipOwnThread
                                                     : corvane::StreamForm::kGzip;
    OutputSet outputs(options.prefix, options.solar, study, tables, log.text(),
                      multipoint ? std::span<const readers::StudyMarker>(multipoint->loci)
                                 : std::span<const readers::StudyMarker>());
    if (study.markers.empty()) {
        const std::size_t rows = write_pedigree_sharing(study, outputs);
        const std::string line =
            "duoscan: " + counted(study.families.size(), "family", "families") +
            " without markers: the pedigree's sharing written (" + counted(rows, "row", "rows") +
            ")\n";
        outputs.log(line);
        outputs.commit();
        std::fputs(line.c_str(), stderr);
        return 0;
    }
    const ScanSummary summary = scan_study(study, *labels, !options.solar.empty(), threads,
                                           outputs, progress, multipoint ? &*multipoint : nullptr);
    std::string line =
        "duoscan: " + counted(study.families.size(), "family", "families") + " at " +
        counted(study.markers.size(), "marker", "markers") + ": " +
        counted(summary.computed, "family-marker", "family-markers") + " computed (" +
        counted(summary.rows, "row", "rows") + "), " + std::to_string(summary.left_out) +
        " left out" + (summary.left_out == 0 ? "" : " (see " + options.prefix + ".err)") + "\n";
    if (summary.beyond_budget > 0) {
        line += "duoscan: " + std::to_string(summary.beyond_budget) +
                " family-chromosomes beyond the multipoint engine's budget (see " +
                options.prefix + ".err)\n";
    }
    outputs.log(line);
    outputs.commit();
    std::fputs(line.c_str(), stderr);
    return options.strict && (summary.left_out > 0 || summary.beyond_budget > 0) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command_line = read_command_line(argc, argv);
    const corvane::ProgramTexts texts{"duoscan", help_text(), kUsage};
    if (const std::optional<int> status =
            corvane::answer_before_run(command_line.action, texts, command_line.problem)) {
        return *status;
    }
    if (!corvane::open_standard_descriptors()) {
        std::fprintf(stderr, "duoscan: cannot open /dev/null for a closed standard stream: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return corvane::guarded_run(
        "duoscan", [&] { return scan(command_line.options, corvane::command_text(argc, argv)); },
        true);
}

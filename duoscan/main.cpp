// duoscan: every marker of a pedigree file, every pair of every family, computed by the
// builtin engine and written with the file's own names in the layouts analysis programs read.

#include <cstdio>
#include <optional>
#include <string>

#include "multipoint_scan.h"
#include "options.h"
#include "outputs.h"
#include "program_frame.h"
#include "progress.h"
#include "run.h"
#include "study_input.h"

namespace {

using namespace duoscan;

// The multipoint run the options ask for; PLINK's map gives base pairs, taken at 1 cM a megabase.
MultipointRequest multipoint_request(const Options& options) {
    MultipointRequest request;
    request.grid = options.grid;
    if (options.kosambi) request.function = pedigree::MapFunction::kKosambi;
    if (options.layout == readers::Layout::kPlink) {
        request.centimorgans_per_unit = 1e-6;
        std::fprintf(stderr,
                     "duoscan: warning: %s.map: positions in base pairs taken as 1 cM a "
                     "megabase\n",
                     options.plink.c_str());
    }
    return request;
}

std::string counted(std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

int scan(const Options& options) {
    readers::Warnings warnings;
    const readers::ReadResult read = readers::read_study(options, warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "duoscan: warning: %s\n", warning.c_str());
    }
    if (const auto* error = std::get_if<readers::ReadError>(&read)) {
        for (const std::string& message : error->messages) {
            std::fprintf(stderr, "duoscan: %s\n", message.c_str());
        }
        return 1;
    }
    const readers::Study& study = std::get<readers::Study>(read);
    std::optional<MultipointPlan> multipoint;
    if (options.multipoint) {
        std::variant<MultipointPlan, std::string> planned =
            plan_multipoint(study, multipoint_request(options));
        if (const auto* refusal = std::get_if<std::string>(&planned)) {
            std::fprintf(stderr, "duoscan: %s\n", refusal->c_str());
            return 1;
        }
        multipoint = std::move(std::get<MultipointPlan>(planned));
    }
    Progress progress(options.quiet, multipoint ? "family-chromosomes" : "family-markers");
    OutputSet outputs(options.prefix, options.solar, study,
                      multipoint ? std::span<const readers::StudyMarker>(multipoint->loci)
                                 : std::span<const readers::StudyMarker>());
    const ScanSummary summary = scan_study(study, !options.solar.empty(), options.threads_to_run(),
                                           outputs, progress, multipoint ? &*multipoint : nullptr);
    outputs.commit();
    std::fprintf(stderr, "duoscan: %s at %s: %s computed (%s), %zu left out%s\n",
                 counted(study.families.size(), "family", "families").c_str(),
                 counted(study.markers.size(), "marker", "markers").c_str(),
                 counted(summary.computed, "family-marker", "family-markers").c_str(),
                 counted(summary.rows, "row", "rows").c_str(), summary.left_out,
                 summary.left_out == 0 ? "" : (" (see " + options.prefix + ".err)").c_str());
    if (summary.beyond_budget > 0) {
        std::fprintf(stderr,
                     "duoscan: %zu family-chromosomes beyond the multipoint engine's budget (see "
                     "%s.err)\n",
                     summary.beyond_budget, options.prefix.c_str());
    }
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
    return corvane::guarded_run(
        "duoscan", [&] { return scan(command_line.options); }, true);
}

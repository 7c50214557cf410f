// duoscan: every marker of a pedigree file, every pair of every family, computed by the
// builtin engine and written with the file's own names in the layouts analysis programs read;
// a pedigree file without markers, every pair's sharing that the pedigree alone implies.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "options.h"
#include "outputs.h"
#include "pedigree_sharing.h"
#include "program_frame.h"
#include "progress.h"
#include "run.h"
#include "standard_descriptors.h"
#include "study_input.h"

namespace {

using namespace duoscan;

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
    OutputSet outputs(options.prefix, options.solar, study);
    if (study.markers.empty()) {
        const std::size_t rows = write_pedigree_sharing(study, outputs);
        outputs.commit();
        std::fprintf(stderr, "duoscan: %s without markers: the pedigree's sharing written (%s)\n",
                     counted(study.families.size(), "family", "families").c_str(),
                     counted(rows, "row", "rows").c_str());
        return 0;
    }
    Progress progress(options.quiet);
    const ScanSummary summary =
        scan_study(study, !options.solar.empty(), options.threads_to_run(), outputs, progress);
    outputs.commit();
    std::fprintf(stderr, "duoscan: %s at %s: %s computed (%s), %zu left out%s\n",
                 counted(study.families.size(), "family", "families").c_str(),
                 counted(study.markers.size(), "marker", "markers").c_str(),
                 counted(summary.computed, "family-marker", "family-markers").c_str(),
                 counted(summary.rows, "row", "rows").c_str(), summary.left_out,
                 summary.left_out == 0 ? "" : (" (see " + options.prefix + ".err)").c_str());
    return options.strict && summary.left_out > 0 ? 1 : 0;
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
        "duoscan", [&] { return scan(command_line.options); }, true);
}

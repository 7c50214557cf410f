// duocheck: every pair of members of each family tested over many markers against the
// relationship its pedigree states; writes PREFIX.rel, PREFIX.mendel and PREFIX.svg.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "outputs.h"
#include "pair_test.h"
#include "program_frame.h"
#include "standard_descriptors.h"
#include "study_input.h"
#include "study_panel.h"
#include "svg.h"
#include "writers.h"

namespace {

using namespace duocheck;

void print_summary(const CheckData& data, const std::vector<PairToTest>& pairs,
                   const std::vector<PairResult>& results, const Options& o) {
    const std::vector<std::size_t> flagged = flagged_order(results);
    for (std::size_t k : flagged) {
        std::fputs(flagged_line(data.names, pairs[k], results[k]).c_str(), stdout);
    }
    // One line: what was tested, what was left out and why, what was found.
    std::printf("duocheck: %zu pair%s tested over %zu marker%s", pairs.size(),
                pairs.size() == 1 ? "" : "s", data.panel.markers,
                data.panel.markers == 1 ? "" : "s");
    if (data.close > 0) {
        std::printf(" (%zu more left out as closer than %g cM to one used)", data.close,
                    o.min_distance);
    }
    if (data.x_linked > 0) std::printf(" (%zu on the X left out)", data.x_linked);
    std::printf(", %zu flagged (likelihood ratio %g or more); %zu Mendelian error%s\n",
                flagged.size(), o.test.threshold, data.mendel.size(),
                data.mendel.size() == 1 ? "" : "s");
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

int check(const Options& o) {
    readers::Warnings warnings;
    readers::ReadResult read = readers::read_study(o, warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "duocheck: warning: %s\n", warning.c_str());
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
    const MarkerChoice choice{o.min_distance, study.cm_per_unit};
    auto prepared = check_data(study, choice);
    if (const auto* problem = std::get_if<std::string>(&prepared)) {
        std::fprintf(stderr, "duocheck: %s\n", problem->c_str());
        return 1;
    }
    read = readers::Study{};
    const CheckData& data = std::get<CheckData>(prepared);
    if (data.unchecked > 0) {
        std::fprintf(stderr,
                     "duocheck: warning: %zu family-marker%s not checked for Mendelian errors "
                     "across the nuclear families that untyped persons join: more alleles shown "
                     "there or loop states than the builtin engine takes\n",
                     data.unchecked, data.unchecked == 1 ? "" : "s");
    }
    const std::vector<PairToTest> pairs = pairs_to_test(data.families, o.between);
    std::vector<PairResult> results;
    {
        PairsProgress progress(pairs.size(), o.quiet);
        results = test_pairs(data.panel, pairs, o.test, o.threads_to_run(),
                             [&](std::size_t done) { progress.update(done); });
    }
    const std::vector<OutputFile> files = {
        {o.prefix + ".rel", rel_text(data.names, pairs, results, o.between)},
        {o.prefix + ".mendel", mendel_text(data.names, data.mendel)},
        {o.prefix + ".svg", svg_text(data.names, pairs, results)},
    };
    if (const std::string failure = write_outputs(files); !failure.empty()) {
        std::fprintf(stderr, "duocheck: %s\n", failure.c_str());
        return 1;
    }
    print_summary(data, pairs, results, o);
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
        "duocheck", [&] { return check(command_line.options); }, false);
}

#include "options.h"

#include <getopt.h>

#include <optional>
#include <string_view>

namespace duoscan {

namespace {

enum OptionCode { kSolar = 1, kStrict, kQuiet, kHelp, kVersion };

// The short options: each takes a value.
constexpr const char* kShortOptions = "d:p:m:f:o:j:";
static_assert(std::string_view(kShortOptions).starts_with(readers::kStudyShortOptions));

constexpr option kOwnOptions[] = {
    {"solar", required_argument, nullptr, kSolar},
    {"strict", no_argument, nullptr, kStrict},
    {"quiet", no_argument, nullptr, kQuiet},
    {"jobs", required_argument, nullptr, 'j'},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
};

constexpr auto kLongOptions = corvane::long_options(readers::kStudyLongOptions, kOwnOptions);

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    Options& o = line.options;
    opterr = 0;
    optind = 0;  // glibc starts its scan afresh, so the reader can be called more than once
    for (int code;
         (code = getopt_long(argc, argv, kShortOptions, kLongOptions.data(), nullptr)) != -1;) {
        switch (code) {
            case 'o':
                if (*optarg == '\0') return CommandLine::refused("-o needs a prefix");
                o.prefix = optarg;
                break;
            case 'j': {
                const std::optional<int> threads = corvane::thread_count(optarg);
                if (!threads) return CommandLine::refused(corvane::thread_count_problem(optarg));
                o.threads = *threads;
                break;
            }
            case kSolar:
                if (*optarg == '\0') return CommandLine::refused("--solar needs a directory");
                o.solar = optarg;
                break;
            case kStrict:
                o.strict = true;
                break;
            case kQuiet:
                o.quiet = true;
                break;
            case kHelp:
                line.action = Action::kHelp;
                return line;
            case kVersion:
                line.action = Action::kVersion;
                return line;
            default:
                if (const auto problem = readers::take_study_option(code, optarg, o)) {
                    if (!problem->empty()) return CommandLine::refused(*problem);
                    break;
                }
                return CommandLine::refused(corvane::refused_option(argv, kShortOptions));
        }
    }
    const std::string problem = readers::settle_layout(o, {argv + optind, argv + argc});
    if (!problem.empty()) return CommandLine::refused(problem);
    return line;
}

std::string help_text() {
    return std::string(kUsage) +
           "\n"
           "Computes, for every marker of a pedigree file, every pair of every family, the\n"
           "probabilities P0, P1, P2 that the two share 0, 1 or 2 alleles identical by descent\n"
           "given the marker's genotypes, with the builtin engine, and writes them with the\n"
           "file's own family, person and marker names.\n"
           "\n"
           "Input layouts:\n"
           "  PEDFILE                family, person, father, mother, sex, affection, then two\n"
           "                         allele columns a marker; markers named 1, 2, ...\n"
           "  -d DATFILE -p PEDFILE  MERLIN's layout: the data file names the columns after the\n"
           "                         first five (A, T, C, Z, M, S, S<n>, E)\n"
           "  -m MAPFILE             CHROMOSOME MARKER POSITION: markers in map order; X or 23\n"
           "                         is the X chromosome\n"
           "  -f FREQFILE            M name, then F f1 f2 ... or A label f lines\n"
           "  --plink PREFIX         PLINK's PREFIX.ped and PREFIX.map\n"
           "\n"
           "Options:\n"
           "  -o, --output PREFIX    write PREFIX.ibd, .kin, .tsv, .err (default duoscan)\n"
           "  --solar DIR            also write SOLAR's DIR/ibd.<marker>.gz and DIR/pedindex.out\n"
           "  -j, --jobs N           N threads (0: one a processor; default 1); the files do\n"
           "                         not depend on N\n"
           "  --founder-frequencies  count frequencies over the typed founders (default: over\n"
           "                         every typed person) when no FREQFILE gives them\n"
           "  --missing LIST         the codes of a missing allele (default 0,x,X,NA,-9,.,N)\n"
           "  --strict               exit with status 1 when any family is left out\n"
           "  --quiet                no progress line on a terminal\n"
           "  --help                 print this help and exit\n"
           "  --version              print the version and exit\n"
           "\n"
           "Missing parents: 0, NA, -9 or .; sex 1 or M male, 2 or F female, 0 unknown.\n"
           "A family whose genotypes at a marker are impossible is left out of that marker,\n"
           "named on the error stream and in PREFIX.err.\n"
           "\n"
           "Exit status: 0 when written, 1 when an input file is refused (nothing is written)\n"
           "or, with --strict, a family was left out; 2 for a usage error.\n";
}

}  // namespace duoscan

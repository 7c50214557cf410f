#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace duoscan {

namespace {

enum OptionCode { kPlink = 1, kSolar, kStrict, kQuiet, kMissing, kFounders, kHelp, kVersion };

// The short options: each takes a value.
constexpr const char* kShortOptions = "d:p:m:f:o:j:";

constexpr option kLongOptions[] = {
    {"plink", required_argument, nullptr, kPlink},
    {"solar", required_argument, nullptr, kSolar},
    {"strict", no_argument, nullptr, kStrict},
    {"quiet", no_argument, nullptr, kQuiet},
    {"missing", required_argument, nullptr, kMissing},
    {"founder-frequencies", no_argument, nullptr, kFounders},
    {"jobs", required_argument, nullptr, 'j'},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Most threads -j takes: far more than any machine's processors.
constexpr long kMaxThreads = 1024;

// The checks once every option is read: one layout, its files named.
std::string layout_problem(const Options& o, bool pedfile_given) {
    const bool merlin = !o.merlin.dat.empty() || !o.merlin.map.empty() || !o.merlin.freq.empty();
    if (!o.plink.empty() && (merlin || pedfile_given || !o.merlin.ped.empty())) {
        return "--plink takes no other input files";
    }
    if (merlin && o.merlin.dat.empty()) return "-m and -f need -d DATFILE and -p PEDFILE";
    if (!o.merlin.dat.empty() && o.merlin.ped.empty()) return "-d needs -p PEDFILE";
    if (!o.merlin.ped.empty() && o.merlin.dat.empty()) return "-p needs -d DATFILE";
    if (!o.merlin.dat.empty() && pedfile_given) {
        return "a PEDFILE argument and -d/-p: give one layout";
    }
    if (o.plink.empty() && o.merlin.dat.empty() && !pedfile_given) return "no PEDFILE given";
    return "";
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    Options& o = line.options;
    opterr = 0;
    optind = 0;  // glibc starts its scan afresh, so the reader can be called more than once
    for (int code; (code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1;) {
        switch (code) {
            case 'o':
                if (*optarg == '\0') return CommandLine::refused("-o needs a prefix");
                o.prefix = optarg;
                break;
            case 'j': {
                char* end = nullptr;
                errno = 0;
                const long value = std::strtol(optarg, &end, 10);
                if (*optarg < '0' || *optarg > '9' || *end != '\0' || errno != 0 ||
                    value > kMaxThreads) {
                    return CommandLine::refused("-j " + std::string(optarg) +
                                                ": not a number of threads (0 for every processor, "
                                                "at most " +
                                                std::to_string(kMaxThreads) + ")");
                }
                o.threads = static_cast<int>(value);
                break;
            }
            case kPlink:
                if (*optarg == '\0') return CommandLine::refused("--plink needs a prefix");
                o.plink = optarg;
                break;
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
            case kMissing:
                o.read.conventions.missing_alleles = readers::missing_list(optarg);
                if (o.read.conventions.missing_alleles.empty()) {
                    return CommandLine::refused("--missing " + std::string(optarg) +
                                                ": a comma-separated list of codes, none empty");
                }
                break;
            case kFounders:
                o.read.frequencies = readers::FrequencySource::kTypedFounders;
                break;
            case kHelp:
                line.action = Action::kHelp;
                return line;
            case kVersion:
                line.action = Action::kVersion;
                return line;
            default:
                if (readers::take_merlin_file(code, optarg, o)) break;
                return CommandLine::refused(corvane::refused_option(argv, kShortOptions));
        }
    }
    const bool pedfile_given = optind < argc;
    if (optind + 1 < argc) {
        return CommandLine::refused("one PEDFILE only, not " + std::string(argv[optind + 1]));
    }
    if (const std::string problem = layout_problem(o, pedfile_given); !problem.empty()) {
        return CommandLine::refused(problem);
    }
    readers::settle_layout(o, argv[optind]);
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

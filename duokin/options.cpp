/*
 * Turns the command line into Options, or into an exit status when the run should end at once.
 * parse_options walks the arguments with getopt_long, passes the text of -j through job_count and
 * reports a bad argument through usage_error. An empty result makes main return exit_status before
 * it opens a file; on success exit_status is left as it was.
 */
#include "options.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "corvane_version.h"

namespace duokin {

namespace {

constexpr const char* kUsageLine =
    "usage: duokin [-j N | --jobs N] [--engine fastlink | builtin] [--help] [--version]\n";

// Large enough for any machine, small enough that the processes it allows stay sane.
constexpr int kMaxJobs = 1024;

constexpr const char* kHelp =
    "Computes, for every pair of members of each pedigree in duokin.ped, the probabilities that\n"
    "the two share 0, 1 or 2 alleles identical by descent, and writes the report duokin.out.\n"
    "\n"
    "  -j, --jobs N         compute up to N pairs at the same time (0: one per processor);\n"
    "                       the report and every file left are those of the serial run\n"
    "      --engine NAME    fastlink (the default): run FASTLINK's unknown and mlink for\n"
    "                       each pair; builtin: compute the same values inside duokin\n"
    "      --help           print this help and exit\n"
    "      --version        print the version and exit\n"
    "\n"
    "Reads exp.dat, obs.dat (the LINKAGE data files of the expected and the observed case) and\n"
    "duokin.ped (the pedigrees, LINKAGE linked layout). Writes exp.tmp, obs.tmp, duokin.out and,\n"
    "with the fastlink engine, the working files pedfile.dat, datafile.dat, outfile.dat,\n"
    "outfile.exp, outfile.obs and linkage.out, and those FASTLINK writes itself: ipedfile.dat,\n"
    "loopfile.dat, newspeedfile.dat, speedfile.dat and stream.dat; with -j, private directories\n"
    "in .duokin-jobs, removed on the way out (after a run killed outright, by the next run).\n"
    "Exit status 0 on success, 1 after an error report on the standard error stream, 2 for a\n"
    "bad command line.\n";

std::optional<int> job_count(std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "8x", " 4", "+4" and an empty text are refused, and so is
    // 1025.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxJobs) {
        return std::nullopt;
    }
    if (value == 0) {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        // The result is now 1 to 1024: 2000 processors give 1024, and a failed sysconf gives 1. So
        // 0 is never returned, and a jobs value of 0 in make_source can stand for the serial run
        // of the fastlink engine.
        value = online > 0 ? static_cast<int>(online < kMaxJobs ? online : kMaxJobs) : 1;
    }
    return value;
}

// Returns the empty result itself, so that a caller can report and leave in one statement.
std::optional<Options> usage_error(const std::string& what, int& exit_status) {
    std::fprintf(stderr, "duokin: %s\n%s", what.c_str(), kUsageLine);
    exit_status = 2;
    return std::nullopt;
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv, int& exit_status) {
    // The values start above any character, so that a long option cannot be mistaken for 'j' or
    // ':'.
    enum { kEngine = 256, kHelpOption, kVersion };
    static const option kLong[] = {
        {"jobs", required_argument, nullptr, 'j'},
        {"engine", required_argument, nullptr, kEngine},
        {"help", no_argument, nullptr, kHelpOption},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    ::opterr = 0;  // the messages below name the fault in duokin's words
    ::optind = 1;
    // The leading colon makes a missing value come back as ':' and not as an unknown option. A
    // repeated option overwrites the earlier one, so "-j 2 -j 4" gives 4.
    for (int c; (c = ::getopt_long(argc, argv, ":j:", kLong, nullptr)) != -1;) {
        switch (c) {
            case 'j': {
                const std::optional<int> jobs = job_count(::optarg);
                if (!jobs)
                    return usage_error("-j takes a whole number from 0 to 1024", exit_status);
                options.jobs = *jobs;
                break;
            }
            case kEngine:
                if (std::string_view(::optarg) == "fastlink") {
                    options.engine = Engine::kFastlink;
                } else if (std::string_view(::optarg) == "builtin") {
                    options.engine = Engine::kBuiltin;
                } else {
                    return usage_error("--engine takes fastlink or builtin", exit_status);
                }
                break;
            // Acts as soon as it is met: "--help -j x" prints the help with status 0, while "-j x
            // --help" is refused with status 2.
            case kHelpOption:
                std::printf("%s%s", kUsageLine, kHelp);
                exit_status = 0;
                return std::nullopt;
            case kVersion:
                std::printf("duokin (corvane) %s\n", corvane::kVersion);
                exit_status = 0;
                return std::nullopt;
            case ':':
                // optind is already past the option here: for "duokin -j" it is 2, and argv[1]
                // names -j.
                return usage_error(std::string(argv[::optind - 1]) + " lacks its value",
                                   exit_status);
            default:
                return usage_error("unknown option " + std::string(argv[::optind - 1]),
                                   exit_status);
        }
    }
    // What is left after the options is an operand; only the first one is named in the message.
    if (::optind < argc) {
        return usage_error(
            "duokin reads no file named on the command line: " + std::string(argv[::optind]),
            exit_status);
    }
    return options;
}

}  // namespace duokin

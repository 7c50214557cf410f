/*
 * Reads the command line into a CommandLine and holds the help text. read_command_line walks the
 * options with getopt_long, passes their values through positive_number or frequencies_of, and
 * returns at the first fault, or at --help or --version. Only after the options does it look for
 * the single file name. Whether the frequencies match the marker's alleles cannot be known here
 * and is left to set_frequencies.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace preduokin {

namespace {

// Codes start at 1 and stay small, apart from getopt_long's own results: -1 at the end and '?' for
// a bad option.
enum OptionCode { kMarker = 1, kXLinked, kFrequencies, kHelp, kVersion };

// With a null flag getopt_long returns the last field, the code. The row of zeros ends the table
// and must stay last.
constexpr option kLongOptions[] = {
    {"marker", required_argument, nullptr, kMarker},
    {"x-linked", no_argument, nullptr, kXLinked},
    {"frequencies", required_argument, nullptr, kFrequencies},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::optional<int> positive_number(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol would accept leading blanks and a sign, so the first character must be a digit; this
    // refuses " 3", "+3" and an empty text. The end test refuses "3x", and errno shows a value too
    // large for long.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value < 1 || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// The frequencies of "F1,F2,...", or the reason they are not frequencies.
std::optional<std::vector<double>> frequencies_of(const std::string& text, std::string& problem) {
    std::vector<double> values;
    double sum = 0.0;
    // at is the start of an item and end its comma or the text's end. In "0.25,0.75" the first
    // item ends at 4; at becomes 4 and the loop's step moves it to 5. A trailing comma leaves an
    // empty item, which is refused.
    for (std::size_t at = 0;; ++at) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        char* stop = nullptr;
        const double value = std::strtod(item.c_str(), &stop);
        // strtod accepts "inf", "nan" and leading blanks, so these are refused separately.
        if (item.empty() || *stop != '\0' || !std::isfinite(value) ||
            item.find_first_of(" \t") != std::string::npos) {
            problem = "--frequencies: \"" + item + "\" is not a number";
            return std::nullopt;
        }
        if (value <= 0.0) {
            problem = "--frequencies: " + item + " is not above 0";
            return std::nullopt;
        }
        values.push_back(value);
        sum += value;
        if (end == text.size()) break;
        at = end;
    }
    // Rounded input passes when close enough: three times 0.3333333 is off by about 1e-7, while
    // three times 0.333 is off by 0.001 and is refused.
    if (std::fabs(sum - 1.0) > kFrequencySlack) {
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", sum);
        problem = "--frequencies: the frequencies sum to " + std::string(text) + ", not 1";
        return std::nullopt;
    }
    return values;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    // Keeps getopt_long from printing its own messages; the fault is returned to the caller
    // instead.
    opterr = 0;
    optind = 0;  // glibc starts its scan afresh, so the reader can be called more than once
    for (int code; (code = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1;) {
        switch (code) {
            case kMarker: {
                const std::optional<int> marker = positive_number(optarg);
                if (!marker) {
                    return CommandLine::refused("--marker " + std::string(optarg) +
                                                ": not a marker number (1, 2, ...)");
                }
                line.options.marker = *marker;
                break;
            }
            case kXLinked:
                line.options.x_linked = true;
                break;
            case kFrequencies: {
                std::string problem;
                line.options.frequencies = frequencies_of(optarg, problem);
                if (!line.options.frequencies) return CommandLine::refused(problem);
                break;
            }
            // Arguments after --help are not looked at, but a fault before it is returned first.
            case kHelp:
                line.action = Action::kHelp;
                return line;
            case kVersion:
                line.action = Action::kVersion;
                return line;
            default:
                return CommandLine::refused(corvane::refused_option(argv, ""));
        }
    }
    // GNU getopt_long by default moves operands behind the options, so optind is the first operand
    // even when the file name came before an option.
    if (optind == argc) return CommandLine::refused("no PEDFILE given");
    if (optind + 1 < argc)
        return CommandLine::refused("one PEDFILE only, not " + std::string(argv[optind + 1]));
    line.options.pedfile = argv[optind];
    return line;
}

std::string help_text() {
    return std::string(kUsage) +
           "\n"
           "Writes duokin's input files from a pedigree file in the common layout: one person a\n"
           "line, white-space separated: pedigree, person, father, mother (0: not in the file),\n"
           "sex (1 male, 2 female), affection, then two allele columns a marker (0: missing).\n"
           "Blank lines and lines starting with # are skipped.\n"
           "\n"
           "Options:\n"
           "  --marker K             take the K-th marker (default 1)\n"
           "  --x-linked             the marker is X-linked: males are homozygous or untyped\n"
           "  --frequencies F1,...   the alleles' frequencies in allele order (default: counted\n"
           "                         from the typed persons)\n"
           "  --help                 print this help and exit\n"
           "  --version              print the version and exit\n"
           "\n"
           "Reads PEDFILE. Writes, in the current directory and only when PEDFILE is sound:\n"
           "  duokin.ped   the pedigrees in the LINKAGE linked-pedigree layout\n"
           "  exp.dat      the LINKAGE data file of the expected case\n"
           "  obs.dat      the LINKAGE data file of the observed case\n"
           "  duokin.key   pedigree number, position, pedigree name, person name\n"
           "\n"
           "Exit status: 0 when written, 1 when PEDFILE is refused (nothing is written),\n"
           "2 for a usage error.\n";
}

}  // namespace preduokin

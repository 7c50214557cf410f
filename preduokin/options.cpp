/*
 * Reads the arguments in two layers: readers::read_study_command_line walks them, and
 * take_own_option handles the codes of the options this program adds. Values are parsed strictly,
 * so a number with trailing text becomes a usage problem instead of being cut short. Problems
 * travel back as text, an empty text meaning that the value was taken. Rules that join several
 * options wait until the whole line has been read.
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

// These codes start at 1 and stay below the printable characters, so none can equal the letter of
// a short option.
enum OptionCode { kMarker = 1, kXLinked, kFrequencies };

// The study's options that bear on reading; the outputs' names are fixed, so -o, -j and --quiet
// have nothing to do.
constexpr option kReadOptions[] = {
    {"plink", required_argument, nullptr, readers::kPlinkOption},
    {"missing", required_argument, nullptr, readers::kMissingOption},
    {"founder-frequencies", no_argument, nullptr, readers::kFounderFrequenciesOption},
    {"help", no_argument, nullptr, readers::kHelpOption},
    {"version", no_argument, nullptr, readers::kVersionOption},
};
// The colon after each letter makes getopt_long demand a value for it.
constexpr const char* kReadShortOptions = "d:p:m:f:";

constexpr option kOwnOptions[] = {
    {"marker", required_argument, nullptr, kMarker},
    {"x-linked", no_argument, nullptr, kXLinked},
    {"frequencies", required_argument, nullptr, kFrequencies},
};

// getopt_long searches a single table and stops at an all-zero entry. Neither table above has that
// entry, so the joined one must supply it.
constexpr auto kLongOptions = corvane::long_options(kReadOptions, kOwnOptions);

// Accepts plain decimal digits from 1 to INT_MAX; "7" gives 7, while "", "0", "+7", " 7" and "7a"
// give nothing.
std::optional<int> positive_number(const char* text) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The test of the first character is what refuses blanks and signs, which strtol itself would
    // skip or accept. It also catches the empty text.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value < 1 || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// The frequencies of "F1,F2,...", or the reason they are not frequencies.
std::optional<std::vector<double>> frequencies_of(const std::string& text, std::string& problem) {
    std::vector<double> values;
    double sum = 0.0;
    // Each turn takes the item from at up to the next comma. For "0.5,0.5" the first item ends at
    // 3, the loop's ++at steps over the comma to 4, and the second ends at 7, the text's size. A
    // trailing comma leaves an empty last item, which is refused.
    for (std::size_t at = 0;; ++at) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        char* stop = nullptr;
        const double value = std::strtod(item.c_str(), &stop);
        if (item.empty() || *stop != '\0' || !std::isfinite(value) ||
            item.find_first_of(" \t") != std::string::npos) {
            problem = "--frequencies: \"" + item + "\" is not a number";
            return std::nullopt;
        }
        // An allele of frequency 0 is refused even when the sum is 1, so "1,0" fails here.
        if (value <= 0.0) {
            problem = "--frequencies: " + item + " is not above 0";
            return std::nullopt;
        }
        values.push_back(value);
        sum += value;
        if (end == text.size()) break;
        at = end;
    }
    // Decimal fractions seldom add up to exactly 1 in binary, hence the slack; 0.3,0.3,0.3 sums to
    // 0.9 and is refused.
    if (std::fabs(sum - 1.0) > kFrequencySlack) {
        char text[32];
        // Ten significant digits keep a sum just outside the slack, such as 1.000002, from being
        // printed as 1.
        std::snprintf(text, sizeof text, "%.10g", sum);
        problem = "--frequencies: the frequencies sum to " + std::string(text) + ", not 1";
        return std::nullopt;
    }
    return values;
}

// Takes an option of preduokin's own: nothing when code is none of them, else the usage problem
// of its value, empty when it is taken.
std::optional<std::string> take_own_option(int code, const char* value, Options& o) {
    switch (code) {
        case kMarker: {
            const std::optional<int> marker = positive_number(value);
            if (!marker) {
                return "--marker " + std::string(value) + ": not a marker number (1, 2, ...)";
            }
            o.marker = *marker;
            return "";
        }
        case kXLinked:
            o.read.x_linked = true;
            return "";
        case kFrequencies: {
            std::string problem;
            // The number of alleles is not known yet, so only the values are judged here;
            // set_frequencies compares the counts later. After a problem o.frequencies is left
            // empty.
            o.frequencies = frequencies_of(value, problem);
            return problem;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

// The check of --x-linked follows the reading of all arguments because the option may stand before
// the -m or --plink that rules it out. It applies to a run only, so --help and --version are not
// held up by it.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line = readers::read_study_command_line<Options>(
        argc, argv, "preduokin", kLongOptions.data(), take_own_option, kReadShortOptions);
    // MERLIN's and PLINK's maps say which markers are on the X.
    if (line.action == Action::kRun && line.options.read.x_linked &&
        line.options.layout != readers::Layout::kPreMakeped) {
        return CommandLine::refused(
            "--x-linked is for a PEDFILE; the map of -m or --plink "
            "says which markers are on the X");
    }
    return line;
}

// This text is kept by hand: an option added to the tables above, or a changed default, must be
// entered here as well.
std::string help_text() {
    return std::string(kUsage) +
           "\n"
           "Writes duokin's input files for one marker of a study, read as duoscan and duocheck\n"
           "read it.\n"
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
           "  --marker K             take the K-th marker (default 1)\n"
           "  --x-linked             the PEDFILE's markers are X-linked (a map says so for the\n"
           "                         other layouts)\n"
           "  --frequencies F1,...   the alleles' frequencies in allele order (default: from\n"
           "                         FREQFILE, else counted from the typed persons)\n"
           "  --founder-frequencies  count frequencies over the typed founders instead\n"
           "  --missing LIST         the codes of a missing allele (default 0,x,X,NA,-9,.,N)\n"
           "  --help                 print this help and exit\n"
           "  --version              print the version and exit\n"
           "\n"
           "Missing parents: 0, NA, -9 or .; sex 1 or M male, 2 or F female, 0 unknown (taken\n"
           "from parenthood); an affection that is no whole number is written as 0.\n"
           "\n"
           "Writes, in the current directory and only when the study is sound:\n"
           "  duokin.ped   the pedigrees in the LINKAGE linked-pedigree layout\n"
           "  exp.dat      the LINKAGE data file of the expected case\n"
           "  obs.dat      the LINKAGE data file of the observed case\n"
           "  duokin.key   pedigree number, position, family label, person label\n"
           "\n"
           "Exit status: 0 when written, 1 when an input file is refused (nothing is written),\n"
           "2 for a usage error.\n";
}

}  // namespace preduokin

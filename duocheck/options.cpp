/*
 * Turns the argument vector into a CommandLine holding Options. The shared study reader is given
 * one joined table of long options and take_own_option as the callback for the options this
 * program adds. The numeric codes tie the table to the switch, so a new option needs a code, a
 * table row and a case. Text that should be a number goes through number_of and then a range
 * check, and the Options field is written only after both succeed. The help text is kept apart
 * from this path and repeats the defaults as plain words.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace duocheck {

namespace {

// These are the values getopt_long hands back for the long options below. Counting from 1 keeps
// them clear of the printable character codes that short options use.
enum OptionCode { kError = 1, kThreshold, kMinDistance, kBetween, kGzip, kLdPrune };

// A null third field makes getopt_long return the fourth, the code, instead of storing it through
// a pointer. With required_argument it also takes the value from either "--error 0.05" or
// "--error=0.05".
constexpr option kOwnOptions[] = {
    {"error", required_argument, nullptr, kError},
    {"threshold", required_argument, nullptr, kThreshold},
    {"min-distance", required_argument, nullptr, kMinDistance},
    {"between", no_argument, nullptr, kBetween},
    {"gz", no_argument, nullptr, kGzip},
    {"ld-prune", required_argument, nullptr, kLdPrune},
};

// Joined at compile time into an object that lasts for the whole run, so the pointer from data()
// stays valid while the arguments are read.
constexpr auto kLongOptions = corvane::long_options(readers::kStudyLongOptions, kOwnOptions);

// Reads the whole of text as one finite number, or gives nothing. The text must not be null, which
// holds for the callers here because their options require an argument.
std::optional<double> number_of(const char* text) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const double value = std::strtod(text, &end);
    // Each test stops a different input: end == text an empty or non-numeric one, *end trailing
    // characters as in "0.01x", errno an overflow such as "1e999", and isfinite the words "inf"
    // and "nan", which strtod accepts without an error.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Takes an option of duocheck's own: nothing when code is none of them, else the usage problem
// of its value, empty when it is taken.
std::optional<std::string> take_own_option(int code, const char* text, Options& o) {
    // Serves only the messages. Options without an argument come with a null text, from which a
    // std::string must not be built.
    const std::string value = text != nullptr ? text : "";
    switch (code) {
        case kError: {
            const std::optional<double> error = number_of(text);
            // Zero is accepted and asks for the exact test; 1 is refused. The empty optional is
            // tested first, so it is never dereferenced.
            if (!error || *error < 0.0 || *error >= 1.0) {
                return "--error " + value + ": not a rate from 0 to below 1";
            }
            o.test.error = *error;
            break;
        }
        case kThreshold: {
            const std::optional<double> threshold = number_of(text);
            // The bound is strict because test_pair flags a pair when log10_ratio reaches
            // log10(threshold). At 1 that limit would be 0, the very ratio given to a pair whose
            // stated relationship is the most likely, and such pairs would all be flagged.
            if (!threshold || *threshold <= 1.0) {
                return "--threshold " + value + ": not a likelihood ratio above 1";
            }
            o.test.threshold = *threshold;
            break;
        }
        case kMinDistance: {
            const std::optional<double> distance = number_of(text);
            // Zero is a valid distance; only negative numbers and unreadable text are refused.
            if (!distance || *distance < 0.0) {
                return "--min-distance " + value + ": not a distance in cM, 0 or more";
            }
            o.min_distance = *distance;
            break;
        }
        case kBetween:
            o.between = true;
            break;
        case kGzip:
            o.gzip = true;
            break;
        case kLdPrune: {
            const std::optional<double> r2 = number_of(text);
            // An r^2 of 0 is a setting of its own, distinct from the option being absent, which
            // leaves ld_prune without a value.
            if (!r2 || *r2 < 0.0 || *r2 >= 1.0) {
                return "--ld-prune " + value + ": not an r^2 from 0 to below 1";
            }
            o.ld_prune = *r2;
            break;
        }
        default:
            // No value means the code is not one of these options, which differs from the empty
            // string returned below.
            return std::nullopt;
    }
    // Reached by the break of every accepted case: the empty string says that the option was taken
    // and has no problem to report.
    return "";
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    return readers::read_study_command_line<Options>(argc, argv, "duocheck", kLongOptions.data(),
                                                     take_own_option);
}

// Starts with kUsage, so the synopsis has a single source. The defaults quoted below (0.01, 1000,
// 10) are typed by hand and have to change together with the initializers in TestSettings and
// Options.
std::string help_text() {
    return std::string(kUsage) +
           "\n"
           "Tests every pair of members of each family against the relationship its pedigree\n"
           "states, over every marker, taken as unlinked: the likelihood of the two persons'\n"
           "genotypes as duplicates, parent and offspring, full sibs, half sibs (or grandparent\n"
           "or avuncular), first cousins, unrelated, and as stated; the kappas (k0, k1, k2) of\n"
           "greatest likelihood; the most likely relationship and its log10 likelihood ratio\n"
           "against the stated one. Lists the Mendelian errors of every family and marker.\n"
           "\n"
           "Input: PEDFILE in the pre-makeped layout (family, person, father, mother, sex,\n"
           "affection, two allele columns a marker); MERLIN's data, pedigree, map and frequency\n"
           "files; PLINK's PREFIX.ped and PREFIX.map, or its binary PREFIX.bed, .bim and .fam\n"
           "(--bfile); a VCF, bgzipped VCF or BCF (--vcf), its samples matched by person\n"
           "label to the persons of a PLINK .fam (--fam); or the LINKAGE linked layout\n"
           "(makeped's output) with its data file: -p PEDFILE --linkage-dat DATAFILE. A map\n"
           "(-m, --map; CHROMOSOME MARKER POSITION in cM) and a frequency file (-f) serve every\n"
           "layout but the linked one, whose data file gives the frequencies.\n"
           "\n"
           "Subsets, as PLINK names them: --chr LIST (such as 1-5,X), --extract FILE and\n"
           "--exclude FILE (marker names), --keep FILE and --remove FILE (family, person a\n"
           "line): a person not kept stays in the pedigree untyped, so the relationships hold.\n"
           "\n"
           "Options:\n"
           "  -o, --output PREFIX     write PREFIX.rel, PREFIX.mendel, PREFIX.svg and\n"
           "                          PREFIX.log, the record of the run (default duocheck)\n"
           "  --gz                    write the tables gzip-compressed: PREFIX.rel.gz,\n"
           "                          PREFIX.mendel.gz\n"
           "  --error E               genotyping-error rate (default 0.01; 0: exact test)\n"
           "  --threshold T           flag a pair when the most likely relationship is T times\n"
           "                          as likely as the stated one (default 1000)\n"
           "  --min-distance D        leave out of the pair tests a marker closer than D cM to\n"
           "                          one used (default 10; needs a map; base pairs: 1 cM a Mb)\n"
           "  --ld-prune R2           also leave out a SNP whose r^2 with one of the 50 used\n"
           "                          before it (on its chromosome) is above R2, counted over\n"
           "                          the typed founders\n"
           "  --between               also test every pair of persons of two families\n"
           "  --founder-frequencies   count allele frequencies over the typed founders only\n"
           "                          (default: every typed person; -f FREQFILE gives them)\n"
           "  --missing LIST          the codes of a missing allele, comma-separated (default\n"
           "                          0,x,X,NA,-9,.,N)\n"
           "  -j, --jobs N            test pairs on N threads (0: one a processor; default 1)\n"
           "  --threads N             the same as -j N\n"
           "  --quiet                 no progress line on a terminal\n"
           "  --help                  print this help and exit\n"
           "  --version               print the version and exit\n"
           "\n"
           "Markers on the X are left out. The flagged pairs, worst first, and a summary go to\n"
           "the standard output.\n"
           "\n"
           "Exit status: 0 when written, 1 when an input file is refused (nothing is written),\n"
           "2 for a usage error.\n";
}

}  // namespace duocheck

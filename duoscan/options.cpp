/*
 * Reads the command line by adding duoscan's four options to those shared by the programs that
 * read a study. The shared reader gets the joined option table and take_own_option, which stores
 * the values of duoscan's own options in the Options being filled and passes on every other code.
 * The help text is built here too, beginning with the synopsis from the header. A new option needs
 * a code, a table row, a branch in take_own_option and a line of help, all kept in step by hand.
 */
#include "options.h"

#include <optional>

namespace duoscan {

namespace {

// The codes start at 1 and stay below the printable characters, so they cannot be mistaken for the
// letters of short options.
enum OptionCode { kSolar = 1, kStrict, kGzip, kPositionLabels };

// The null flag pointer makes getopt_long return the code in the last column instead of storing
// it. The table has no all-zero end entry, which getopt_long requires, so it is not usable by
// itself.
constexpr option kOwnOptions[] = {
    {"solar", required_argument, nullptr, kSolar},
    {"strict", no_argument, nullptr, kStrict},
    {"gz", no_argument, nullptr, kGzip},
    {"position-labels", no_argument, nullptr, kPositionLabels},
};

// Joined at compile time, so the table is constant and its data stays valid for the whole run.
constexpr auto kLongOptions = corvane::long_options(readers::kStudyLongOptions, kOwnOptions);

// Takes an option of duoscan's own: nothing when code is none of them, else the usage problem
// of its value, empty when it is taken.
std::optional<std::string> take_own_option(int code, const char* value, Options& o) {
    if (code == kSolar) {
        // The table marks the argument as required, so value is not null here, but "--solar="
        // still yields an empty string. It is refused because an empty solar means that no SOLAR
        // files are wanted, and the option would otherwise be dropped without a word.
        if (*value == '\0') return "--solar needs a directory";
        o.solar = value;
        return "";
    }
    // The switches from here on take no argument, so value must not be read in their branches.
    if (code == kStrict) {
        o.strict = true;
        return "";
    }
    if (code == kGzip) {
        o.gzip = true;
        return "";
    }
    if (code == kPositionLabels) {
        o.position_labels = true;
        return "";
    }
    // Different from the empty string: nothing means the code is not one of duoscan's, while an
    // empty string means it was taken without a problem. Returning "" here would make an unknown
    // code look handled.
    return std::nullopt;
}

}  // namespace

// The template argument makes the shared reader fill duoscan's Options, which derives from the
// shared command, so both sets of options end up in one object.
CommandLine read_command_line(int argc, char** argv) {
    return readers::read_study_command_line<Options>(argc, argv, "duoscan", kLongOptions.data(),
                                                     take_own_option);
}

// The text is plain, not a format string: the "%.3f" under --position-labels is meant to appear as
// written, so a caller must not pass the result to printf as its format. The defaults and exit
// statuses are spelled out by hand and must be changed along with the code that sets them.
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
           "  --plink PREFIX         PLINK's PREFIX.ped and PREFIX.map\n"
           "  --bfile PREFIX         PLINK's binary PREFIX.bed, PREFIX.bim and PREFIX.fam\n"
           "  --vcf FILE             VCF, bgzipped VCF or BCF: the GT calls, each sample\n"
           "  --fam FAMFILE          matched by person label to a person of the PLINK .fam\n"
           "  -m, --map MAPFILE      CHROMOSOME MARKER POSITION (cM), with any layout: markers\n"
           "                         in map order; X or 23 is the X chromosome\n"
           "  -f FREQFILE            M name, then F f1 f2 ... or A label f lines, with any\n"
           "                         layout\n"
           "  -p PEDFILE --linkage-dat DATAFILE\n"
           "                         the LINKAGE linked layout (makeped's output): its numbered\n"
           "                         allele loci, with their frequencies, as DATAFILE declares\n"
           "                         them\n"
           "\n"
           "Subsets, as PLINK names them:\n"
           "  --chr LIST             the markers of the chromosomes listed, such as 1-5,X\n"
           "  --extract FILE         the markers FILE names; --exclude FILE: all but those\n"
           "  --keep FILE            the persons FILE lists (family, person a line) typed;\n"
           "                         --remove FILE: all but those. The others stay in the\n"
           "                         pedigree untyped, so that the relationships hold\n"
           "\n"
           "Options:\n"
           "  -o, --output PREFIX    write PREFIX.ibd, .kin, .tsv, .err and .log, the record of\n"
           "                         the run (default duoscan)\n"
           "  --gz                   write the tables gzip-compressed: PREFIX.ibd.gz, .kin.gz,\n"
           "                         .tsv.gz\n"
           "  --position-labels      name the markers of .ibd and .kin by their position in cM\n"
           "                         (%.3f; PLINK: 1 cM a Mb), which needs a map\n"
           "  --solar DIR            also write SOLAR's DIR/ibd.<marker>.gz and DIR/pedigree.csv\n"
           "  -j, --jobs N           N threads (0: one a processor; default 1); the files do\n"
           "                         not depend on N\n"
           "  --threads N            the same as -j N\n"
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

// The command line of duocheck, read with getopt_long, and the texts of --help and of a usage
// error.
#pragma once

#include <optional>
#include <string>

#include "pair_test.h"
#include "program_frame.h"
#include "study_input.h"

namespace duocheck {

/// The synopsis a usage error prints.
inline constexpr const char* kUsage =
    "usage: duocheck [options] PEDFILE\n"
    "       duocheck [options] -d DATFILE -p PEDFILE [-m MAPFILE] [-f FREQFILE]\n"
    "       duocheck [options] --plink PREFIX | --bfile PREFIX\n"
    "       duocheck [options] --vcf FILE --fam FAMFILE\n";

/// The input layout, shared with the other programs that read a study.
using Layout = readers::Layout;

/// What the command line asks for: what every program that reads a study takes, then the
/// run's own options.
struct Options : readers::StudyCommand {
    TestSettings test;               ///< error rate and threshold
    double min_distance = 10.0;      ///< cM between markers used in the pair tests
    std::optional<double> ld_prune;  ///< --ld-prune R2: the r^2 above which a SNP is left out
    bool between = false;            ///< test pairs across families too
    bool gzip = false;               ///< --gz: the tables gzip-compressed
};

/// What to do after reading the command line.
using Action = corvane::Action;

/// The command line read: the action, the options of a run, and what was wrong in a usage
/// error.
using CommandLine = corvane::CommandLine<Options>;

/// Reads the arguments (argv[0] is the program name) with getopt_long; --help and --version
/// act at once, the first fault is a usage error.
CommandLine read_command_line(int argc, char** argv);

/// The text --help prints: synopsis, options, files read and written.
std::string help_text();

}  // namespace duocheck

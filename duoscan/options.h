// The command line of duoscan, read with getopt_long, and the texts of --help and of a usage
// error.
#pragma once

#include <string>

#include "program_frame.h"
#include "study_input.h"

namespace duoscan {

/// The synopsis a usage error prints.
inline constexpr const char* kUsage =
    "usage: duoscan [options] PEDFILE\n"
    "       duoscan [options] -d DATFILE -p PEDFILE [-m MAPFILE] [-f FREQFILE]\n"
    "       duoscan [options] --plink PREFIX | --bfile PREFIX\n"
    "       duoscan [options] --vcf FILE --fam FAMFILE\n";

/// The input layout, shared with the other programs that read a study.
using Layout = readers::Layout;

/// What the command line asks for: what every program that reads a study takes, then the
/// run's own options.
struct Options : readers::StudyCommand {
    std::string solar;             ///< --solar DIR, or ""
    bool strict = false;           ///< --strict
    bool gzip = false;             ///< --gz: the tables gzip-compressed
    bool position_labels = false;  ///< --position-labels: markers of .ibd and .kin by position
};

/// What to do after reading the command line.
using Action = corvane::Action;

/// The command line read: the action, the options of a run, and what was wrong in a usage
/// error.
using CommandLine = corvane::CommandLine<Options>;

/// Reads the arguments (argv[0] is the program name); --help and --version act at once, the
/// first fault is a usage error.
CommandLine read_command_line(int argc, char** argv);

/// The text --help prints.
std::string help_text();

}  // namespace duoscan

// The command line of preduokin, read with getopt_long, and the texts of --help and of a
// usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program_frame.h"
#include "study_input.h"

namespace preduokin {

/// The synopsis a usage error prints.
inline constexpr const char* kUsage =
    "usage: preduokin [options] PEDFILE\n"
    "       preduokin [options] -d DATFILE -p PEDFILE [-m MAPFILE] [-f FREQFILE]\n"
    "       preduokin [options] --plink PREFIX\n";

/// How far a sum of frequencies may be from 1.
inline constexpr double kFrequencySlack = 1e-6;

/// What the command line asks for: the study's input (its read options' x_linked set by
/// --x-linked) and preduokin's own options. The outputs have fixed names, so the prefix, threads
/// and quiet of the study's options stay unused.
struct Options : readers::StudyCommand {
    int marker = 1;                                  ///< the marker taken, from 1
    std::optional<std::vector<double>> frequencies;  ///< as given with --frequencies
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

}  // namespace preduokin

// The input of a program that reads a study: which layout its files are in, the files named on
// the command line, and the read options; and the reading of the study from them.
#pragma once

#include <string>

#include "readers.h"

namespace readers {

/// Which layout the input files are in.
enum class Layout { kPreMakeped, kMerlin, kPlink };

/// The input files and read options a command line names.
struct StudyInput {
    Layout layout = Layout::kPreMakeped;  ///< the input layout
    std::string pedfile;                  ///< the pre-makeped pedigree file
    MerlinFiles merlin;                   ///< MERLIN's files: -d, -p, -m, -f
    std::string plink;                    ///< PLINK's prefix
    ReadOptions read;                     ///< missing codes and the frequency source
};

/// Takes -d, -p, -m or -f (code, the option's letter) naming one of MERLIN's files; false for
/// any other code.
bool take_merlin_file(int code, const char* value, StudyInput& input);

/// Sets the layout from the files named, once they are checked to name one layout: MERLIN's
/// with -d, PLINK's with --plink, else the pre-makeped pedfile (the positional argument).
void settle_layout(StudyInput& input, const char* pedfile);

/// Reads the study from the files of the input's layout; warnings collects what was repaired.
ReadResult read_study(const StudyInput& input, Warnings& warnings);

}  // namespace readers

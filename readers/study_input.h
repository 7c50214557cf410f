// The input of a program that reads a study: which layout its files are in, the files named on
// the command line, and the read options; and the reading of the study from them.
#pragma once

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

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

/// The codes getopt_long gives the study input's long options, out of the way of every
/// program's own.
enum StudyOptionCode { kPlinkOption = 0x200, kMissingOption, kFounderFrequenciesOption };

/// The study input's long options, for a program's table (corvane::long_options).
inline constexpr option kStudyLongOptions[] = {
    {"plink", required_argument, nullptr, kPlinkOption},
    {"missing", required_argument, nullptr, kMissingOption},
    {"founder-frequencies", no_argument, nullptr, kFounderFrequenciesOption},
};

/// The study input's short options, MERLIN's four files, which begin a program's getopt string.
inline constexpr std::string_view kStudyShortOptions = "d:p:m:f:";

/// Takes an option of the study input (code as getopt_long gives it, value its optarg):
/// nothing when the option is another's, else the usage problem of its value, empty when it is
/// taken.
std::optional<std::string> take_study_option(int code, const char* value, StudyInput& input);

/// Settles the layout once the options are read, positional holding the arguments after them:
/// MERLIN's with -d, PLINK's with --plink, else the pre-makeped PEDFILE. Gives what is wrong
/// with the input files named, empty when they name exactly one layout.
std::string settle_layout(StudyInput& input, std::span<char* const> positional);

/// Reads the study from the files of the input's layout; warnings collects what was repaired.
ReadResult read_study(const StudyInput& input, Warnings& warnings);

}  // namespace readers

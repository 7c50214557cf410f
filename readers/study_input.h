// The input of a program that reads a study: which layout its files are in, the files named on
// the command line, and the read options; and the reading of the study from them.
#pragma once

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "linkage.h"
#include "program_frame.h"
#include "readers.h"

namespace readers {

/// Which layout the input files are in.
enum class Layout { kPreMakeped, kMerlin, kPlink, kPlinkBed, kVcf, kLinkage };

/// The input files and read options a command line names.
struct StudyInput {
    Layout layout = Layout::kPreMakeped;  ///< the input layout
    std::string pedfile;                  ///< the pre-makeped pedigree file
    MerlinFiles merlin;                   ///< MERLIN's files: -d, -p, -m, -f
    std::string plink;                    ///< PLINK's prefix
    std::string bfile;                    ///< PLINK's binary prefix: .bed, .bim, .fam
    std::string vcf;                      ///< a VCF, bgzipped VCF or BCF file
    std::string fam;                      ///< the .fam of the VCF's persons
    std::string linkage_dat;              ///< the LINKAGE data file of a linked PEDFILE (-p)
    ReadOptions read;                     ///< missing codes and the frequency source
};

/// What every program that reads a study takes from its command line: the input, the prefix of
/// its outputs, its threads and whether it shows progress.
struct StudyCommand : StudyInput {
    std::string prefix;  ///< -o PREFIX; the program's name when not given
    int threads = 1;     ///< -j N (--threads N); 0 asks for every processor the process may run on
    bool quiet = false;  ///< --quiet: no progress line

    /// The threads to run: N of -j N, every processor the process may run on for 0.
    int threads_to_run() const { return threads > 0 ? threads : corvane::usable_processors(); }
};

/// The codes getopt_long gives the long options every program that reads a study takes, out of
/// the way of each program's own.
enum StudyOptionCode {
    kPlinkOption = 0x200,
    kMissingOption,
    kFounderFrequenciesOption,
    kQuietOption,
    kHelpOption,
    kVersionOption,
    kBfileOption,
    kVcfOption,
    kFamOption,
    kMapOption,
    kChrOption,
    kExtractOption,
    kExcludeOption,
    kKeepOption,
    kRemoveOption,
    kLinkageDataOption
};

/// The long options every program that reads a study takes, for its table
/// (corvane::long_options).
inline constexpr option kStudyLongOptions[] = {
    {"plink", required_argument, nullptr, kPlinkOption},
    {"missing", required_argument, nullptr, kMissingOption},
    {"founder-frequencies", no_argument, nullptr, kFounderFrequenciesOption},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"threads", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, kQuietOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"bfile", required_argument, nullptr, kBfileOption},
    {"vcf", required_argument, nullptr, kVcfOption},
    {"fam", required_argument, nullptr, kFamOption},
    {"map", required_argument, nullptr, kMapOption},
    {"chr", required_argument, nullptr, kChrOption},
    {"extract", required_argument, nullptr, kExtractOption},
    {"exclude", required_argument, nullptr, kExcludeOption},
    {"keep", required_argument, nullptr, kKeepOption},
    {"remove", required_argument, nullptr, kRemoveOption},
    {"linkage-dat", required_argument, nullptr, kLinkageDataOption},
};

/// The short options every program that reads a study takes: MERLIN's four files, -o and -j;
/// each takes a value.
inline constexpr const char* kStudyShortOptions = "d:p:m:f:o:j:";

/// Takes an option every program that reads a study takes (code as getopt_long gives it, value
/// its optarg): nothing when the option is another's, else the usage problem of its value,
/// empty when it is taken.
std::optional<std::string> take_study_option(int code, const char* value, StudyCommand& command);

/// Settles the layout once the options are read, positional holding the arguments after them:
/// MERLIN's with -d, PLINK's with --plink or --bfile, VCF with --vcf, the linked layout with
/// --linkage-dat, else the pre-makeped PEDFILE; a map (-m, --map) and a frequency file (-f)
/// serve every layout. Gives what is wrong with the input files named, empty when they name
/// exactly one layout.
std::string settle_layout(StudyInput& input, std::span<char* const> positional);

/// Reads the command line of a program that reads a study, with getopt_long: --help and
/// --version act at once, the options every such program takes and the program's own are
/// taken, and the first fault is a usage error. long_options holds kStudyLongOptions and the
/// program's own; take_own(code, value, options) takes the program's own options: nothing when
/// code is none of them, else the usage problem of the value, empty when it is taken. Options
/// derives from StudyCommand; the outputs' prefix is the program's name unless -o gives one. A
/// program whose outputs have fixed names gives the short options it takes of kStudyShortOptions.
template <class Options, class TakeOwn>
corvane::CommandLine<Options> read_study_command_line(
    int argc, char** argv, const char* program, const option* long_options, TakeOwn take_own,
    const char* short_options = kStudyShortOptions) {
    using CommandLine = corvane::CommandLine<Options>;
    CommandLine line;
    line.options.prefix = program;
    opterr = 0;
    optind = 0;  // glibc starts its scan afresh, so the reader can be called more than once
    for (int code; (code = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1;) {
        if (code == kHelpOption || code == kVersionOption) {
            line.action = code == kHelpOption ? corvane::Action::kHelp : corvane::Action::kVersion;
            return line;
        }
        std::optional<std::string> problem = take_study_option(code, optarg, line.options);
        if (!problem) problem = take_own(code, optarg, line.options);
        if (!problem) return CommandLine::refused(corvane::refused_option(argv, short_options));
        if (!problem->empty()) return CommandLine::refused(*problem);
    }
    std::string problem = settle_layout(line.options, {argv + optind, argv + argc});
    if (!problem.empty()) return CommandLine::refused(std::move(problem));
    return line;
}

/// The files the input's layout reads, in the order they are read.
std::vector<std::string> input_files(const StudyInput& input);

/// Reads the study from the files of the input's layout; warnings collects what was repaired,
/// progress (when set) is told of every block read. A PEDFILE refused in the pre-makeped layout
/// that starts as the linked layout does is refused with a hint of --linkage-dat.
ReadResult read_study(const StudyInput& input, Warnings& warnings,
                      const ReadProgress& progress = {});

}  // namespace readers

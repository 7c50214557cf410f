// duokin's command line: with no arguments the serial run; options only add speed.
#pragma once

#include <optional>

namespace duokin {

/// Where the pairs' values come from.
enum class Engine { kFastlink, kBuiltin };

/// What the command line asks for.
struct Options {
    /// How many pairs may be computed at once; 0 for the serial run in the working directory.
    int jobs = 0;
    /// FASTLINK's programs, or the builtin engine.
    Engine engine = Engine::kFastlink;
};

/// Reads the command line. --help and --version print and give an exit status of 0; a bad
/// option or value prints the usage line on the standard error stream and gives 2.
/// Otherwise the options, with "-j 0" turned into the number of online processors.
std::optional<Options> parse_options(int argc, char** argv, int& exit_status);

}  // namespace duokin

// The frame every program runs in: --help, --version and a usage error answered before the
// run, the run itself guarded so that running out of memory ends it with a message, and the
// getopt_long faults told as a usage error.
#pragma once

#include <getopt.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

/// What to do after reading the command line.
enum class Action { kRun, kHelp, kVersion, kUsageError };

/// The command line read: the action, the options of a run, and what was wrong in a usage
/// error.
template <class Options>
struct CommandLine {
    Action action = Action::kRun;  ///< what to do
    Options options;               ///< the run's options
    std::string problem;           ///< the usage error

    /// The command line of a usage error with problem.
    static CommandLine refused(std::string problem) {
        CommandLine line;
        line.action = Action::kUsageError;
        line.problem = std::move(problem);
        return line;
    }
};

/// What a program prints before a run: its name, the --help text and the usage synopsis.
struct ProgramTexts {
    const char* name;   ///< the program's name, the prefix of every message
    std::string help;   ///< the text --help prints
    const char* usage;  ///< the synopsis a usage error prints
};

/// Answers --help, --version or a usage error (with its problem) and gives the exit status;
/// nothing for kRun.
std::optional<int> answer_before_run(Action action, const ProgramTexts& texts,
                                     const std::string& problem);

/// Runs run and gives its status; out of memory ends it with status 1 and a message, and so
/// does a std::runtime_error when runtime_errors is true.
int guarded_run(const char* name, const std::function<int()>& run, bool runtime_errors);

/// getopt_long's table of long options: those shared with other programs, the program's own,
/// and the zero row that ends the table.
template <std::size_t Shared, std::size_t Own>
constexpr std::array<option, Shared + Own + 1> long_options(const option (&shared)[Shared],
                                                            const option (&own)[Own]) {
    std::array<option, Shared + Own + 1> table{};
    for (std::size_t i = 0; i < Shared; ++i) table[i] = shared[i];
    for (std::size_t i = 0; i < Own; ++i) table[Shared + i] = own[i];
    table[Shared + Own] = {nullptr, 0, nullptr, 0};
    return table;
}

/// Most threads -j takes: far more than any machine's processors.
inline constexpr int kMaxThreads = 1024;

/// The thread count of "-j text", 0 asking for every processor; nothing when text is not a
/// count from 0 to kMaxThreads.
std::optional<int> thread_count(const char* text);

/// The usage problem of "-j text" when text is not a thread count.
std::string thread_count_problem(const char* text);

/// The processors this process may run on (its affinity mask; at least 1): what "-j 0" asks
/// for.
int usable_processors();

/// The usage problem of the option getopt_long has just refused (returned '?' or ':' for),
/// argv[optind - 1]: "OPTION needs a value", "OPTION takes no value" (--quiet=1) or "unknown
/// option OPTION". short_options is the
/// program's getopt option string ("d:p:" say, "" for none): a short option lacks its value
/// only when it is one of those that take one.
std::string refused_option(char** argv, std::string_view short_options);

}  // namespace corvane

/*
 * Turns a parsed command line into an exit status or leave to go on. An empty optional from
 * answer_before_run means the program should run, and guarded_run then passes on the callable's
 * own status or turns a caught exception into 1. The thread and option helpers only return values
 * or message text. refused_option reads getopt's globals optind and optopt, so call it before
 * getopt_long runs again.
 */
#include "program_frame.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#include "corvane_version.h"

namespace corvane {

std::optional<int> answer_before_run(Action action, const ProgramTexts& texts,
                                     const std::string& problem) {
    switch (action) {
        case Action::kHelp:
            std::fputs(texts.help.c_str(), stdout);
            // Output is buffered, so a full disk may show only at the flush; lost text then gives
            // status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Action::kVersion:
            std::printf("%s (corvane) %s\n", texts.name, kVersion);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Action::kUsageError:
            std::fprintf(stderr, "%s: %s\n%s", texts.name, problem.c_str(), texts.usage);
            return 2;
        case Action::kRun:
            break;
    }
    return std::nullopt;
}

int guarded_run(const char* name, const std::function<int()>& run, bool runtime_errors) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::runtime_error& error) {
        if (!runtime_errors) throw;
        std::fprintf(stderr, "%s: %s\n", name, error.what());
    }
    return 1;
}

std::optional<int> thread_count(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol by itself accepts leading blanks, a sign or empty text, so the first character must
    // be a digit, which also rules out negatives. "8x" fails because end stops at the x.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value > kMaxThreads) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string thread_count_problem(const char* text) {
    return "-j " + std::string(text) + ": not a number of threads (0 for every processor, at most " +
           std::to_string(kMaxThreads) + ")";
}

int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    // hardware_concurrency may give 0 when the count is unknown.
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U));
}

std::string refused_option(char** argv, std::string_view short_options) {
    const std::string option = argv[optind - 1];
    // A ':' in optopt would match a value marker, not an option letter. With "d:p:" and 'p', at is
    // 2 and the ':' at 3 shows that a value is taken.
    const std::size_t at = optopt > 0 && optopt != ':' ? short_options.find(static_cast<char>(optopt))
                                                       : std::string_view::npos;
    const bool takes_value = at != std::string_view::npos && at + 1 < short_options.size() &&
                             short_options[at + 1] == ':';
    // getopt_long refuses "--strict=3" of an option without a value in the same way.
    if (option.starts_with("--") && option.find('=') != std::string::npos && optopt != 0 &&
        optopt != '?') {
        return option.substr(0, option.find('=')) + " takes no value";
    }
    if (optopt != 0 && optopt != '?' &&
        (option.starts_with("--") || (option.size() == 2 && takes_value))) {
        return option + " needs a value";
    }
    return "unknown option " + option;
}

}  // namespace corvane

#include "program_frame.h"

#include <getopt.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "corvane_version.h"

namespace corvane {

std::optional<int> answer_before_run(Action action, const ProgramTexts& texts,
                                     const std::string& problem) {
    switch (action) {
        case Action::kHelp:
            std::fputs(texts.help.c_str(), stdout);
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

std::string refused_option(char** argv, bool short_options) {
    const std::string option = argv[optind - 1];
    if (optopt != 0 && optopt != '?' &&
        (option.starts_with("--") || (short_options && option.size() == 2))) {
        return option + " needs a value";
    }
    return "unknown option " + option;
}

}  // namespace corvane

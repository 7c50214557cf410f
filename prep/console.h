// Putting questions on the console and taking the answers, and the one way a run stops early.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scanner.h"

namespace prep {

/// Ends a run before its parameter file is written; caught by the frame, which returns status().
class Stop : public std::runtime_error {
public:
    /// `message` is shown on the standard error stream after the program's name; empty: nothing.
    Stop(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    /// The exit status the run ends with.
    int status() const { return status_; }

private:
    int status_;
};

/// The two ends of a dialog: where answers come from and where questions go.
struct Console {
    /// The answers.
    Scanner scanner;
    /// The questions and messages of the dialog.
    std::FILE* out;
};

/// The text that the printf-style `format` makes of the arguments.
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes `text` to the console exactly as it stands.
void say(Console& console, std::string_view text);

/// Asks `question` until an integer comes that `accept` (when given) takes, and returns it.
int ask_int(Console& console, std::string_view question, bool (*accept)(int) = nullptr);

/// Asks `question` until a number comes that `accept` (when given) takes, and returns it.
double ask_double(Console& console, std::string_view question, bool (*accept)(double) = nullptr);

/// Asks `question` once and returns the first `keep` characters of the token answered.
std::string ask_word(Console& console, std::string_view question, std::size_t keep);

/// Asks `question` once and returns the first `keep` characters of the rest of the line.
std::string ask_line(Console& console, std::string_view question, std::size_t keep);

}  // namespace prep

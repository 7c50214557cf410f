// The console of the preparers: the scanner every answer is read through, the questions put
// with it, and the one way a run stops early.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace prep {

/// How one read of an answer ended.
enum class Scan { kOk, kEndOfInput, kNotNumber };

/// Reads answers as the conversions "%d", "%lf", "%s" and "%[^\n]" do, and tells the caller when
/// the input has ended or when the token where a number belongs is not one.
class Scanner {
  public:
    /// Reads from `in`, which stays open and owned by the caller.
    explicit Scanner(std::FILE* in) : in_(in) {}

    /// "%d": skips white space, reads a decimal integer and leaves what follows it in the input;
    /// a token that does not begin with an integer of the int range is consumed whole.
    Scan read_int(int& value);
    /// "%lf": as read_int, for a finite decimal number with optional fraction and exponent.
    Scan read_double(double& value);
    /// "%s": skips white space and reads one token, of which the first `keep` characters are kept.
    Scan read_word(std::string& word, std::size_t keep);
    /// "%[^\n]": the rest of the current line without its newline, which stays in the input; of it
    /// the first `keep` characters are kept. Only an input already at its end gives kEndOfInput.
    Scan read_line(std::string& line, std::size_t keep);

  private:
    int get();
    void give_back(char c);
    bool skip_white_space();
    void discard_token();
    std::string read_number_text(bool with_fraction);

    std::FILE* in_;
    std::string given_back_;  // read ahead and returned; the next character to read is last
};

/// Length of the longest leading part of `text` that is a decimal number ("12", "-3.5", "1e-4").
std::size_t decimal_prefix_length(std::string_view text, bool with_fraction = true);

/// What the C library's atof gives for `text` when it is decimal: the value of its longest leading
/// number, 0.0 when none leads.
double decimal_value(std::string_view text);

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

// The console scanner of the preparers: every answer of the dialogs is read through it.
#pragma once

#include <cstddef>
#include <cstdio>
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

}  // namespace prep

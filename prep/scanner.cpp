/*
 * Turns a character stream into answers and puts the questions they belong to. A read skips white
 * space where its kind calls for it, collects characters and gives back the ones it does not own,
 * so the next read starts exactly there. Characters given back live in given_back_ and not in the
 * stream, so all reading has to go through get(). Number reads share one state machine with the
 * functions that measure and convert text in memory. The ask functions at the end build on these
 * reads and throw Stop when the input has ended.
 */
#include "scanner.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <vector>

namespace prep {

namespace {

// Only the white space of the C locale separates answers, whatever locale the process has.
bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The states of reading a decimal number character by character.
enum class NumberState {
    kStart,
    kSign,
    kWhole,
    kPoint,
    kFraction,
    kExponent,
    kExponentSign,
    kExponentDigits,
    kRejected
};

// State machine for the decimal grammar. Feed it characters until take() returns false, and after
// each accepted one ask complete() whether the number could end there; the caller remembers the
// last such place, since a longer attempt such as "1e+" may come to nothing.
struct NumberReader {
    // When false, a point or an exponent letter ends the number, so "3.5" read as an integer
    // yields 3 and leaves ".5".
    bool with_fraction;
    NumberState state = NumberState::kStart;
    // Tells "5." from a lone ".": both end in kPoint, but only the first is a number. It also
    // admits "5.e3" and refuses ".e3".
    bool mantissa_digit = false;

    // Takes one more character; false when it cannot continue the number.
    bool take(int c) {
        state = next(c);
        if (state == NumberState::kWhole || state == NumberState::kFraction) mantissa_digit = true;
        return state != NumberState::kRejected;
    }

    // Whether the characters taken so far form a complete number.
    bool complete() const {
        return state == NumberState::kWhole || state == NumberState::kFraction ||
               state == NumberState::kExponentDigits ||
               (state == NumberState::kPoint && mantissa_digit);
    }

    NumberState next(int c) const {
        const bool sign = c == '+' || c == '-';
        const bool exponent = with_fraction && (c == 'e' || c == 'E');
        const bool point = with_fraction && c == '.';
        switch (state) {
            case NumberState::kStart:
                // Without a sign, the first character is judged as if a sign had just been read.
                if (sign) return NumberState::kSign;
                [[fallthrough]];
            case NumberState::kSign:
                if (is_digit(c)) return NumberState::kWhole;
                if (point) return NumberState::kPoint;
                break;
            case NumberState::kWhole:
                if (is_digit(c)) return NumberState::kWhole;
                if (point) return NumberState::kPoint;
                if (exponent) return NumberState::kExponent;
                break;
            case NumberState::kPoint:
            case NumberState::kFraction:
                if (is_digit(c)) return NumberState::kFraction;
                if (exponent && mantissa_digit) return NumberState::kExponent;
                break;
            case NumberState::kExponent:
                if (sign) return NumberState::kExponentSign;
                [[fallthrough]];
            case NumberState::kExponentSign:
            case NumberState::kExponentDigits:
                if (is_digit(c)) return NumberState::kExponentDigits;
                break;
            case NumberState::kRejected:
                break;
        }
        return NumberState::kRejected;
    }
};

}  // namespace

int Scanner::get() {
    // Works as a stack because a number can return several characters, while ungetc guarantees
    // room for just one.
    if (given_back_.empty()) return std::getc(in_);
    const char c = given_back_.back();
    given_back_.pop_back();
    // Matches what getc returns: without the cast a byte of 255 could come out negative and be
    // taken for EOF.
    return static_cast<unsigned char>(c);
}

void Scanner::give_back(char c) { given_back_.push_back(c); }

bool Scanner::skip_white_space() {
    for (int c = get(); c != EOF; c = get()) {
        if (!is_white(c)) {
            give_back(static_cast<char>(c));
            return true;
        }
    }
    return false;
}

// Leaves the white space that ends the token in the input. Dropping the token is what lets a
// repeated question move on instead of meeting the same text again.
void Scanner::discard_token() {
    for (int c = get(); c != EOF; c = get()) {
        if (is_white(c)) {
            give_back(static_cast<char>(c));
            return;
        }
    }
}

// Reads as far as the number can go, then returns the characters past its longest complete
// prefix to the input, as "1e" followed by a blank leaves "e" for the next read.
std::string Scanner::read_number_text(bool with_fraction) {
    NumberReader reader{with_fraction};
    std::string text;
    std::size_t complete = 0;
    for (int c = get(); c != EOF; c = get()) {
        if (!reader.take(c)) {
            give_back(static_cast<char>(c));
            break;
        }
        text.push_back(static_cast<char>(c));
        if (reader.complete()) complete = text.size();
    }
    // Goes from back to front so that the characters come out in their old order. For "-1.5e+x"
    // the longest number has 4 characters; "x" is already back, "+" and "e" follow, and the next
    // read sees "e+x".
    while (text.size() > complete) {
        give_back(text.back());
        text.pop_back();
    }
    return text;
}

Scan Scanner::read_int(int& value) {
    if (!skip_white_space()) return Scan::kEndOfInput;
    const std::string text = read_number_text(false);
    // from_chars takes a minus sign but no plus, so "+7" is converted from the "7" on.
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // No text means the token does not begin with a number. An error means it is too large for an
    // int, as 99999999999 is; its digits are already consumed, and value stays unchanged.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        discard_token();
        return Scan::kNotNumber;
    }
    return Scan::kOk;
}

Scan Scanner::read_double(double& value) {
    if (!skip_white_space()) return Scan::kEndOfInput;
    const std::string text = read_number_text(true);
    const double read = text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
    // "1e999" fits the grammar but overflows to infinity, so it is refused like a word.
    if (text.empty() || !std::isfinite(read)) {
        discard_token();
        return Scan::kNotNumber;
    }
    value = read;
    return Scan::kOk;
}

Scan Scanner::read_word(std::string& word, std::size_t keep) {
    if (!skip_white_space()) return Scan::kEndOfInput;
    word.clear();
    for (int c = get(); c != EOF; c = get()) {
        if (is_white(c)) {
            give_back(static_cast<char>(c));
            break;
        }
        // Characters past `keep` are read and dropped, so the tail of a long name cannot answer
        // the next question.
        if (word.size() < keep) word.push_back(static_cast<char>(c));
    }
    return Scan::kOk;
}

Scan Scanner::read_line(std::string& line, std::size_t keep) {
    int c = get();
    // An empty line is an answer: its newline is read here, put back below, and the result is an
    // empty string with kOk. A second read_line in a row stops at that same newline.
    if (c == EOF) return Scan::kEndOfInput;
    line.clear();
    for (; c != EOF; c = get()) {
        if (c == '\n') {
            give_back('\n');
            break;
        }
        if (line.size() < keep) line.push_back(static_cast<char>(c));
    }
    return Scan::kOk;
}

std::size_t decimal_prefix_length(std::string_view text, bool with_fraction) {
    NumberReader reader{with_fraction};
    std::size_t complete = 0;
    // For "12abc" the loop stops at "a" and returns 2; "1e" gives 1, and "abc" gives 0.
    for (std::size_t i = 0; i < text.size() && reader.take(text[i]); ++i) {
        if (reader.complete()) complete = i + 1;
    }
    return complete;
}

double decimal_value(std::string_view text) {
    // The copy gives strtod its terminating zero, and the cut keeps it to decimal text: "0x10"
    // yields 0 and "inf" yields 0.0, where strtod alone would read more.
    const std::string number(text.substr(0, decimal_prefix_length(text)));
    return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

namespace {

// Every question may be the last one the input answers.
void expect_answer(Scan status) {
    if (status == Scan::kEndOfInput) {
        throw Stop(1,
                   "the input ended before every question was answered; the parameter file "
                   "is left empty");
    }
}

// The question must be on the screen before the program waits for its answer, also when the
// console is a pipe.
void put_question(Console& console, std::string_view question) {
    say(console, question);
    std::fflush(console.out);
}

}  // namespace

std::string printf_text(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // For "%d-%d" with 12 and 17 the length is 5, the buffer 6 and the returned string 5
    // characters.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return std::string(text.data(), text.size() - 1);
}

void say(Console& console, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), console.out);
}

int ask_int(Console& console, std::string_view question, bool (*accept)(int)) {
    for (;;) {
        put_question(console, question);
        int value = 0;
        const Scan status = console.scanner.read_int(value);
        expect_answer(status);
        // Text stuck to an accepted number stays in the input: "12abc" answers this question with
        // 12, and "abc" goes to the next one.
        if (status == Scan::kOk && (accept == nullptr || accept(value))) return value;
    }
}

double ask_double(Console& console, std::string_view question, bool (*accept)(double)) {
    for (;;) {
        put_question(console, question);
        double value = 0.0;
        const Scan status = console.scanner.read_double(value);
        expect_answer(status);
        if (status == Scan::kOk && (accept == nullptr || accept(value))) return value;
    }
}

// Asks no second time, because any token will do; the result is not empty unless `keep` is 0.
std::string ask_word(Console& console, std::string_view question, std::size_t keep) {
    put_question(console, question);
    std::string word;
    expect_answer(console.scanner.read_word(word, keep));
    return word;
}

std::string ask_line(Console& console, std::string_view question, std::size_t keep) {
    put_question(console, question);
    std::string line;
    expect_answer(console.scanner.read_line(line, keep));
    return line;
}

}  // namespace prep

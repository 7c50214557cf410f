/*
 * Runs the question-and-answer side of a dialog. Each ask function writes its question, flushes
 * it, reads through the console's scanner and turns an ended input into a thrown Stop. Numbers are
 * asked for again until one can be read and is accepted, while a word or a line is taken as it
 * comes.
 */
#include "console.h"

#include <cstdarg>
#include <vector>

namespace prep {

namespace {

// Every question may be the last one the input answers.
void expect_answer(Scan status) {
    if (status == Scan::kEndOfInput) {
        throw Stop(1, "the input ended before every question was answered; the parameter file "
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
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The extra element holds the terminating zero that vsnprintf writes and the result leaves
    // out. A failed measurement gives a negative length and so an empty string.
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
        // The scanner has consumed the refused answer by now, so the next round waits for a new
        // one.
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

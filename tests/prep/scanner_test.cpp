// The console scanner against a table of inputs and the reads made of them.
#include "scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

using prep::Scan;
using prep::Scanner;

// One read: 'd' "%d", 'f' "%lf", 's' "%s", 'l' "%[^\n]", with what it should give.
struct Read {
    char conversion;
    Scan status;
    std::string value;  // the value as text: "%d", "%g" or the characters kept
    // Limits what 's' and 'l' reads return and has no effect on 'd' and 'f'. Text past the limit
    // is consumed, not left for the next read: with keep 14, "ABCDEFGHIJKLMNOPQRST next" gives
    // "ABCDEFGHIJKLMN" and then "next".
    std::size_t keep = 255;
};

// The reads run in order on one scanner, so each one starts where the one before it stopped. An
// entry therefore also checks how much input its predecessor consumed.
struct ScanCase {
    const char* name;
    std::string input;
    std::vector<Read> reads;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of its bytes.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

// Makes the read that `read.conversion` selects and turns its result into text, so that one table
// can hold all kinds of value. A failed number read gives "", while a word or line is returned
// whatever the status, so at the end of input the scanner must also leave the text empty.
std::string perform(Scanner& scanner, const Read& read, Scan& status) {
    int number = 0;
    double real = 0.0;
    std::string text;
    switch (read.conversion) {
        case 'd':
            status = scanner.read_int(number);
            return status == Scan::kOk ? std::to_string(number) : "";
        case 'f':
            status = scanner.read_double(real);
            return status == Scan::kOk ? prep::printf_text("%g", real) : "";
        case 's':
            status = scanner.read_word(text, read.keep);
            return text;
        // A letter other than 'd', 'f' and 's' lands here, so a mistyped conversion in the table
        // reads a line.
        default:
            status = scanner.read_line(text, read.keep);
            return text;
    }
}

const Scan kOk = Scan::kOk;
const Scan kEnd = Scan::kEndOfInput;
const Scan kNaN = Scan::kNotNumber;

// A failed number still uses up its token: 2147483648 is one above the largest 32-bit int, gives
// kNotNumber, and the next read starts after it. A number that ends early leaves the rest: "0x10"
// read as 'f' gives 0, and the next word is "x10".
const std::vector<ScanCase> kCases = {
    {"IntegersSkipBlanksAndLineEnds",
     " 12\n\n  -7\t+3\n",
     {{'d', kOk, "12"}, {'d', kOk, "-7"}, {'d', kOk, "3"}, {'d', kEnd, ""}}},
    {"SeveralAnswersOnOneLine",
     "2 abc 4.5\n",
     {{'d', kOk, "2"}, {'s', kOk, "abc"}, {'f', kOk, "4.5"}}},
    {"IntegerLeavesWhatFollowsIt",
     "12abc 5",
     {{'d', kOk, "12"}, {'s', kOk, "abc"}, {'d', kOk, "5"}}},
    {"IntegerStopsAtPoint", "3.9\n", {{'d', kOk, "3"}, {'s', kOk, ".9"}}},
    {"NotANumberConsumesTheToken", "abc 7\n", {{'d', kNaN, ""}, {'d', kOk, "7"}}},
    {"LoneSignIsNotANumber", "- +x 1", {{'d', kNaN, ""}, {'f', kNaN, ""}, {'d', kOk, "1"}}},
    {"IntegerBeyondTheIntRange",
     "2147483647 2147483648 -2147483649 9",
     {{'d', kOk, "2147483647"}, {'d', kNaN, ""}, {'d', kNaN, ""}, {'d', kOk, "9"}}},
    {"NumbersWithFractionAndExponent",
     "3.9 -2.5 .5 5. 1e3 2E-2 -0",
     {{'f', kOk, "3.9"},
      {'f', kOk, "-2.5"},
      {'f', kOk, "0.5"},
      {'f', kOk, "5"},
      {'f', kOk, "1000"},
      {'f', kOk, "0.02"},
      {'f', kOk, "-0"}}},
    {"IncompleteExponentIsLeftInTheInput",
     "1e x 2e+ y",
     {{'f', kOk, "1"}, {'s', kOk, "e"}, {'s', kOk, "x"}, {'f', kOk, "2"}, {'s', kOk, "e+"}}},
    {"OnlyDecimalNumbers",
     "nan inf 0x10 1e999 .",
     {{'f', kNaN, ""},
      {'f', kNaN, ""},
      {'f', kOk, "0"},
      {'s', kOk, "x10"},
      {'f', kNaN, ""},
      {'f', kNaN, ""},
      {'f', kEnd, ""}}},
    {"WordIsCutToWhatIsKept",
     "ABCDEFGHIJKLMNOPQRST next",
     {{'s', kOk, "ABCDEFGHIJKLMN", 14}, {'s', kOk, "next"}}},
    {"WordAtTheEndWithoutNewline", "  last", {{'s', kOk, "last"}, {'s', kEnd, ""}}},
    {"OnlyBlanksLeftIsTheEnd", " \n\t\n ", {{'s', kEnd, ""}, {'d', kEnd, ""}}},
    {"LineKeepsLeadingBlanks", "   Test run \n5\n", {{'l', kOk, "   Test run "}, {'d', kOk, "5"}}},
    {"EmptyLineGivesEmptyText", "\nnext\n", {{'l', kOk, ""}, {'s', kOk, "next"}}},
    {"LineAfterAnAnswerIsItsRest", "7 rest of it\n", {{'d', kOk, "7"}, {'l', kOk, " rest of it"}}},
    {"LineIsCutToWhatIsKept", "abcdefghij\nx", {{'l', kOk, "abcd", 4}, {'s', kOk, "x"}}},
    {"LineWithoutNewlineAtTheEnd", "title", {{'l', kOk, "title"}, {'l', kEnd, ""}}},
    {"EmptyInput", "", {{'l', kEnd, ""}, {'s', kEnd, ""}, {'d', kEnd, ""}, {'f', kEnd, ""}}},
};

class ScannerCase : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerCase, ReadsAsTheConversionsDo) {
    std::FILE* in = prep_test::input_stream(GetParam().input);
    Scanner scanner(in);
    for (std::size_t i = 0; i < GetParam().reads.size(); ++i) {
        const Read& read = GetParam().reads[i];
        Scan status = kOk;
        const std::string value = perform(scanner, read, status);
        // EXPECT rather than ASSERT lets the remaining reads run, and the index in the message
        // tells which read of the case went wrong first.
        EXPECT_EQ(status, read.status) << "read " << i << " '" << read.conversion << "'";
        EXPECT_EQ(value, read.value) << "read " << i << " '" << read.conversion << "'";
    }
    std::fclose(in);
}

// The case name becomes part of the test's name, so names in kCases must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, ScannerCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The missing-value codes of traits and covariates are read as atof reads them.
TEST(DecimalValue, LeadingNumberOrZero) {
    // Text after the leading number is ignored, so "2.5x" gives 2.5 and the unfinished exponent of
    // "1e" leaves 1. With no digits at all, as in "NA", "." or "-", the result is 0 and not an
    // error.
    const std::vector<std::pair<std::string, double>> cases = {
        {"-9", -9.0}, {"NA", 0.0}, {"2.5x", 2.5}, {"1e2", 100.0}, {"1e", 1.0},
        {".", 0.0},   {"-", 0.0},  {"+.5", 0.5},  {"", 0.0},      {"99.", 99.0}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(prep::decimal_value(text), value) << text;
    }
}

}  // namespace

// The dialogs of both preparers in-process: where a run stops, which answers are asked again,
// and how the variant's data shape the variable questions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dulan_variant.h"
#include "dulan_writer.h"
#include "run_support.h"
#include "vantor_dialog.h"
#include "vantor_variant.h"
#include "variables.h"

namespace {

using prep_test::occurrences;
using prep_test::run;

// One answer a line, as a person types them.
std::string script_of(const std::vector<std::string>& answers, std::size_t count) {
    // Joins the first `count` answers only, which is how a test cuts the input short; 0 gives
    // empty input. `count` must not exceed the number of answers, as the index is unchecked.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += answers[i] + "\n";
    return text;
}

// Everything but the title line, which carries the date of the run.
std::string without_date(const std::string& para) { return para.substr(para.find('\n') + 1); }

// A preparer with a script that answers its whole dialog. `name` must equal the prefix the program
// puts on its error messages, because the end-of-input test builds the expected line from it.
struct Program {
    const char* name;
    const prep::Variant& variant;
    prep::Session session;
    std::vector<std::string> answers;
    // Where an answer to a number question stands in `answers`, and that question's text.
    std::vector<std::pair<std::size_t, std::string>> number_questions;
};

void PrintTo(const Program& c, std::ostream* out) { *out << c.name; }

// Positions in number_questions count from zero: in the prevantor script, 8 is the "1" for the
// trait's start column and 9 the "5" for its width. Adding or removing an answer shifts every
// later position. The missing values, such as the "-9" after "bmi", are not listed, since a word
// is accepted there and the question does not come back.
const std::vector<Program>& programs() {
    static const std::vector<Program> kPrograms = {
        {"prevantor",
         prevantor::kPrevantor,
         prevantor::run_session,
         {"Test run", "y", "3", "1",   "n",  "1",  "bmi", "-9", "1", "5", "1",  "mark1", "0",
          "7",        "4", "1", "age", "-1", "12", "3",   "E",  "8", "E", "2",  "F",     "2,3,4",
          "F",        "0", "E", "2",   "C",  "0",  "F",   "0",  "F", "0", "30", "1"},
         {{2, "Which hypotheses you want to run?"},
          {3, "(1 or 2)?"},
          {5, "How many traits you want to analyse?"},
          {8, "where the #1 trait starts"},
          {9, "How many columns does the #1 trait have"},
          {10, "How many markers you want to analyse?"},
          {13, "where the #1 marker starts"},
          {14, "How many columns does the #1 marker have"},
          {15, "How many covariates you want to analyse?"},
          {18, "where the #1 covariate starts"},
          {19, "How many columns does the #1 covariate have"},
          {36, "The iteration number?"}}},
        {"predulan",
         predulan::kPredulan,
         predulan::run_session,
         {"Test run", "1",   "bmi", "-9",  "1", "5",   "1", "mark1", "0",  "7",  "4", "3",
          "1",        "0.5", "2",   "0.3", "3", "0.2", "1", "age",   "-1", "12", "3"},
         {{1, "How many traits you want to analyse?"},
          {4, "Which column does the #1 trait's start"},
          {5, "How many columns does the #1 trait have"},
          {6, "How many markers you want to analyse?"},
          {9, "Which column does the #1 marker's start"},
          {10, "How many columns does the #1 marker have"},
          {11, "How many alleles for marker?"},
          {13, "Frequency of the #1 allele?"},
          {17, "Frequency of the #3 allele?"},
          {18, "How many covariates you want to analyse?"},
          {21, "Which column does the #1 covariate's start"},
          {22, "How many columns does the #1 covariate have"}}},
    };
    return kPrograms;
}

class EveryProgram : public ::testing::TestWithParam<Program> {};

// Wherever the input ends, the run stops with one line on the error stream and writes nothing.
TEST_P(EveryProgram, EndOfInputAfterEveryAnswerStopsWithAnEmptyFile) {
    const Program& program = GetParam();
    const std::string message = std::string(program.name) +
                                ": the input ended before every question was answered; the "
                                "parameter file is left empty\n";
    // Tries every proper prefix of the script, from no input to all but the last answer. A script
    // with a surplus answer at its end would fail here, because the run would already finish
    // without it.
    for (std::size_t answered = 0; answered < program.answers.size(); ++answered) {
        const auto result =
            run(program.variant, program.session, script_of(program.answers, answered));
        EXPECT_EQ(result.status, 1) << "after " << answered << " answers";
        EXPECT_EQ(result.err, message) << "after " << answered << " answers";
        EXPECT_EQ(result.para, "") << "after " << answered << " answers";
    }
    // The counterpart with nothing cut off: it shows that the script is sufficient and that the
    // earlier stops came from the missing answers alone.
    const auto complete =
        run(program.variant, program.session, script_of(program.answers, program.answers.size()));
    EXPECT_EQ(complete.status, 0);
    EXPECT_EQ(complete.err, "");
    EXPECT_NE(complete.para, "");
}

// A token that is not a number where one is asked is used up, and the same question comes again.
TEST_P(EveryProgram, NonNumberIsConsumedAndTheQuestionAskedAgain) {
    const Program& program = GetParam();
    // The undisturbed run is the baseline for both the number of times a question appears and the
    // parameter file.
    const auto clean =
        run(program.variant, program.session, script_of(program.answers, program.answers.size()));
    for (const auto& [at, question] : program.number_questions) {
        // A fresh copy for each question keeps the positions valid; inserting into a shared list
        // would shift all the later ones.
        std::vector<std::string> answers = program.answers;
        // The word goes in front of the right answer, so the question meets it first and the
        // repeated question then finds the number. All later answers still line up with their
        // questions.
        answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(at), "none");
        const auto result =
            run(program.variant, program.session, script_of(answers, answers.size()));
        EXPECT_EQ(result.status, 0) << question;
        // Compared with the clean run plus one, not with a fixed 2, so a question text that
        // appears more than once in a normal dialog still works.
        EXPECT_EQ(occurrences(result.out, question), occurrences(clean.out, question) + 1)
            << question;
        // The discarded word must leave no trace in the result. The title line is left out because
        // the two runs may carry different dates.
        EXPECT_EQ(without_date(result.para), without_date(clean.para)) << question;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, EveryProgram, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Runs GetTMCInfo of one kind on `input` and returns what the console showed.
std::string describe(const prep::Variant& variant, int kind, const std::string& input,
                     prep::VariableTables& tables) {
    // `in` is a plain FILE* that nothing else here closes, so both the normal path and the catch
    // block close it. An exception goes on to the caller, and the console text gathered so far is
    // lost with it.
    std::FILE* in = prep_test::input_stream(input);
    prep_test::MemoryStream out;
    prep::Console console{prep::Scanner(in), out.file()};
    try {
        prep::GetTMCInfo(console, variant, kind, tables);
    } catch (...) {
        std::fclose(in);
        throw;
    }
    std::fclose(in);
    return out.text();
}

// Answers describing `count` variables of `kind`, with no alleles for markers.
std::string variables(int count, int kind, bool asks_alleles) {
    // Each variable gets a name, a missing value, a start column and a width: a count of 2 for
    // traits gives "2", "v1 -9 1 2" and "v2 -9 2 2" on separate lines. The extra 0 answers the
    // allele count, which is asked only for markers and only by a variant that asks for alleles.
    std::string text = std::to_string(count) + "\n";
    for (int n = 1; n <= count; ++n) {
        text += "v" + std::to_string(n) + " -9 " + std::to_string(n) + " 2\n";
        if (kind == prep::kMarker && asks_alleles) text += "0\n";
    }
    return text;
}

// `limit` is the highest accepted count of `kind` for the variant, and `over_limit` the exact text
// that must end the console output for one more.
struct LimitCase {
    const char* name;
    const prep::Variant& variant;
    int kind;
    int limit;
    const char* over_limit;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

const std::vector<LimitCase> kLimitCases = {
    {"PrevantorTraits", prevantor::kPrevantor, prep::kTrait, 5,
     "\nThe program can't analyse more than 5 traits\nunless you modify the source code.\n"},
    {"PrevantorMarkers", prevantor::kPrevantor, prep::kMarker, 2,
     "\nThe program can't analyse more than 2 markers\nunless you modify the source code.\n"},
    {"PrevantorCovariates", prevantor::kPrevantor, prep::kCovariate, 10,
     "\nThe program can't analyse more than 10 covariates\nunless you modify the source code.\n"},
    {"PredulanTraits", predulan::kPredulan, prep::kTrait, 5,
     "\nThe program can't analyse more than 5 traits\nunless you modify the source code.\n"},
    {"PredulanMarkers", predulan::kPredulan, prep::kMarker, 5,
     "\nThe program can't analyse more than 5 markers\nunless you modify the source code.\n"},
    {"PredulanCovariates", predulan::kPredulan, prep::kCovariate, 5,
     "\nThe program can't analyse more than 5 covariates\nunless you modify the source code.\n"},
};

class Limit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limit, CountAtTheLimitIsDescribedInFull) {
    const LimitCase& c = GetParam();
    prep::VariableTables tables;
    const std::string shown =
        describe(c.variant, c.kind, variables(c.limit, c.kind, c.variant.asks_alleles), tables);
    // Indexed by kind, so the order must follow the values of kTrait, kMarker and kCovariate.
    const int counts[] = {tables.itraits, tables.iloci, tables.icovs};
    EXPECT_EQ(counts[c.kind], c.limit);
    // This hint belongs to the name question, so its number of occurrences tells how many
    // variables were really asked about.
    EXPECT_EQ(occurrences(shown, "?(no more than 10 characters)"), c.limit);
    EXPECT_EQ(shown.find("can't analyse"), std::string::npos);
}

TEST_P(Limit, OneMoreStopsAfterTheMessage) {
    const LimitCase& c = GetParam();
    prep::VariableTables tables;
    // No allele answers are needed even for markers, since the run must stop at the count, before
    // any variable is described. The dialog is called directly and not through describe, which
    // would lose the console text when Stop is thrown.
    std::FILE* in = prep_test::input_stream(variables(c.limit + 1, c.kind, false));
    prep_test::MemoryStream out;
    prep::Console console{prep::Scanner(in), out.file()};
    try {
        prep::GetTMCInfo(console, c.variant, c.kind, tables);
        // ADD_FAILURE lets the test go on to close `in`, where FAIL would return at once.
        ADD_FAILURE() << "a count above the limit was accepted";
    } catch (const prep::Stop& stop) {
        EXPECT_EQ(stop.status(), 1);
        // The explanation has already gone to the console, which is checked below, so the
        // exception carries no text.
        EXPECT_STREQ(stop.what(), "");
    }
    std::fclose(in);
    const std::string shown = out.text();
    // Guards the subtraction in the next check: with a shorter output the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(shown.size(), std::string(c.over_limit).size());
    EXPECT_EQ(shown.substr(shown.size() - std::string(c.over_limit).size()), c.over_limit);
    EXPECT_EQ(shown.find("Name of the"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Variants, Limit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Alleles, CountOutsideTheTableIsAskedAgain) {
    prep::VariableTables tables;
    // The answers read as one marker named m, missing value 0, start 1 and width 4, then the
    // allele counts 31, -1 and 2. The first two are refused, so the question appears three times,
    // while its heading appears once. Only then are the names and frequencies of A and B read.
    const std::string shown =
        describe(predulan::kPredulan, prep::kMarker, "1 m 0 1 4 31 -1 2 A 0.5 B 0.5\n", tables);
    EXPECT_EQ(occurrences(shown, "\n How many alleles for marker?\n"), 3);
    EXPECT_EQ(occurrences(shown, "ABOUT THE ALLELES:"), 1);
    EXPECT_EQ(tables.marker_array[0].ialleles, 2);
    EXPECT_EQ(tables.marker_array[0].allele[1].name, "B");
}

TEST(Alleles, PrevantorAsksNoneAndLeavesTheCountZero) {
    prep::VariableTables tables;
    const std::string shown =
        describe(prevantor::kPrevantor, prep::kMarker, "2 m1 0 1 4 m2 x 5 3\n", tables);
    EXPECT_EQ(shown.find("ALLELES"), std::string::npos);
    EXPECT_EQ(tables.iloci, 2);
    EXPECT_EQ(tables.marker_array[0].ialleles, 0);
    EXPECT_EQ(tables.marker_array[1].ialleles, 0);
    // Had an allele question used up a token between the markers, the answers would have slipped
    // and "x" would not be the second marker's missing value. For a marker that value is kept as
    // text.
    EXPECT_EQ(tables.marker_array[1].missing_str, "x");
}

TEST(ColumnCount, IntegerPartTowardZeroAndOnlyWhatAnIntHolds) {
    prep::VariableTables tables;
    // Widths: 3.9 becomes 3 and -2.5 becomes -2, while 1e10 does not fit an int, so the question
    // is repeated and takes 2.0. Missing values are read more loosely: NA counts as 0, and 2.5x
    // gives its leading number 2.5, neither being asked again.
    const std::string shown = describe(prevantor::kPrevantor, prep::kTrait,
                                       "3 a NA 1 3.9 b 2.5x 2 -2.5 c -9 3 1e10 2.0\n", tables);
    EXPECT_EQ(tables.t_len[0], 3);
    EXPECT_EQ(tables.t_len[1], -2);
    EXPECT_EQ(tables.t_len[2], 2);
    EXPECT_EQ(occurrences(shown, "How many columns does the #3 trait have"), 2);
    EXPECT_EQ(tables.trait_array[0].missing, 0.0);
    EXPECT_EQ(tables.trait_array[1].missing, 2.5);
    EXPECT_EQ(tables.trait_array[2].missing, -9.0);
}

TEST(Counts, ZeroOrNegativeAskNothingAndAreKept) {
    for (const char* count : {"0", "-1"}) {
        prep::VariableTables tables;
        const std::string shown =
            describe(predulan::kPredulan, prep::kCovariate, std::string(count) + "\n", tables);
        EXPECT_EQ(shown,
                  "\n\nABOUT THE COVARIATE(S):\n\n How many covariates you want to analyse?\n");
        // A count of -1 is stored as it is and not raised to 0, so code that loops over the counts
        // has to cope with negative ones.
        EXPECT_EQ(tables.icovs, std::stoi(count));
    }
}

// A parameter file that cannot be written whole must not end the run as a success.
TEST(WriteFailure, IsReportedWithStatusOne) {
    // On Linux this device opens normally and refuses the data with a "no space" error. As stdio
    // buffers its output, the error may show only on a flush, so the run has to flush and check
    // before it returns its status; the fclose below comes too late to count.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // A title and then zero traits, markers and covariates: the shortest script that completes a
    // predulan session, so only the write can fail.
    std::FILE* in = prep_test::input_stream("t\n0 0 0\n");
    prep_test::MemoryStream out, err;
    const int status = prep::run_on_streams(predulan::kPredulan, predulan::run_session, in,
                                            out.file(), err.file(), full);
    std::fclose(in);
    std::fclose(full);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.text(), "predulan: could not write the parameter file dulan.par\n");
}

// Help that never reached the screen must not end as a success either.
TEST(WriteFailure, OfTheHelpIsReportedWithStatusOne) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // The argument list needs pointers to writable characters, which a string literal does not
    // give. It holds the option alone, with no program name before it.
    char help[] = "--help";
    char* const args[] = {help};
    prep_test::MemoryStream err;
    // Here the full device stands in for the standard output, not for the parameter file as in the
    // test above, and the message names the output accordingly.
    const int status = prep::preparer_main(prevantor::kPrevantor, prevantor::run_session, args,
                                           stdin, full, err.file());
    std::fclose(full);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.text(), "prevantor: could not write the standard output\n");
}

}  // namespace

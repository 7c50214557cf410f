// The read-format line from tables of variables: the text, and its two lines.
#include "column_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

using prep::VariableTables;

// One variable's place: start column and number of columns.
struct Place {
    int start;
    int len;
};

// Copies each list into the start and length arrays of its kind from index 0 and sets the counts
// to match. Nothing here checks the lists against the capacity of the arrays, so a new case must
// stay within it.
VariableTables tables_of(const std::vector<Place>& traits, const std::vector<Place>& markers,
                         const std::vector<Place>& covs) {
    VariableTables tables;
    for (std::size_t i = 0; i < traits.size(); ++i) {
        tables.t_start[i] = traits[i].start;
        tables.t_len[i] = traits[i].len;
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        tables.m_start[i] = markers[i].start;
        tables.m_len[i] = markers[i].len;
    }
    for (std::size_t i = 0; i < covs.size(); ++i) {
        tables.c_start[i] = covs[i].start;
        tables.c_len[i] = covs[i].len;
    }
    tables.itraits = static_cast<int>(traits.size());
    tables.iloci = static_cast<int>(markers.size());
    tables.icovs = static_cast<int>(covs.size());
    return tables;
}

struct BuildCase {
    const char* name;
    VariableTables tables;
    std::string text;
};

// googletest finds this overload by argument-dependent lookup and prints the case name on failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

// Replaces the counts and leaves the stored entries alone, so a case can make the two disagree and
// show which one the formatter follows.
VariableTables with_counts(VariableTables tables, int itraits, int iloci, int icovs) {
    tables.itraits = itraits;
    tables.iloci = iloci;
    tables.icovs = icovs;
    return tables;
}

// Traits and covariates come out as F items and markers as a items: {7, 4} among the markers gives
// t7,a4. Numbers pass through unchecked, even a width of 0 or a start of -2. A count of -1 behaves
// like 0, and a count of 1 over two stored traits gives the first one only.
const std::vector<BuildCase> kBuildCases = {
    {"OneOfEachKind", tables_of({{1, 5}}, {{7, 4}}, {{12, 3}}), "(t1,F5,t7,a4,t12,F3)"},
    {"OnlyAMarker", tables_of({}, {{3, 6}}, {}), "(t3,a6)"},
    {"Nothing", tables_of({}, {}, {}), "()"},
    {"FirstCovariateWithoutComma", tables_of({}, {}, {{2, 1}, {4, 1}}), "(t2,F1,t4,F1)"},
    {"KindsInTableOrder", tables_of({{1, 2}, {3, 2}}, {{5, 4}, {9, 4}}, {{13, 1}}),
     "(t1,F2,t3,F2,t5,a4,t9,a4,t13,F1)"},
    {"ValuesAsStored", tables_of({{5, 0}}, {{-2, 4}}, {}), "(t5,F0,t-2,a4)"},
    {"NegativeCountsGiveNoItems", with_counts(tables_of({{1, 5}}, {{7, 4}}, {{12, 3}}), -1, 0, -3),
     "()"},
    {"OnlyTheCountedEntries", with_counts(tables_of({{1, 5}, {6, 5}}, {}, {}), 1, 0, 0), "(t1,F5)"},
};

class BuildFormat : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFormat, GivesTheText) {
    EXPECT_EQ(prep::BuildColumnFormat(GetParam().tables), GetParam().text);
}

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BuildFormat, ::testing::ValuesIn(kBuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Eleven variables that take 76 characters; the first start column widens the text.
VariableTables eleven_from(int first_start) {
    // With a first start of one digit the text has 76 characters. 10000 adds four digits and gives
    // 80, 100000 adds five and gives 81, one on each side of the line break.
    return tables_of({{first_start, 5}, {6, 5}, {11, 5}, {16, 5}, {21, 5}}, {{26, 4}, {30, 4}},
                     {{34, 3}, {37, 3}, {40, 3}, {43, 3}});
}

// Five traits of 23 characters each and six covariates, the last starting at `last_start`.
VariableTables longest_from(int last_start) {
    // Five traits and their four commas take 119 characters, the five short covariates with a
    // comma each 30, and the parentheses 2. The last covariate with its comma takes 10 for a start
    // of 10000, which makes 161; 100000 makes 162.
    const Place wide{1000000000, 1000000000};
    return tables_of({wide, wide, wide, wide, wide}, {},
                     {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {last_start, 1}});
}

struct PrintCase {
    const char* name;
    VariableTables tables;
    // Length of the unbroken text, before printing adds its two newlines.
    std::size_t length;
    std::string lines;
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

// The first line takes 80 characters whatever they are, even if that splits a number: t4600
// becomes t460 and 0. The second line takes the rest, up to 81 characters, and is written even
// when nothing is left for it.
const std::vector<PrintCase> kPrintCases = {
    {"ShortTextThenEmptyLine", tables_of({{1, 5}}, {}, {}), 7, "(t1,F5)\n\n"},
    {"EightyCharactersWhole", eleven_from(10000), 80,
     "(t10000,F5,t6,F5,t11,F5,t16,F5,t21,F5,t26,a4,t30,a4,t34,F3,t37,F3,t40,F3,t43,F3)\n\n"},
    {"EightyOneCharactersLeaveTheParenthesis", eleven_from(100000), 81,
     "(t100000,F5,t6,F5,t11,F5,t16,F5,t21,F5,t26,a4,t30,a4,t34,F3,t37,F3,t40,F3,t43,F3\n)\n"},
    {"CutInsideANumber",
     tables_of({{1, 5}, {6, 5}, {11, 5}, {16, 5}, {21, 5}}, {{26, 4}, {30, 4}},
               {{34, 3}, {37, 3}, {40, 3}, {43, 3}, {4600, 3}}),
     85,
     "(t1,F5,t6,F5,t11,F5,t16,F5,t21,F5,t26,a4,t30,a4,t34,F3,t37,F3,t40,F3,t43,F3,t460\n"
     "0,F3)\n"},
    {"LongestThatFits", longest_from(10000), 161,
     "(t1000000000,F1000000000,t1000000000,F1000000000,t1000000000,F1000000000,t100000\n"
     "0000,F1000000000,t1000000000,F1000000000,t1,F1,t1,F1,t1,F1,t1,F1,t1,F1,t10000,F1)\n"},
};

class PrintFormat : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintFormat, WritesTwoLines) {
    // Pins the case to its side of the 80-character break. If the builder's text changed length,
    // the case would no longer test the boundary it is named for.
    ASSERT_EQ(prep::BuildColumnFormat(GetParam().tables).size(), GetParam().length);
    prep_test::MemoryStream para;
    prep::PrintColumnFormat(para.file(), GetParam().tables);
    EXPECT_EQ(para.text(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, PrintFormat, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintFormat, RefusesTextLongerThanTwoLinesCarry) {
    // One digit more than the LongestThatFits case, so this is the shortest overflow.
    const VariableTables tables = longest_from(100000);
    ASSERT_EQ(prep::BuildColumnFormat(tables).size(), 162u);
    prep_test::MemoryStream para;
    try {
        prep::PrintColumnFormat(para.file(), tables);
        FAIL() << "a text of 162 characters was written";
    } catch (const prep::Stop& stop) {
        EXPECT_EQ(stop.status(), 1);
        EXPECT_STREQ(stop.what(),
                     "the read-format line would take 162 characters, more than the 161 its two "
                     "lines can carry; the parameter file is left empty");
    }
    // The length has to be checked before the first character is written, or the stream would hold
    // part of a line here.
    EXPECT_EQ(para.text(), "");
}

}  // namespace

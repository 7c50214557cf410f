// The two parameter-file writers on answers given directly, with a fixed date.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "column_format.h"
#include "dulan_writer.h"
#include "run_support.h"
#include "vantor_writer.h"

namespace {

// std::tm counts years from 1900 and months from 0, so date(1997, 3, 5) stores 97, 2 and 5. The
// other fields stay zero.
std::tm date(int year, int month, int day) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    return when;
}

// The newlines are dropped and a final one adds no empty entry, but blank lines inside the text
// are kept: "a\n\nb\n" gives three entries. The fixed indexes used below depend on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DateText, MonthDayAndYearsSince1900WithoutLeadingZeros) {
    EXPECT_EQ(prep::date_text(date(1997, 3, 5)), "3-5-97");
    EXPECT_EQ(prep::date_text(date(1997, 12, 17)), "12-17-97");
    // The year is printed as its distance from 1900 and not cut to two digits, so 2000 gives 100.
    EXPECT_EQ(prep::date_text(date(2000, 12, 17)), "12-17-100");
    EXPECT_EQ(prep::date_text(date(2026, 1, 1)), "1-1-126");
}

// One trait, one marker and one covariate, as both programs could have been told.
prep::SharedAnswers one_of_each() {
    prep::SharedAnswers answers;
    prep::VariableTables& tables = answers.tables;
    tables.trait_array[0] = {"bmi", -9.0};
    tables.marker_array[0].name = "mark1";
    tables.marker_array[0].missing_str = "0";
    tables.cov_array[0] = {"age", -1.0};
    // A start column and a length make one pair of the format line: 1 and 5 give "t1,F5" for the
    // trait, 7 and 4 give "t7,a4" for the marker, 12 and 3 give "t12,F3" for the covariate.
    tables.t_start[0] = 1;
    tables.t_len[0] = 5;
    tables.m_start[0] = 7;
    tables.m_len[0] = 4;
    tables.c_start[0] = 12;
    tables.c_len[0] = 3;
    // These counts say how many entries of the arrays are in use; a test that raises one must also
    // fill the columns of the added entries.
    tables.itraits = tables.iloci = tables.icovs = 1;
    return answers;
}

TEST(Writers, SameTablesGiveTheSameFormatLinesInBothFiles) {
    prevantor::VantorAnswers vantor;
    vantor.shared = one_of_each();
    // Wide enough that the text is split across both lines.
    prep::VariableTables& tables = vantor.shared.tables;
    tables.itraits = 3;
    for (std::size_t i = 1; i <= 2; ++i) {
        tables.t_start[i] = 1234567890;
        tables.t_len[i] = 1234567890;
    }
    tables.m_start[0] = -1234567890;
    tables.m_len[0] = 1234567890;
    prep_test::MemoryStream vantor_par, dulan_par;
    prevantor::PrintToFile(vantor_par.file(), vantor, date(1997, 12, 17));
    predulan::PrintToFile(dulan_par.file(), vantor.shared, date(1997, 12, 17));
    const auto v = lines_of(vantor_par.text());
    const auto d = lines_of(dulan_par.text());
    // After the title, a line of its own, the counts and five variable lines.
    ASSERT_GE(v.size(), 10u);
    // Three lines and five variable lines (three traits, a marker, a covariate) take indexes 0 to
    // 7, so the format stands at 8 and 9.
    ASSERT_GE(d.size(), 10u);
    // Joining the two lines checks the 87 characters of the format wherever the split falls; the
    // next two checks require the same split in both files.
    EXPECT_EQ(v[8] + v[9],
              "(t1,F5,t1234567890,F1234567890,t1234567890,F1234567890,t-1234567890,a1234567890,"
              "t12,F3)");
    EXPECT_EQ(v[8], d[8]);
    EXPECT_EQ(v[9], d[9]);
}

TEST(DulanWriter, ThirtyAllelesGive465Genotypes) {
    prep::SharedAnswers answers = one_of_each();
    prep::MarkerInfo& marker = answers.tables.marker_array[0];
    marker.ialleles = 30;
    for (std::size_t i = 0; i < 30; ++i) {
        marker.allele[i] = {"A" + std::to_string(i + 1), 1.0 / 30};
    }
    prep_test::MemoryStream para;
    predulan::PrintToFile(para.file(), answers, date(1997, 12, 17));
    const auto lines = lines_of(para.text());
    // Eight lines come first: title, a line of its own, counts, three variables, format and a
    // blank. Then follow the marker line, 30 alleles, ";", 30 * 31 / 2 = 465 unordered genotypes
    // and ";".
    ASSERT_EQ(lines.size(), 8u + 1 + 30 + 1 + 465 + 1);
    EXPECT_EQ(lines[8], "mark1        30  465");
    EXPECT_EQ(lines[9], "A1 = 0.033333");
    EXPECT_EQ(lines[38], "A30 = 0.033333");
    EXPECT_EQ(lines[39], ";");
    EXPECT_EQ(lines[40], "1 = {A1/A1}");
    // A1 pairs with A1 to A30 at indexes 40 to 69. The next group starts at A2/A2, because A2/A1
    // would repeat A1/A2.
    EXPECT_EQ(lines[69], "30 = {A1/A30}");
    EXPECT_EQ(lines[70], "31 = {A2/A2}");
    EXPECT_EQ(lines[504], "465 = {A30/A30}");
    EXPECT_EQ(lines[505], ";");
}

// Two variants, same refusal: nothing of the file, not even its title, is written.
TEST(Writers, FormatTooLongWritesNothing) {
    prevantor::VantorAnswers vantor;
    vantor.shared = one_of_each();
    prep::VariableTables& tables = vantor.shared.tables;
    tables.itraits = 5;
    tables.icovs = 10;
    // With these values each trait takes 24 characters, "t1000000000,F1000000000,", so the five
    // traits alone need 120.
    for (int& v : tables.t_start) v = 1000000000;
    for (int& v : tables.t_len) v = 1000000000;
    prep_test::MemoryStream vantor_par, dulan_par;
    EXPECT_THROW(prevantor::PrintToFile(vantor_par.file(), vantor, date(1997, 12, 17)), prep::Stop);
    EXPECT_THROW(predulan::PrintToFile(dulan_par.file(), vantor.shared, date(1997, 12, 17)),
                 prep::Stop);
    // A writer that printed its title and then threw would pass the checks above and fail here, so
    // the length has to be checked before the first write.
    EXPECT_EQ(vantor_par.text(), "");
    EXPECT_EQ(dulan_par.text(), "");
}

}  // namespace

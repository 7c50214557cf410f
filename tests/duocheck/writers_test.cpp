/*
 * Compares the writers' output with whole expected strings: numbers at a given count of decimals,
 * the header and row of a pair table, and labels escaped for XML.
 */
#include "writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg.h"

namespace duocheck {
namespace {

TEST(Writers, NumbersPrintWithoutANegativeZeroAndInfinityInWords) {
    // -0.001 rounds to zero at two decimals and must lose its sign, while -0.006 rounds to -0.01
    // and keeps it.
    EXPECT_EQ(decimal(-0.001, 2), "0.00");
    EXPECT_EQ(decimal(-0.006, 2), "-0.01");
    EXPECT_EQ(decimal(1.0 / 0.0, 2), "inf");
    EXPECT_EQ(decimal(2.0 / 3.0, 3), "0.667");
}

TEST(Writers, APairWithNoMarkerTypedInBothIsReportedAndNeverFlagged) {
    const std::vector<PersonName> names = {{"f", "a"}, {"f", "b"}};
    const std::vector<PairToTest> pairs = {{0, 1, stated_of({0, 1, 0})}};
    // One result with nothing filled in: the row still names the stated relationship, taken from
    // {0, 1, 0}, but prints NA for the estimates.
    const std::vector<PairResult> results = {{}};
    EXPECT_EQ(rel_header(false) + rel_lines(names, pairs, results, false),
              "family\tid1\tid2\tmarkers\tstated\tk0\tk1\tk2\tlikely\tlog10_lr\tflag\n"
              "f\ta\tb\t0\tparent-offspring\tNA\tNA\tNA\tNA\tNA\tno\n");
}

TEST(Writers, LabelsBecomeTextXmlTakes) {
    // Each rejected byte becomes its own U+FFFD (EF BF BD), so the two bytes E2 82 give two. The
    // literals break before b because a hex escape would take it as another digit.
    const struct {
        std::string label, escaped;
    } cases[] = {
        {"a&b<c>\"d\"", "a&amp;b&lt;c&gt;&quot;d&quot;"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},  // UTF-8 stays
        {"M\xFCller", "M\xEF\xBF\xBDller"},  // Latin-1 does not
        {"a\x01"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                                     // nor a control character
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // nor a character cut short
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // nor a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escaped(c.label), c.escaped) << c.label;
}

}  // namespace
}  // namespace duocheck

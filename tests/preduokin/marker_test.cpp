/*
 * Tests how a marker is built from pedigree text and how children are checked against their
 * parents. The helpers turn short texts into pedigrees or a marker, passing on whether the marker
 * is X-linked; the tests then compare the alleles, frequencies and messages gathered in a Faults
 * object. Messages accumulate in that object, so a single comparison at the end also shows that
 * the earlier calls on it added none.
 */
#include "marker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using preduokin::Marker;
using preduokin::Pedigree;
using preduokin_test::joined;
using preduokin_test::read_text;

std::vector<Pedigree> pedigrees_of(const std::string& text, bool x_linked = false) {
    std::vector<std::string> messages;
    readers::ReadOptions options;
    options.x_linked = x_linked;
    std::vector<Pedigree> pedigrees = read_text(text, messages, options);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(joined(messages), "") << text;
    return pedigrees;
}

std::optional<Marker> marker_of(const std::string& text, preduokin::Faults& faults,
                                bool x_linked = false) {
    readers::ReadOptions options;
    options.x_linked = x_linked;
    return preduokin_test::marker_of(text, faults, options);
}

// One unrelated person a line with the given genotypes.
std::string founders(const std::vector<std::string>& genotypes) {
    std::string text;
    for (std::size_t k = 0; k < genotypes.size(); ++k) {
        // Person k stands on line k + 1, which is the line number that messages give.
        text += "f p" + std::to_string(k) + " 0 0 2 1 " + genotypes[k] + "\n";
    }
    return text;
}

TEST(Marker, TakesTwentyFiveAlleles) {
    std::vector<std::string> genotypes;
    // The first person is 1 1 and the others add one new allele apiece, which makes exactly 25.
    for (int k = 1; k <= 25; ++k) genotypes.push_back(std::to_string(k) + " 1");
    preduokin::Faults faults("ped.txt");
    EXPECT_TRUE(marker_of(founders(genotypes), faults));
    genotypes.push_back("1 z");
    genotypes.push_back("1 y");
    EXPECT_FALSE(marker_of(founders(genotypes), faults));
    EXPECT_EQ(joined(faults.messages()),
              "ped.txt:26: allele z is the marker's 26th; FASTLINK takes at most 25");
}

TEST(Marker, KeepsTheReadersNumberingAndFrequencies) {
    // Off the X the typed genes are 2, 2, 10 and 2, giving 3/4 and 1/4. On the X the man's 2 2
    // counts as one gene, leaving 2, 10 and 2, which gives 2/3 and 1/3. Sorting the alleles as
    // text would put 10 before 2; the expected order is numeric, and numbering starts from 1, so
    // 10 is number 2.
    const std::string text = "f m 0 0 1 1 2 2\nf w 0 0 2 1 10 2\nf u 0 0 2 1 0 0\n";
    for (const bool x_linked : {false, true}) {
        preduokin::Faults faults("ped.txt");
        const std::optional<Marker> marker = marker_of(text, faults, x_linked);
        ASSERT_TRUE(marker);
        EXPECT_EQ(joined(faults.messages()), "");
        EXPECT_EQ(marker->labels, (std::vector<std::string>{"2", "10"}));
        EXPECT_EQ(marker->numbers.at("10"), 2);
        const std::vector<double> expected =
            x_linked ? std::vector<double>{2.0 / 3, 1.0 / 3} : std::vector<double>{0.75, 0.25};
        // This compares the doubles exactly, without a tolerance, so a change in how the
        // frequencies are computed can fail here by a rounding difference.
        EXPECT_EQ(marker->frequencies, expected);
    }
    // Nobody typed: no alleles, which the data files write as one of frequency 1.
    preduokin::Faults faults("ped.txt");
    const std::optional<Marker> untyped = marker_of(founders({"0 0", "0 0"}), faults);
    ASSERT_TRUE(untyped);
    EXPECT_TRUE(untyped->labels.empty());
    EXPECT_TRUE(untyped->frequencies.empty());
}

TEST(Marker, TakesGivenFrequenciesOnlyOnePerAllele) {
    preduokin::Faults faults("ped.txt");
    std::optional<Marker> marker = marker_of(founders({"a b", "c a"}), faults);
    ASSERT_TRUE(marker);
    preduokin::set_frequencies(*marker, std::vector<double>{0.2, 0.3, 0.5}, faults);
    EXPECT_EQ(marker->frequencies, (std::vector<double>{0.2, 0.3, 0.5}));
    // The marker has alleles a, b and c, so two values draw a message that lists them. The
    // expected text holds nothing else, so the three values before were taken in silence.
    preduokin::set_frequencies(*marker, std::vector<double>{0.5, 0.5}, faults);
    EXPECT_EQ(joined(faults.messages()),
              "ped.txt: --frequencies gives 2 frequencies, but the marker has 3 alleles: a b c");
}

struct TrioCase {
    const char* father;
    const char* mother;
    const char* child;
    // Goes into the sex column as it stands: 1 for a son, 2 for a daughter. It matters on the X,
    // where a son takes nothing from his father.
    int child_sex;
    bool x_linked;
    bool fits;
};

TEST(Marker, ChecksEachChildAgainstItsParents) {
    // With an untyped father, 5 4 fits because the mother gives the 4 and he may have the 5, but 5
    // 5 fails whatever he has, as the mother has no 5. On the X, a son 4 4 fits a mother 3 4
    // despite a father 1 1, and a son 1 1 fails although the father has that allele. A daughter 3
    // 4 fails there because she must carry her father's 1.
    const TrioCase cases[] = {
        {"1 2", "3 4", "2 3", 2, false, true},  {"1 2", "3 4", "4 1", 1, false, true},
        {"1 2", "3 4", "1 2", 2, false, false}, {"1 1", "1 1", "1 2", 2, false, false},
        {"0 0", "3 4", "5 4", 1, false, true},  {"0 0", "3 4", "5 5", 1, false, false},
        {"0 0", "0 0", "5 6", 2, false, true},  {"1 1", "3 4", "4 4", 1, true, true},
        {"1 1", "3 4", "1 1", 1, true, false},  {"1 1", "3 4", "1 3", 2, true, true},
        {"1 1", "3 4", "3 4", 2, true, false},  {"0 0", "3 4", "5 4", 2, true, true},
    };
    for (const TrioCase& c : cases) {
        const std::string text = std::string("f a 0 0 1 1 ") + c.father + "\nf b 0 0 2 1 " +
                                 c.mother + "\nf c a b " + std::to_string(c.child_sex) + " 1 " +
                                 c.child + "\n";
        preduokin::Faults faults("ped.txt");
        preduokin::check_inheritance(pedigrees_of(text, c.x_linked), c.x_linked, faults);
        // The child is on the third line of the text, hence the 3 in the message. Genotypes are
        // quoted in the order they were written, such as 4 1.
        const std::string expected = c.fits ? ""
                                            : std::string("ped.txt:3: child c (") + c.child +
                                                  ") has a genotype that father a (" + c.father +
                                                  ") and mother b (" + c.mother + ") cannot give";
        EXPECT_EQ(joined(faults.messages()), expected) << text;
    }
}

}  // namespace

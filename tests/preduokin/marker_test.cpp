/*
 * Tries allele numbering, allele frequencies and the check of children against their parents on
 * small pedigree texts. Each text goes through the reader first, and the test fails if the reader
 * has anything to report, so the messages later found in a test's Faults come from the marker
 * functions alone. Frequencies are set on a Marker that numbering has returned, so those tests
 * number the alleles first and stop if no marker comes back. Messages are compared whole, with
 * file name and line number.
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

// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; after a
// reader message the test counts as failed but runs on with whatever was read.
std::vector<Pedigree> pedigrees_of(const std::string& text, bool x_linked = false) {
    std::vector<std::string> messages;
    std::vector<Pedigree> pedigrees = read_text(text, messages, {1, x_linked});
    EXPECT_EQ(joined(messages), "") << text;
    return pedigrees;
}

// One unrelated person a line with the given genotypes.
std::string founders(const std::vector<std::string>& genotypes) {
    std::string text;
    for (std::size_t k = 0; k < genotypes.size(); ++k) {
        text += "f p" + std::to_string(k) + " 0 0 2 1 " + genotypes[k] + "\n";
    }
    return text;
}

// Empty labels go with two outcomes: a refused set, which has a message, and a marker at which
// nobody is typed, which has none.
struct NumberingCase {
    std::vector<std::string> genotypes;
    std::vector<std::string> labels;  // in allele-number order
    std::string messages;
};

// Integer labels sort by value, giving -2, 9, 10, 100 where byte order would put 10 before 9. A
// label such as b among them turns the whole marker to byte order, so 100 comes before 9 and A
// before a. A label keeps its spelling (007), but two spellings of one integer are refused.
TEST(Marker, NumbersLabelsNumericallyOrByBytes) {
    const NumberingCase cases[] = {
        {{"10 9", "0 0", "100 -2"}, {"-2", "9", "10", "100"}, ""},
        {{"12345678901234567890 2", "007 8"}, {"2", "007", "8", "12345678901234567890"}, ""},
        {{"10 9", "b A", "100 a"}, {"10", "100", "9", "A", "a", "b"}, ""},
        {{"0 0"}, {}, ""},
        {{"1 2", "01 3"}, {}, "ped.txt:2: allele 01 is allele 1 (line 1) written another way"},
        {{std::string(50, '7') + " 2", "0" + std::string(50, '7') + " 3"},
         {},
         "ped.txt:2: allele 0" + std::string(39, '7') + "... is allele " + std::string(40, '7') +
             "... (line 1) written another way"},
    };
    for (const NumberingCase& c : cases) {
        preduokin::Faults faults("ped.txt");
        const std::optional<Marker> marker =
            preduokin::number_alleles(pedigrees_of(founders(c.genotypes)), faults);
        EXPECT_EQ(joined(faults.messages()), c.messages);
        if (!marker) continue;
        EXPECT_EQ(marker->labels, c.labels);
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            // Numbers start at 1, as 0 is written for an untyped allele; label 9 of the first case
            // has index 1 and so number 2.
            EXPECT_EQ(marker->numbers.at(c.labels[k]), static_cast<int>(k) + 1);
        }
    }
}

TEST(Marker, TakesTwentyFiveAlleles) {
    std::vector<std::string> genotypes;
    // Line k brings in label k beside the repeated 1, so 25 lines hold exactly 25 different
    // alleles.
    for (int k = 1; k <= 25; ++k) genotypes.push_back(std::to_string(k) + " 1");
    preduokin::Faults faults("ped.txt");
    EXPECT_TRUE(preduokin::number_alleles(pedigrees_of(founders(genotypes)), faults));
    genotypes.push_back("1 x");
    EXPECT_FALSE(preduokin::number_alleles(pedigrees_of(founders(genotypes)), faults));
    // Both calls report to the same Faults, so a single message here also shows that the 25
    // alleles brought none.
    EXPECT_EQ(joined(faults.messages()),
              "ped.txt:26: allele x is the marker's 26th; FASTLINK takes at most 25");
}

TEST(Marker, CountsFrequenciesAMaleOnceOnTheX) {
    // Untyped u adds nothing. Counting two alleles a person gives 2, 2, 1, 2, so 1/4 and 3/4; on
    // the X the male's 2 2 counts as one allele, leaving 2, 1, 2, so 1/3 and 2/3.
    const std::string text = "f m 0 0 1 1 2 2\nf w 0 0 2 1 1 2\nf u 0 0 2 1 0 0\n";
    for (const bool x_linked : {false, true}) {
        const std::vector<Pedigree> pedigrees = pedigrees_of(text, x_linked);
        preduokin::Faults faults("ped.txt");
        std::optional<Marker> marker = preduokin::number_alleles(pedigrees, faults);
        ASSERT_TRUE(marker);
        preduokin::set_frequencies(*marker, pedigrees, std::nullopt, x_linked, faults);
        EXPECT_EQ(joined(faults.messages()), "");
        const std::vector<double> expected =
            x_linked ? std::vector<double>{1.0 / 3, 2.0 / 3} : std::vector<double>{0.25, 0.75};
        EXPECT_EQ(marker->frequencies, expected);
    }
}

TEST(Marker, TakesGivenFrequenciesOnlyOnePerAllele) {
    const std::vector<Pedigree> pedigrees = pedigrees_of(founders({"a b", "c a"}));
    preduokin::Faults faults("ped.txt");
    std::optional<Marker> marker = preduokin::number_alleles(pedigrees, faults);
    ASSERT_TRUE(marker);
    // Counting a, b, c, a would give 0.5, 0.25, 0.25, so the expected values can only be the given
    // ones, taken in the order of the labels a, b, c.
    preduokin::set_frequencies(*marker, pedigrees, std::vector<double>{0.2, 0.3, 0.5}, false,
                               faults);
    EXPECT_EQ(marker->frequencies, (std::vector<double>{0.2, 0.3, 0.5}));
    preduokin::set_frequencies(*marker, pedigrees, std::vector<double>{0.5, 0.5}, false, faults);
    EXPECT_EQ(joined(faults.messages()),
              "ped.txt: --frequencies gives 2 frequencies, but the marker has 3 alleles: a b c");
}

struct TrioCase {
    const char* father;
    const char* mother;
    const char* child;
    int child_sex;
    bool x_linked;
    bool fits;
};

// A fitting child has one allele from each parent, in either order; an untyped parent may give any
// allele, but the other must still account for one, so 5 5 fails against mother 3 4. On the X a
// son's allele comes from his mother alone, so 4 4 fits and 1 1 does not, while a daughter must
// also carry her father's allele.
TEST(Marker, ChecksEachChildAgainstItsParents) {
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
        const std::string expected = c.fits ? ""
                                            : std::string("ped.txt:3: child c (") + c.child +
                                                  ") has a genotype that father a (" + c.father +
                                                  ") and mother b (" + c.mother + ") cannot give";
        EXPECT_EQ(joined(faults.messages()), expected) << text;
    }
}

}  // namespace

#include "builtin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace duokin {
namespace {

using testing::fatal_report;
using testing::report_of;
using testing::ScratchDir;
using testing::write_file;

// A LINKAGE data file whose marker line and frequency lines are given.
std::string data_text(const std::string& first, const std::string& marker,
                      const std::string& frequencies) {
    return first + " << NO. OF LOCI\n0 0.0 0.0 0\n1 2\n" + marker + " << ALLELE NUMBERS\n" +
           frequencies + "1 2\n0.9999999 0.0000001\n1\n0.0 0.0 1.0\n2\n0 0\n0.0\n1 0.1 0.09\n";
}

TEST(ReadMarkerLocus, ReadsTheFirstLocus) {
    const struct {
        std::string text;
        std::vector<double> frequencies;
        bool sex_linked;
    } cases[] = {
        {data_text("2 2 0 5", "3 4", "0.25 0.25 0.25 0.25 << GENE FREQUENCIES\n"),
         {0.25, 0.25, 0.25, 0.25},
         false},
        {data_text("2 2 1 5", "3 1", "1.0\n"), {1.0}, true},
        // Frequencies may run on over lines, and may be rounded.
        {data_text("2 2 0 5", "3 5", "0.2 0.2 0.2\n0.2 0.199\n"),
         {0.2, 0.2, 0.2, 0.2, 0.199},
         false},
    };
    for (const auto& c : cases) {
        const MarkerLocus marker = parse_marker_locus(c.text, "obs.tmp");
        EXPECT_EQ(marker.frequencies, c.frequencies) << c.text;
        EXPECT_EQ(marker.sex_linked, c.sex_linked) << c.text;
    }
}

TEST(ReadMarkerLocus, RefusesWhatItCannotRead) {
    const struct {
        std::string text;
        const char* report;
    } cases[] = {
        {"2 2 0 5\n0 0.0 0.0 0\n1 2\n", "The marker locus is missing from obs.tmp"},
        {data_text("two", "3 4", "0.25 0.25 0.25 0.25\n"),
         "Could not read the number of loci, the risk locus and the sex-linked flag from the "
         "first line of obs.tmp: two << NO. OF LOCI"},
        {data_text("2 2 0 5", "1 2", "0.5 0.5\n"),
         "The first locus of obs.tmp is not a marker of numbered alleles (type 3): 1 2 << "
         "ALLELE NUMBERS"},
        {data_text("2 2 0 5", "3 0", "\n"),
         "The marker of obs.tmp must have 1 to 99 alleles: 3 0 << ALLELE NUMBERS"},
        {data_text("2 2 0 5", "3 4", "0.25 0.25 <<\n"),
         "Could not read the 4 allele frequencies of the marker of obs.tmp: 0.25 0.25 <<"},
        {data_text("2 2 0 5", "3 2", "1.5 -0.5\n"),
         "An allele frequency of the marker of obs.tmp is not between 0 and 1: 1.5"},
        {data_text("2 2 0 5", "3 2", "0.25 0.25\n"),
         "The allele frequencies of the marker of obs.tmp sum to 0.5, not 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_report([&] { parse_marker_locus(c.text, "obs.tmp"); }),
                  report_of(c.report));
    }
    const ScratchDir scratch;
    EXPECT_EQ(fatal_report([] { read_marker_locus("obs.tmp"); }),
              report_of("Could not open file: ", "obs.tmp"));
    write_file("obs.tmp", cases[0].text);
    EXPECT_EQ(fatal_report([] { read_marker_locus("obs.tmp"); }),
              report_of("The marker locus is missing from obs.tmp"));
}

constexpr int kMale = 1;
constexpr int kFemale = 2;

Person person(int id, int father, int mother, int sex, const char* alleles = "0 0") {
    Person p;
    p.ped = 1;
    p.id = id;
    p.father = father;
    p.mother = mother;
    p.sex = sex;
    p.alleles = alleles;
    return p;
}

// The sharing as the report prints it.
std::string printed(const Sharing& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%04.3f %04.3f %04.3f", static_cast<double>(p[0]),
                  static_cast<double>(p[1]), static_cast<double>(p[2]));
    return text;
}

MarkerLocus equal_alleles(int count, bool sex_linked = false) {
    return {std::vector<double>(count, 1.0 / count), sex_linked};
}

int position_of(const std::vector<Person>& persons, int id) {
    for (std::size_t k = 0; k < persons.size(); ++k) {
        if (persons[k].id == id) return static_cast<int>(k);
    }
    return -1;
}

// A relationship: the ids of the first and the second member and their printed sharing.
struct Relation {
    const char* name;
    int first;
    int second;
    const char* sharing;
};

// Checks both cases of every relation, each a pair of its own.
void expect_relations(const std::vector<Person>& persons, const MarkerLocus& marker,
                      std::span<const Relation> relations, int which) {
    std::vector<MemberPair> pairs;
    for (const Relation& r : relations) {
        pairs.push_back({position_of(persons, r.first), position_of(persons, r.second)});
    }
    const auto values = builtin_pair_values(persons, marker, pairs, 2);
    ASSERT_EQ(values.size(), relations.size());
    for (std::size_t k = 0; k < relations.size(); ++k) {
        EXPECT_EQ(printed(values[k][which]), relations[k].sharing) << relations[k].name;
    }
}

// Three generations, children listed first: grandparents 1 x 2; their son 3 (with wife 5 and
// partner 9) and daughter 4 (with husband 6); grandchildren 7 (of 3 x 5), 10 (of 3 x 9) and
// 8 (of 6 x 4).
const std::vector<Person> kThreeGenerations = {
    person(7, 3, 5, kMale),   person(8, 6, 4, kFemale), person(10, 3, 9, kFemale),
    person(3, 1, 2, kMale),   person(4, 1, 2, kFemale), person(1, 0, 0, kMale),
    person(2, 0, 0, kFemale), person(5, 0, 0, kFemale), person(6, 0, 0, kMale),
    person(9, 0, 0, kFemale),
};

TEST(BuiltinExpected, RelationshipsGiveTheirCoefficients) {
    const Relation relations[] = {
        {"father and son", 1, 3, "0.000 1.000 0.000"},
        {"son and father", 3, 1, "0.000 1.000 0.000"},
        {"mother and daughter", 4, 8, "0.000 1.000 0.000"},
        {"full sibs", 3, 4, "0.250 0.500 0.250"},
        {"half sibs", 7, 10, "0.500 0.500 0.000"},
        {"grandparent and grandchild", 2, 8, "0.500 0.500 0.000"},
        {"grandchild and grandparent", 8, 2, "0.500 0.500 0.000"},
        {"uncle and niece", 3, 8, "0.500 0.500 0.000"},
        {"niece and uncle", 8, 3, "0.500 0.500 0.000"},
        {"first cousins", 7, 8, "0.750 0.250 0.000"},
        {"spouses", 1, 2, "1.000 0.000 0.000"},
        {"related only by marriage", 5, 8, "1.000 0.000 0.000"},
    };
    expect_relations(kThreeGenerations, equal_alleles(4), relations, 0);
    // Nobody is typed, so the observed case is the expected one.
    expect_relations(kThreeGenerations, equal_alleles(4), relations, 1);
}

TEST(BuiltinExpected, PersonsNotConnectedShareNothing) {
    const std::vector<Person> persons = {person(1, 0, 0, kMale), person(2, 0, 0, kFemale),
                                         person(3, 1, 2, kMale), person(4, 0, 0, kFemale)};
    const Relation relations[] = {{"stranger", 4, 3, "1.000 0.000 0.000"},
                                  {"stranger as second", 3, 4, "1.000 0.000 0.000"}};
    expect_relations(persons, equal_alleles(2), relations, 0);
}

// On the X a man has one gene: as first member he carries the second member's gene or not.
// Nephew 8 has his grandfather's gene or one of his grandmother's, each with chance 1/2, and
// his uncle 3 only the grandmother's: 1/4. Niece 9 has from her mother the grandfather's gene,
// which aunt 5 has too, or a grandmother's, which 5 has with chance 1/2: 3/4.
// Grandparents 1 x 2, their sons 3 and 4 and daughters 5 and 6; 6 x 7 have the son 8 and the
// daughter 9, 3 x 10 the son 11.
const std::vector<Person> kXFamily = {
    person(1, 0, 0, kMale),    person(2, 0, 0, kFemale), person(3, 1, 2, kMale),
    person(4, 1, 2, kMale),    person(5, 1, 2, kFemale), person(6, 1, 2, kFemale),
    person(7, 0, 0, kMale),    person(8, 7, 6, kMale),   person(9, 7, 6, kFemale),
    person(10, 0, 0, kFemale), person(11, 3, 10, kMale),
};

TEST(BuiltinExpected, XLinkedRelationships) {
    const Relation relations[] = {
        {"father and son", 1, 3, "1.000 0.000 0.000"},
        {"father and daughter", 1, 5, "0.000 1.000 0.000"},
        {"daughter and father", 5, 1, "0.000 1.000 0.000"},
        {"mother and son", 2, 3, "0.000 1.000 0.000"},
        {"son and mother", 3, 2, "0.000 1.000 0.000"},
        {"brothers", 3, 4, "0.500 0.500 0.000"},
        {"sisters", 5, 6, "0.000 0.500 0.500"},
        {"brother and sister", 3, 5, "0.500 0.500 0.000"},
        {"sister and brother", 5, 3, "0.500 0.500 0.000"},
        {"maternal grandfather and grandson", 1, 8, "0.500 0.500 0.000"},
        {"maternal grandfather and granddaughter", 1, 9, "0.500 0.500 0.000"},
        {"paternal grandfather and grandson", 1, 11, "1.000 0.000 0.000"},
        {"uncle and nephew through the mother", 3, 8, "0.750 0.250 0.000"},
        {"aunt and niece", 5, 9, "0.250 0.750 0.000"},
    };
    expect_relations(kXFamily, equal_alleles(2, true), relations, 0);
}

// Father 1 2 and mother 3 4 with children whose genotypes show which parental alleles each
// got: 3 and 4 share both, 3 and 5 none, 3 and 6 one.
const std::vector<Person> kInformative = {
    person(1, 0, 0, kMale, "1 2"), person(2, 0, 0, kFemale, "3 4"),
    person(3, 1, 2, kMale, "1 3"), person(4, 1, 2, kFemale, "1 3"),
    person(5, 1, 2, kMale, "2 4"), person(6, 1, 2, kFemale, "1 4"),
};

TEST(BuiltinObserved, WorkedByHand) {
    const Relation informative[] = {
        {"same alleles", 3, 4, "0.000 0.000 1.000"},
        {"no allele in common", 3, 5, "1.000 0.000 0.000"},
        {"one allele in common", 6, 3, "0.000 1.000 0.000"},
        {"parent and child", 1, 6, "0.000 1.000 0.000"},
    };
    expect_relations(kInformative, equal_alleles(4), informative, 1);
    expect_relations(kInformative, equal_alleles(4), std::span(informative).subspan(3), 0);

    // Sibs typed 1 2 with untyped parents and four equally frequent alleles: the data weigh
    // 1/64, 1/32 and 1/8 with two, one or no allele IBD, against prior odds 1 : 2 : 1.
    const std::vector<Person> sibs = {person(1, 0, 0, kMale), person(2, 0, 0, kFemale),
                                      person(3, 1, 2, kMale, "1 2"),
                                      person(4, 1, 2, kFemale, "2 1")};
    const std::vector<MemberPair> pair = {{2, 3}};
    const auto values = builtin_pair_values(sibs, equal_alleles(4), pair, 1);
    EXPECT_NEAR(values[0][1][0], 1.0 / 13, 1e-6);
    EXPECT_NEAR(values[0][1][1], 4.0 / 13, 1e-6);
    EXPECT_NEAR(values[0][1][2], 8.0 / 13, 1e-6);

    // Sisters typed 1 2 on the X: they always share their father's gene; the data weigh 1/32
    // with one allele IBD and 1/8 with two.
    const std::vector<Person> sisters = {person(1, 0, 0, kMale), person(2, 0, 0, kFemale),
                                         person(3, 1, 2, kFemale, "1 2"),
                                         person(4, 1, 2, kFemale, "1 2")};
    const Relation on_x[] = {{"sisters", 3, 4, "0.000 0.200 0.800"}};
    expect_relations(sisters, equal_alleles(4, true), on_x, 1);

    // An allele that nobody shows, 0.4 of the marker, against 0.1, 0.2 and 0.3: a sib of a
    // typed 1 1 homozygote shares two alleles with chance (1/4) / (1/4 + 1/2 p1 + 1/4 p1^2).
    const std::vector<Person> rare = {person(1, 0, 0, kMale), person(2, 0, 0, kFemale),
                                      person(3, 1, 2, kMale, "1 1"),
                                      person(4, 1, 2, kFemale, "1 1")};
    const MarkerLocus uneven = {{0.1, 0.2, 0.3, 0.4}, false};
    const auto homozygotes = builtin_pair_values(rare, uneven, pair, 1);
    const double p = 0.1;
    const double weights[] = {p * p / 4, p / 2, 0.25};
    const double sum = weights[0] + weights[1] + weights[2];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(homozygotes[0][1][k], weights[k] / sum, 1e-6);
}

TEST(BuiltinPairValues, ThreadsLeaveTheValues) {
    std::vector<MemberPair> pairs;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (i != j) pairs.push_back({i, j});
        }
    }
    const auto one = builtin_pair_values(kInformative, equal_alleles(4), pairs, 1);
    EXPECT_EQ(builtin_pair_values(kInformative, equal_alleles(4), pairs, 4), one);
}

TEST(BuiltinPairValues, TheExpectedCaseIsKeptForPedigreesOfTheSameShapeOnly) {
    std::vector<MemberPair> pairs;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (i != j) pairs.push_back({i, j});
        }
    }
    // The same parents with other sexes: the same shape for an autosomal marker, another on
    // the X, where brothers and sisters share differently.
    std::vector<Person> other_sexes = kInformative;
    other_sexes[2].sex = kFemale;
    other_sexes[5].sex = kMale;
    Workers workers(2);
    for (const bool x_linked : {false, true}) {
        const MarkerLocus marker = equal_alleles(4, x_linked);
        std::vector<Person> families[] = {kInformative, other_sexes, kInformative};
        ExpectedCases kept;
        for (std::vector<Person>& family : families) {
            if (x_linked) {
                for (Person& p : family) p.alleles = "0 0";
            }
            EXPECT_EQ(builtin_pair_values(family, marker, pairs, workers, kept),
                      builtin_pair_values(family, marker, pairs, 1))
                << (x_linked ? "X-linked" : "autosomal");
        }
    }
}

TEST(BuiltinPairValues, RefusesWhatItCannotAnalyse) {
    // The family with its person at position `at` replaced, or with `p` added when at is -1.
    const auto with = [](const std::vector<Person>& family, int at, Person p) {
        std::vector<Person> persons = family;
        if (at == -1) {
            persons.push_back(std::move(p));
        } else {
            persons[at] = std::move(p);
        }
        return persons;
    };
    const auto autosomal = [&](int at, Person p) { return with(kInformative, at, p); };
    const auto on_x = [&](int at, Person p) { return with(kXFamily, at, p); };
    const struct {
        std::vector<Person> persons;
        bool x_linked;
        const char* report;
    } cases[] = {
        {autosomal(2, person(3, 1, 2, kMale, "1 x")), false,
         "Could not read two allele numbers (or 0 0) for person 3 of pedigree 1: 1 x"},
        {autosomal(2, person(3, 1, 2, kMale, "1 3 2")), false,
         "Could not read two allele numbers (or 0 0) for person 3 of pedigree 1: 1 3 2"},
        {autosomal(2, person(3, 1, 2, kMale, "1 0")), false,
         "Could not read two allele numbers (or 0 0) for person 3 of pedigree 1: 1 0"},
        {autosomal(2, person(3, 1, 2, kMale, "1 5")), false,
         "An allele number is beyond the 4 alleles of the marker for person 3 of pedigree 1: "
         "1 5"},
        {autosomal(2, person(3, 1, 2, kMale, "2 2")), false,
         "The marker data have probability zero (a Mendelian inconsistency): pedigree 1"},
        {autosomal(2, person(3, 1, 7, kMale, "1 3")), false,
         "The mother 7 of person 3 of pedigree 1 is not in the pedigree"},
        {autosomal(2, person(3, 8, 2, kMale, "1 3")), false,
         "The father 8 of person 3 of pedigree 1 is not in the pedigree"},
        {autosomal(2, person(3, 1, 0, kMale, "1 3")), false,
         "Only one parent is given for person 3 of pedigree 1"},
        {autosomal(2, person(4, 1, 2, kMale, "1 3")), false,
         "A person id stands twice in the pedigree: person 4 of pedigree 1"},
        {autosomal(2, person(3, 3, 2, kMale, "1 3")), false,
         "A person cannot be its own parent, nor both parents of a child: person 3 of "
         "pedigree 1"},
        // The father's father is his own son.
        {autosomal(0, person(1, 3, 2, kMale, "1 2")), false,
         "A person is their own ancestor: person 1 of pedigree 1"},
        // Half sibs 4 and 5 mated: genotype elimination leaves this inconsistency to the peel.
        {{person(1, 0, 0, kMale), person(2, 0, 0, kFemale, "3 3"),
          person(3, 0, 0, kFemale, "4 4"), person(4, 1, 2, kMale), person(5, 1, 3, kFemale),
          person(6, 4, 5, kMale, "1 2"), person(7, 1, 2, kMale, "3 3")},
         false,
         "The marker data have probability zero (a Mendelian inconsistency): pedigree 1"},
        {on_x(2, person(3, 1, 2, kMale, "1 2")), true,
         "A man has two different alleles at an X-linked marker: person 3 of pedigree 1: 1 2"},
        {on_x(0, person(1, 0, 0, kFemale)), true,
         "The father of person 3 of pedigree 1 is not a man"},
        {on_x(1, person(2, 0, 0, 0)), true,
         "An X-linked marker needs the sex of every person, 1 or 2: person 2 of pedigree 1"},
    };
    const std::vector<MemberPair> pair = {{0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_report([&] {
                      builtin_pair_values(c.persons, equal_alleles(4, c.x_linked), pair, 2);
                  }),
                  report_of(c.report));
    }
}

}  // namespace
}  // namespace duokin

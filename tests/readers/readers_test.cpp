// The readers of the three layouts: one small study written in each gives the same model, each
// convention and repair is read as its users mean it (with its warning), and what cannot be
// read is refused with the file, the line and the cause.
#include "readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "study_input.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using readers::ReadResult;
using readers::Study;

// Each test writes small input files into its own scratch directory, runs a reader on them, turns
// the result into text with dump and compares it with the exact text expected. Models and refusals
// go through the same dump, so one string comparison covers both outcomes. Warnings come back
// through a separate vector that the caller passes in, and warnings_text filters them before
// comparison. Two tables, kConventions and kRefusals, hold one input per row and are run in loops;
// the other tests write their files by hand. Messages start with the path of the file at fault, so
// expected texts are built from file() or path().
class Readers : public ::testing::Test {
  protected:
    // Writing to a name already used replaces the old content, so a test can reuse a name for its
    // next input. The returned full path is the one the readers put in front of their messages.
    std::string file(const std::string& name, const std::string& text) {
        test_support::write_file(dir_ / name, text);
        return (dir_ / name).string();
    }
    // Only builds the name and touches nothing on disk. It therefore also serves for a file that
    // must not exist, and for the PLINK stem "plink", which stands for both plink.map and
    // plink.ped.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Must stay declared before dir_, which is initialised from it: members are built in order of
    // declaration. GoogleTest makes a new fixture for each test, so no file passes from one test
    // to another.
    test_support::ScratchDirectory scratch_{"readers"};
    const fs::path dir_ = scratch_.path();
};

// The model as text: markers with their alleles and frequencies, persons with their parents,
// sexes and genotypes by label.
std::string dump(const ReadResult& result) {
    // A refusal gives one "error: " line per message, joined by newlines with none at the end,
    // whereas a model's lines each end in one. Expected texts for refusals must therefore not end
    // in a newline.
    if (const auto* error = std::get_if<readers::ReadError>(&result)) {
        std::string text;
        for (const std::string& message : error->messages) {
            text += (text.empty() ? "error: " : "\nerror: ") + message;
        }
        return text;
    }
    const Study& study = std::get<Study>(result);
    std::string text;
    // A frequency between 0 and 1 takes six characters in "%.4f" and a terminator, well within the
    // buffer; snprintf would cut anything longer.
    char number[32];
    for (const readers::StudyMarker& m : study.markers) {
        // An unknown chromosome leaves nothing between "chr " and the colon, giving "chr :". The
        // test of the three layouts searches for that very text, so a change of format here must
        // be made there too.
        text += "marker " + m.name + " chr " + m.chromosome + (m.x_linked ? " X" : "") + ":";
        // Alleles and frequencies are parallel vectors: entry a of one belongs to entry a of the
        // other.
        for (std::size_t a = 0; a < m.alleles.size(); ++a) {
            std::snprintf(number, sizeof number, "%.4f", m.frequencies[a]);
            text += " " + m.alleles[a] + "=" + number;
        }
        text += "\n";
    }
    for (const readers::StudyFamily& f : study.families) {
        for (std::size_t k = 0; k < f.persons.size(); ++k) {
            const readers::StudyPerson& p = f.persons[k];
            // Parents are indexes into the persons of the same family, not of the study, with -1
            // for an unknown parent, shown as "-".
            const auto id = [&](int at) { return at == -1 ? std::string("-") : f.persons[at].id; };
            // The sex picks a letter out of "UMF": 1 gives M, 2 gives F and anything else 0, U.
            // The origin is printed as its number; in the expected texts 0 is a person with a line
            // in the file, 1 a named parent without a line, and 2 a parent made up because only
            // the other was known.
            text += f.id + " " + p.id + " " + id(p.father) + " " + id(p.mother) + " " +
                    "UMF"[p.sex == readers::Sex::kMale     ? 1
                          : p.sex == readers::Sex::kFemale ? 2
                                                           : 0] +
                    " " + std::to_string(static_cast<int>(p.origin)) + ":";
            for (std::size_t m = 0; m < study.markers.size(); ++m) {
                // The table is indexed by marker first, then by person, in the order of the
                // family's persons.
                const readers::Genotype g = f.genotypes[m][k];
                const auto& labels = study.markers[m].alleles;
                // Allele numbers start at 1 and 0 means untyped, hence the minus one. With labels
                // 5, 6, 7 the genotype {1, 2} prints as 5/6. Only the first allele is tested,
                // which relies on the readers never leaving a genotype half typed.
                text += g[0] == 0 ? " -/-" : " " + labels[g[0] - 1] + "/" + labels[g[1] - 1];
            }
            text += "\n";
        }
    }
    return text;
}

// The warnings, but that of frequencies counted over few persons, which every small fixture
// here earns (markers_test.cpp tests it).
std::string warnings_text(const readers::Warnings& warnings) {
    std::string text;
    for (const std::string& w : warnings) {
        // The singular matches "persons" as well. Every warning kept ends in a newline, so an
        // empty result means that nothing but the filtered kind was given.
        if (w.find(" independent person") == std::string::npos) text += w + "\n";
    }
    return text;
}

// The frequencies are counted over every typed person, children included. Marker 1 has eight typed
// alleles, 1 2, 3 4, 1 3 and 1 1, so allele 1 has 4/8 = 0.5 and allele 3 has 2/8 = 0.25; marker 2
// has 5 three times in eight, 0.375. The person e-mother is in no file: she is added because e has
// only a father.
constexpr const char* kStudy =
    "marker 1 chr : 1=0.5000 2=0.1250 3=0.2500 4=0.1250\n"
    "marker 2 chr : 5=0.3750 6=0.2500 7=0.3750\n"
    "f1 a - - M 0: 1/2 5/6\n"
    "f1 b - - F 0: 3/4 5/5\n"
    "f1 c a b M 0: 1/3 -/-\n"
    "f2 d - - M 0: 1/1 7/7\n"
    "f2 e d e-mother F 0: -/- 6/7\n"
    "f2 e-mother - - F 2: -/- -/-\n";

// The pre-makeped file sets the reference text. The other two layouts must give the same text but
// for the chromosome, which only their maps can supply.
TEST_F(Readers, TheThreeLayoutsOfOneStudyGiveOneModel) {
    const readers::ReadOptions options;
    readers::Warnings warnings;
    const std::string pre = file("study.pre",
                                 "f1 a 0 0 1 1  1 2  5 6\n"
                                 "f1 b 0 0 2 1  3 4  5 5\n"
                                 "f1 c a b 1 2  1 3  0 0\n"
                                 "f2 d 0 0 1 1  1 1  7 7\n"
                                 "f2 e d 0 2 1  0 0  6 7\n");
    std::string expected = kStudy;
    EXPECT_EQ(dump(readers::read_pre_makeped(pre, options, warnings)), expected);
    EXPECT_EQ(warnings_text(warnings),
              pre + ": family f2: e has one known parent: an untyped founder added as the other\n");

    // MERLIN: a trait column and a skipped pair around the markers, named 1 and 2, the map
    // putting them in the other order, then back through the map's positions.
    file("study.dat", "A disease\nM 2\nS2 skipped\nT height\nM 1\nE\n");
    // The data file lists marker 2 before marker 1, so the expected order 1, 2 can come only from
    // the map.
    file("study.map", "CHROMOSOME MARKER POSITION\n5 1 10.0\n5 2 20.5\n");
    file("study.ped",
         "f1 a 0 0 1  2  5/6  x x  1.5  1 2\n"
         "f1 b 0 0 2  2  5 5  x x  1.5  3 4\n"
         "f1 c a b 1  1  0/0  x x  1.5  1 3\n"
         "f2 d 0 0 1  2  7 7  x x  1.5  1/1\n"
         "f2 e d 0 2  2  6 7  x x  1.5  0 0\n");
    const auto merlin = [&](const std::string& map) {
        return readers::read_merlin({path("study.dat"), path("study.ped"), map, ""}, options,
                                    warnings);
    };
    // Builds the mapped text from the unmapped one. Each pass turns one "chr :" into "chr 5:",
    // which the search no longer matches, so the loop ends once both marker lines are done.
    std::string mapped = expected;
    for (std::size_t at = mapped.find("chr :"); at != std::string::npos;
         at = mapped.find("chr :")) {
        mapped.replace(at, 5, "chr 5:");
    }
    EXPECT_EQ(dump(merlin(path("study.map"))), mapped);
    const std::string unmapped = dump(merlin(""));
    // Without a map the data file's order stands, so marker 2 comes first. The 30 characters
    // compared reach just into its second frequency, enough to show the order.
    EXPECT_EQ(unmapped.substr(0, 30), "marker 2 chr : 5=0.3750 6=0.25");

    file("study.map", "5 rs2 1 10\n5 rs1 0 20\n");
    // The map's third column, the centimorgans, is 0 for both markers, so only the base-pair
    // positions 100 and 200 tell them apart.
    file("plink.map", "5 1 0 100\n5 2 0 200\n");
    file("plink.ped",
         "f1 a 0 0 1 -9  1 2  5 6\n"
         "f1 b 0 0 2 -9  3 4  5 5\n"
         "f1 c a b 1 -9  1 3  0 0\n"
         "f2 d 0 0 1 -9  1 1  7 7\n"
         "f2 e d 0 2 -9  0 0  6 7\n");
    EXPECT_EQ(dump(readers::read_plink(path("plink"), options, warnings)), mapped);
}

// A family whose lines come apart, the lines of another between them, keeps every person's
// genotypes: the table of a family is fitted to its persons when the next family starts, and
// made larger again by the lines that come after.
TEST_F(Readers, AFamilyWhoseLinesComeApartKeepsEveryGenotype) {
    const readers::ReadOptions options;
    readers::Warnings warnings;
    // Family f1 is broken off and taken up again twice, first for b and then for c, g, h and i, so
    // its table has to grow after it was fitted. Family f2 is likewise resumed for x and for e.
    const std::string pre = file("apart.pre",
                                 "f1 a 0 0 1 1  1 2  5 6\n"
                                 "f2 d 0 0 1 1  1 1  7 7\n"
                                 "f1 b 0 0 2 1  3 4  5 5\n"
                                 "f2 x d 0 1 1  2 3  5 7\n"
                                 "f1 c a b 1 2  1 3  0 0\n"
                                 "f1 g a b 2 2  2 3  5 6\n"
                                 "f1 h a b 2 2  1 4  6 6\n"
                                 "f1 i a b 1 2  2 4  5 5\n"
                                 "f2 e d 0 2 1  0 0  6 7\n");
    // Families come out whole, in the order they first appear, with the added mothers after the
    // persons of the file. A lost genotype would also show in the frequencies: marker 1 has 16
    // typed alleles, five of them 1, hence 5/16 = 0.3125.
    EXPECT_EQ(dump(readers::read_pre_makeped(pre, options, warnings)),
              "marker 1 chr : 1=0.3125 2=0.2500 3=0.2500 4=0.1875\n"
              "marker 2 chr : 5=0.4375 6=0.3125 7=0.2500\n"
              "f1 a - - M 0: 1/2 5/6\n"
              "f1 b - - F 0: 3/4 5/5\n"
              "f1 c a b M 0: 1/3 -/-\n"
              "f1 g a b F 0: 2/3 5/6\n"
              "f1 h a b F 0: 1/4 6/6\n"
              "f1 i a b M 0: 2/4 5/5\n"
              "f2 d - - M 0: 1/1 7/7\n"
              "f2 x d x-mother M 0: 2/3 5/7\n"
              "f2 e d e-mother F 0: -/- 6/7\n"
              "f2 x-mother - - F 2: -/- -/-\n"
              "f2 e-mother - - F 2: -/- -/-\n");
}

// A pedigree file alone, with no marker columns, is a study without markers in every layout:
// six columns or five (no affection), a data file without M items, an empty map.
TEST_F(Readers, APedigreeAloneIsAStudyWithoutMarkers) {
    const readers::ReadOptions options;
    readers::Warnings warnings;
    // With no markers each line ends at its colon. The repair of a single known parent still takes
    // place, so e-mother appears here too.
    const std::string expected =
        "f1 a - - M 0:\n"
        "f1 b - - F 0:\n"
        "f1 c a b M 0:\n"
        "f2 d - - M 0:\n"
        "f2 e d e-mother F 0:\n"
        "f2 e-mother - - F 2:\n";
    // Appends the same columns to every person line, so one pedigree serves all layouts: nothing
    // for five columns, " 2" for an affection, " 1 1.5" for MERLIN's affection and trait, " -9"
    // for PLINK.
    const auto lines = [](const std::string& after) {
        return "f1 a 0 0 1" + after + "\nf1 b 0 0 2" + after + "\nf1 c a b 1" + after +
               "\nf2 d 0 0 1" + after + "\nf2 e d 0 2" + after + "\n";
    };
    const ReadResult five =
        readers::read_pre_makeped(file("five.txt", lines("")), options, warnings);
    EXPECT_EQ(dump(five), expected);
    // The line of column names must be recognised as such even though no marker columns follow;
    // otherwise it would become a person.
    const ReadResult six = readers::read_pre_makeped(
        file("six.txt", "FAM ID FA MO SEX AFF\n" + lines(" 2")), options, warnings);
    EXPECT_EQ(dump(six), expected);
    // Five columns have no affection, even after a line of six.
    const ReadResult mixed =
        readers::read_pre_makeped(file("mixed.txt", "f a 0 0 1 2\nf b 0 0 2\n"), options, warnings);
    // std::get throws on a refusal, so the test stops here with a clear failure before the models
    // are opened.
    ASSERT_TRUE(std::holds_alternative<Study>(five) && std::holds_alternative<Study>(six) &&
                std::holds_alternative<Study>(mixed));
    // Affection is kept as the text of its column, and an absent column gives an empty text rather
    // than a code for unknown.
    EXPECT_EQ(std::get<Study>(five).families[0].persons[0].affection, "");
    EXPECT_EQ(std::get<Study>(six).families[0].persons[0].affection, "2");
    EXPECT_EQ(std::get<Study>(mixed).families[0].persons[0].affection, "2");
    EXPECT_EQ(std::get<Study>(mixed).families[0].persons[1].affection, "");
    // A map and a choice of chromosomes have no marker to place or cut.
    readers::ReadOptions mapped = options;
    mapped.map = file("five.map", "CHROMOSOME MARKER POSITION\n1 m1 10.0\n");
    mapped.subsets.chromosomes_given = true;
    mapped.subsets.chromosome_ranges = {{1, 1}};
    EXPECT_EQ(dump(readers::read_pre_makeped(path("five.txt"), mapped, warnings)), expected);
    // Four columns lack the sex, so this is one below the least accepted. The message counts the
    // columns found and names those needed.
    EXPECT_EQ(dump(readers::read_pre_makeped(file("four.txt", "f a 0 0\n"), options, warnings)),
              "error: " + path("four.txt") +
                  ":1: 4 columns, where family, person, father, mother and sex are the least");

    // The two items account for the two extra columns, " 1 1.5", of each person line. Nothing is
    // left over to be taken for alleles.
    file("alone.dat", "A disease\nT height\n");
    file("alone.ped", lines(" 1 1.5"));
    file("alone.map", "CHROMOSOME MARKER POSITION\n1 m1 10.0\n");
    // Run without a map and then with one whose marker m1 is not in the data file; neither may add
    // a marker or change the persons.
    for (const std::string& map : {std::string(), path("alone.map")}) {
        EXPECT_EQ(dump(readers::read_merlin({path("alone.dat"), path("alone.ped"), map, ""},
                                            options, warnings)),
                  expected)
            << map;
    }
    // An empty data file describes no columns after the sex, so it is paired with the five-column
    // pedigree written at the start of this test.
    file("empty.dat", "");
    EXPECT_EQ(dump(readers::read_merlin({path("empty.dat"), path("five.txt"), "", ""}, options,
                                        warnings)),
              expected);

    file("plink.map", "");
    file("plink.ped", lines(" -9"));
    EXPECT_EQ(dump(readers::read_plink(path("plink"), options, warnings)), expected);
}

// One row of kConventions: ConventionsAndRepairs writes the text to a file, reads it and compares
// both the model and the warnings. A null missing keeps the default codes for a missing allele.
struct Convention {
    const char* what;
    const char* text;      // the pre-makeped file
    const char* missing;   // --missing, or nullptr
    const char* expected;  // the model
    const char* warning;   // after "FILE: ", or ""
};

// Some expected values need a word. When nobody is typed, the marker still gets one allele, with
// an empty label and frequency 1, printed " =1.0000". Labels sort by value only if all are
// numbers: 10, 9, -1, 2 give -1 2 9 10, but one A among them puts 10 before 2. A pair of column
// names gives the part they share, M1a and M1b giving M1, while unlike names, u and v, give the
// first. A sex of 0 becomes male for a father but stays unknown for a child with no children.
const Convention kConventions[] = {
    {"NA, -9 and . for a missing parent", "f a NA -9 1 1 1 2\nf b . . 2 1 1 1\n", nullptr,
     "marker 1 chr : 1=0.7500 2=0.2500\nf a - - M 0: 1/2\nf b - - F 0: 1/1\n", ""},
    {"x, X, NA, -9, . and N for a missing allele",
     "f a 0 0 1 1 x X\nf b 0 0 1 1 NA -9\nf c 0 0 1 1 . N\nf d 0 0 1 1 2 2\n", nullptr,
     "marker 1 chr : 2=1.0000\nf a - - M 0: -/-\nf b - - M 0: -/-\nf c - - M 0: -/-\n"
     "f d - - M 0: 2/2\n",
     ""},
    {"--missing changes the allele codes", "f a 0 0 1 1 x x\nf b 0 0 1 1 - -\n", "-",
     "marker 1 chr : x=1.0000\nf a - - M 0: x/x\nf b - - M 0: -/-\n", ""},
    {"a first line of column names, comments, CRLF and ^Z",
     "FAM ID FA MO SEX AFF M1a M1b\r\n# a comment\r\nf a 0 0 1 1 A B\r\n\x1a", nullptr,
     "marker M1 chr : A=0.5000 B=0.5000\nf a - - M 0: A/B\n", ""},
    {"a parent without a line of their own", "f c dad mum 1 1 1 2\n", nullptr,
     "marker 1 chr : 1=0.5000 2=0.5000\nf c dad mum M 0: 1/2\nf dad - - M 1: -/-\n"
     "f mum - - F 1: -/-\n",
     "family f: dad, mum have no line of their own: added as untyped founders"},
    {"sex 0 taken from parenthood, else kept unknown",
     "f a 0 0 0 1 1 1\nf b 0 0 2 1 1 1\nf c a b 0 1 1 1\n", nullptr,
     "marker 1 chr : 1=1.0000\nf a - - M 0: 1/1\nf b - - F 0: 1/1\nf c a b U 0: 1/1\n",
     "family f: the sex of a, given as unknown, taken from their parenthood"},
    {"labels ordered by value when all are numbers", "f a 0 0 1 1 10 9\nf b 0 0 1 1 -1 2\n",
     nullptr,
     "marker 1 chr : -1=0.2500 2=0.2500 9=0.2500 10=0.2500\nf a - - M 0: 10/9\n"
     "f b - - M 0: -1/2\n",
     ""},
    {"fragment lengths and numbers too large to find by value",
     "f a 0 0 1 1 1023 1024\nf b 0 0 1 1 99999 142\nf c 0 0 1 1 142 1024\n", nullptr,
     "marker 1 chr : 142=0.3333 1023=0.1667 1024=0.3333 99999=0.1667\nf a - - M 0: 1023/1024\n"
     "f b - - M 0: 99999/142\nf c - - M 0: 142/1024\n",
     ""},
    {"labels of letters and numbers in byte order", "f a 0 0 1 1 10 A\nf b 0 0 1 1 2 10\n", nullptr,
     "marker 1 chr : 10=0.5000 2=0.2500 A=0.2500\nf a - - M 0: 10/A\nf b - - M 0: 2/10\n", ""},
    {"--missing makes a number missing and 0 an allele", "f a 0 0 1 1 9 9\nf b 0 0 1 1 0 1\n", "9",
     "marker 1 chr : 0=0.5000 1=0.5000\nf a - - M 0: -/-\nf b - - M 0: 0/1\n", ""},
    {"every spelling of 0 missing while 0 is", "f a 0 0 1 1 00 -0\nf b 0 0 1 1 +0 000\n", nullptr,
     "marker 1 chr : =1.0000\nf a - - M 0: -/-\nf b - - M 0: -/-\n", ""},
    {"sexes x and ? unknown", "f a 0 0 x 1 1 1\nf b 0 0 ? 1 1 1\n", nullptr,
     "marker 1 chr : 1=1.0000\nf a - - U 0: 1/1\nf b - - U 0: 1/1\n", ""},
    {"column names name the markers",
     "fam id fa mo sex aff D1S1_a D1S1_b M1a M1b rs5.1 rs5.2 rs6-A rs6-B k k u v\n"
     "f a 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
     nullptr,
     "marker D1S1 chr : 1=1.0000\nmarker M1 chr : 1=1.0000\nmarker rs5 chr : 1=1.0000\n"
     "marker rs6 chr : 1=1.0000\nmarker k chr : 1=1.0000\nmarker u chr : 1=1.0000\n"
     "f a - - M 0: 1/1 1/1 1/1 1/1 1/1 1/1\n",
     ""},
};

// A line of column names that does not match the person lines names no marker, with a warning;
// a parent x is unknown in MERLIN's files unless the family has a person x.
TEST_F(Readers, ColumnNamesThatDoNotMatchAndMerlinsX) {
    readers::Warnings warnings;
    const std::string ped = file("n.txt", "fam id fa mo sex aff m1 m1\nf a 0 0 1 1 1 1 2 2\n");
    EXPECT_EQ(dump(readers::read_pre_makeped(ped, {}, warnings)),
              "marker 1 chr : 1=1.0000\nmarker 2 chr : 2=1.0000\nf a - - M 0: 1/1 2/2\n");
    // The names describe one marker and the person line holds two, so m1 cannot be assigned; the
    // genotypes are read all the same and only the names are dropped.
    EXPECT_EQ(warnings_text(warnings),
              ped +
                  ":1: the line of column names has 8 columns, where the person lines have 10: "
                  "the markers are numbered 1, 2, ...\n");
    // The vector is shared by both halves of the test, so the warning already checked is removed
    // before the next read.
    warnings.clear();
    file("x.dat", "M m1\n");
    // In family f nobody is called x, so a and b become founders. Family g has a person x, so y's
    // father is that person, and y's mother, given as 0, is added as y-mother.
    file("x.ped", "f a x x 1 1/1\nf b x x 2 1/2\nf c a b 1 1/1\ng x 0 0 1 2/2\ng y x 0 1 2/2\n");
    EXPECT_EQ(dump(readers::read_merlin({path("x.dat"), path("x.ped"), "", ""}, {}, warnings)),
              "marker m1 chr : 1=0.5000 2=0.5000\nf a - - M 0: 1/1\nf b - - F 0: 1/2\n"
              "f c a b M 0: 1/1\ng x - - M 0: 2/2\ng y x y-mother M 0: 2/2\n"
              "g y-mother - - F 2: -/-\n");
}

// A carriage return at the end of a block and its newline at the start of the next end one
// line; an input longer than its limit is refused.
TEST_F(Readers, LinesAcrossBlocksAndTheLimitOfAnInput) {
    // The text before the spaces is 16 characters, so the line is 2^20 - 1 bytes long. Its
    // carriage return is then byte 2^20, the last of a 1 MiB block, and the newline opens the
    // next. If the block size changes, this length must follow or the join is no longer tested.
    const std::string first = "f a 0 0 1 1 1 2 " + std::string((std::size_t{1} << 20) - 17, ' ');
    ASSERT_EQ(first.size(), (std::size_t{1} << 20) - 1);
    readers::Warnings warnings;
    const std::string ped = file("b.txt", first + "\r\nf b 0 0 2 1 1 1\r\n");
    EXPECT_EQ(dump(readers::read_pre_makeped(ped, {}, warnings)),
              "marker 1 chr : 1=0.7500 2=0.2500\nf a - - M 0: 1/2\nf b - - F 0: 1/1\n");

    // Its first line comes within 1 MiB, the rest does not; and the same file read one line at
    // the most.
    for (const auto& [bytes, most_lines] : {std::pair{std::size_t{1} << 20, readers::kMaxLines},
                                            std::pair{readers::kMaxInputBytes, std::size_t{1}}}) {
        // The file is opened afresh for each pair of limits, since the first reader has already
        // moved the stream on.
        std::FILE* in = std::fopen(ped.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        readers::LineReader lines(in, bytes, most_lines);
        std::string_view line;
        EXPECT_EQ(lines.next(line), readers::LineRead::kLine);
        // The second line exists, so a reader that reported a plain end of file here would hide
        // that the input was cut short.
        EXPECT_EQ(lines.next(line), readers::LineRead::kTooMuch);
        // The test owns the stream and closes it while the reader is still in scope, so the reader
        // must not touch the stream when it is destroyed.
        std::fclose(in);
    }
    std::FILE* in = std::fopen(ped.c_str(), "rb");
    // No file of this size is read: the reader is only asked for its message under the default
    // limits. 16 GiB is 2^34 = 17179869184 bytes, and 2147483647 is 2^31 - 1.
    EXPECT_EQ(readers::LineReader(in).fault(readers::LineRead::kTooMuch),
              "the file holds more than 16 GiB (17179869184 bytes) or 2147483647 lines, the most "
              "a file may hold; the file is read no further");
    std::fclose(in);
}

// A study read with a progress tells it, after each block of the file, its path, the bytes read
// so far and its size, the last count the whole file; a read without one tells nothing.
TEST_F(Readers, AReadTellsItsProgressBlockByBlock) {
    // The 3 MiB of spaces form a line of their own between the two persons. They make the file
    // long enough for several blocks, and the blank line must not count as a person.
    const std::string text =
        "f a 0 0 1 1 1 2\n" + std::string(std::size_t{3} << 20, ' ') + "\nf b 0 0 2 1 1 1\n";
    readers::StudyInput input;
    input.pedfile = file("p.txt", text);
    std::vector<std::uint64_t> told;
    // Runs inside read_study at each report. The count may stay the same between two reports but
    // never fall, and the size must be right from the first report on.
    const readers::ReadProgress progress = [&](const std::string& path, std::uint64_t read,
                                               std::uint64_t size) {
        EXPECT_EQ(path, input.pedfile);
        EXPECT_EQ(size, text.size());
        EXPECT_TRUE(told.empty() || read >= told.back());
        told.push_back(read);
    };
    readers::Warnings warnings;
    EXPECT_TRUE(std::holds_alternative<Study>(readers::read_study(input, warnings, progress)));
    // Two reports at least show that progress is told along the way and not just at the end. It is
    // an ASSERT because back() on an empty vector is undefined.
    ASSERT_GE(told.size(), 2U);
    EXPECT_EQ(told.back(), text.size());
    told.clear();
    EXPECT_TRUE(std::holds_alternative<Study>(readers::read_study(input, warnings)));
    EXPECT_TRUE(told.empty());
}

TEST_F(Readers, ConventionsAndRepairs) {
    for (const Convention& c : kConventions) {
        // Names the row in any failure below; without it a failing comparison would not say which
        // input it belongs to.
        SCOPED_TRACE(c.what);
        readers::ReadOptions options;
        if (c.missing != nullptr)
            options.conventions.missing_alleles = readers::missing_list(c.missing);
        // Fresh options and warnings for each row keep one row's missing codes or warnings from
        // reaching the next.
        readers::Warnings warnings;
        const std::string name = file("conv.txt", c.text);
        EXPECT_EQ(dump(readers::read_pre_makeped(name, options, warnings)), c.expected);
        // Rows with an empty warning expect an empty text, so an unforeseen warning fails the row
        // as surely as a missing one.
        EXPECT_EQ(warnings_text(warnings), *c.warning ? name + ": " + c.warning + "\n" : "");
    }
}

// MERLIN's frequency file may list alleles nobody carries, in either form, and rescales what
// does not sum to 1; the map's chromosome 23 is the X; founders alone may give the counts.
TEST_F(Readers, FrequenciesAndTheX) {
    file("x.dat", "M m1\nM m2\n");
    file("x.map", "23 m1 5\n1 m2 7\n");
    // Marker m1 uses the form by number: its two F lines run on, giving alleles 1 to 4 the values
    // 0.1 to 0.4. Marker m2 names its alleles, and Q keeps 0.25 though nobody carries it. The
    // marker "other" is not in the data file and is passed over. Both sums are 1, so nothing is
    // rescaled and no warning is due.
    file("x.freq", "M m1\nF 0.1 0.2\nF 0.3 0.4\nM m2\nA B 0.5\nA Q 0.25\nA C 0.25\nM other\nF 1\n");
    file("x.ped", "f a 0 0 1 1 1 C B\nf b 0 0 2 2 3 C C\nf c a b 2 1 4 B C\n");
    readers::ReadOptions options;
    readers::Warnings warnings;
    EXPECT_EQ(
        dump(readers::read_merlin({path("x.dat"), path("x.ped"), path("x.map"), path("x.freq")},
                                  options, warnings)),
        "marker m2 chr 1: B=0.5000 Q=0.2500 C=0.2500\n"
        "marker m1 chr 23 X: 1=0.1000 2=0.2000 3=0.3000 4=0.4000\n"
        "f a - - M 0: C/B 1/1\nf b - - F 0: C/C 2/3\nf c a b F 0: B/C 1/4\n");
    EXPECT_EQ(warnings_text(warnings), "");

    // On the X the father's 1 1 counts as one copy and the mother's 2 3 as two. Allele 4 is
    // carried only by the child c, who is no founder, so it is counted once: four counts in all,
    // 0.25 each. For m2 the founders' C B and C C give B 1/4 and C 3/4.
    options.frequencies = readers::FrequencySource::kTypedFounders;
    const std::string founders = dump(
        readers::read_merlin({path("x.dat"), path("x.ped"), path("x.map"), ""}, options, warnings));
    // Cuts the text at the first person line, since only the frequencies change with their source.
    EXPECT_EQ(founders.substr(0, founders.find("f a")),
              "marker m2 chr 1: B=0.2500 C=0.7500\nmarker m1 chr 23 X: 1=0.2500 2=0.2500 "
              "3=0.2500 4=0.2500\n");
    EXPECT_EQ(warnings_text(warnings), path("x.ped") +
                                           ": marker m1: no typed founder carries "
                                           "allele 4, counted once each\n");
}

// One row of kRefusals. The text is a string_view so that a row can hold a zero byte, at which a
// plain C string would end.
struct Refusal {
    const char* what;
    std::string_view text;
    const char* message;  // after the file's name
};

const Refusal kRefusals[] = {
    {"too few columns", "f a 0 0 1 1 1\n",
     ":1: 7 columns, where family, person, father, mother, sex, affection and two allele columns "
     "are the least"},
    {"markers differ", "f a 0 0 1 1 1 1\nf b 0 0 1 1 1 1 2 2\n",
     ":2: 2 markers, where line 1 has 1"},
    {"half typed", "f a 0 0 1 1 1 0\n",
     ":1: genotype 1 0 is half typed: give both alleles or "
     "neither"},
    {"a bad sex", "f a 0 0 1 1 1 1\nf b 0 0 q 1 1 1\n",
     ":2: sex q, where 1 (or M) is male, 2 (or F) female and 0 unknown"},
    {"a person twice", "f a 0 0 1 1 1 1\nf a 0 0 1 1 1 1\n",
     ":2: person a of family f is listed again (first on line 1)"},
    {"a father who is a woman", "f a 0 0 2 1 1 1\nf b 0 0 2 1 1 1\nf c a b 1 1 1 1\n",
     ":3: father a of c is female (line 1)"},
    {"own ancestor", "f a b c 1 1 1 1\nf b a c 1 1 1 1\nf c 0 0 2 1 1 1\n",
     ":1: person a of family f is their own ancestor: a is a child of b, b of a"},
    {"own parent", "f a 0 0 1 1 1 1\nf b a b 2 1 1 1\n",
     ":2: person b of family f is their own ancestor: b is a child of b"},
    {"own grandparent", "f a c b 1 1 1 1\nf b 0 0 2 1 1 1\nf c d b 1 1 1 1\nf d a b 1 1 1 1\n",
     ":1: person a of family f is their own ancestor: a is a child of c, c of d, d of a"},
    {"one allele written two ways", "f a 0 0 1 1 9 9\nf b 0 0 1 1 09 1\n",
     ":2: allele 09 is allele 9 (line 1) written another way"},
    {"a zero byte", std::string_view("f a 0 0 1 1 1\0 1\n", 18),
     ":1: a zero byte stands in the line"},
    {"nothing", "# only a comment\n", ": no person lines"},
};

// Every fault of a file is named, in file order, whichever stage finds it.
TEST_F(Readers, EveryFaultOfAFileIsNamed) {
    readers::Warnings warnings;
    const std::string ped = file("many.txt",
                                 "g c a b 1 1 1 1\n"
                                 "f x 0 0 2 1 1 1\n"
                                 "f y 0 0 2 1 1 1\n"
                                 "g a c b 1 1 1 1\n"
                                 "g b 0 0 2 1 1 1\n"
                                 "f z x y 1 1 1 1\n");
    EXPECT_EQ(
        dump(readers::read_pre_makeped(ped, {}, warnings)),
        "error: " + ped +
            ":1: person c of family g is their own ancestor: c is a child of a, a of c\nerror: " +
            ped + ":6: father x of z is female (line 2)");
    file("m.dat", "M m1\nQ q\nM\nM m2\n");
    file("m.ped", "f a 0 0 1 1 1\n");
    EXPECT_EQ(dump(readers::read_merlin({path("m.dat"), path("m.ped"), "", ""}, {}, warnings)),
              "error: " + path("m.dat") + ":2: item Q, where A, T, C, M, S or E stand\nerror: " +
                  path("m.dat") + ":3: item M without a name");
    file("p.map", "1 m1 0 10\n1 m2\n1 m3 0 x\n");
    EXPECT_EQ(dump(readers::read_plink(path("p"), {}, warnings)),
              "error: " + path("p.map") +
                  ":2: expected chromosome, marker, (centimorgans,) base-pair position\nerror: " +
                  path("p.map") +
                  ":3: expected chromosome, marker, (centimorgans,) base-pair position");
}

// A man carries one X: his heterozygous genotypes there are set missing, each man named once with
// his first few such markers, and the rest of the file is read as it stands: his autosomal
// genotypes, and the X genotypes of a person of unknown sex, whom the programs deal with.
TEST_F(Readers, AManHeterozygousOnTheXIsSetMissingThere) {
    file("x.dat", "M a1\nM x1\nM x2\nM x3\nM x4\nM x5\n");
    file("x.map", "1 a1 1\nX x1 2\nX x2 3\nX x3 4\nX x4 5\nX x5 6\n");
    // Man a is heterozygous at x1, x3, x4 and x5 but not at x2, where his 3 3 stays, and his 1 2
    // at the autosomal a1 stays too. Person b has the same 1 2 at x1 but an unknown sex, so keeps
    // it.
    file("x.ped",
         "f a 0 0 1  1 2  1 2  3 3  1 2  1 3  2 3\n"
         "f b 0 0 0  1 1  1 2  1 1  1 1  1 1  1 1\n"
         "g c 0 0 1  1 1  2 3  1 1  1 1  1 1  1 1\n"
         "g d 0 0 2  2 2  2 3  1 3  1 1  1 1  1 1\n");
    readers::Warnings warnings;
    // Frequencies are counted after the genotypes are set missing, yet the labels stay: allele 2
    // of x3 was seen only in a, so it remains at 0. At x2 a man's genotype counts as one copy: a
    // gives one 3, c one 1, b two 1s and d a 1 and a 3, so allele 1 has 4/6 = 0.6667.
    EXPECT_EQ(
        dump(readers::read_merlin({path("x.dat"), path("x.ped"), path("x.map"), ""}, {}, warnings)),
        "marker a1 chr 1: 1=0.6250 2=0.3750\n"
        "marker x1 chr X X: 1=0.2500 2=0.5000 3=0.2500\n"
        "marker x2 chr X X: 1=0.6667 3=0.3333\n"
        "marker x3 chr X X: 1=1.0000 2=0.0000\n"
        "marker x4 chr X X: 1=1.0000 3=0.0000\n"
        "marker x5 chr X X: 1=1.0000 2=0.0000 3=0.0000\n"
        "f a - - M 0: 1/2 -/- 3/3 -/- -/- -/-\n"
        "f b - - U 0: 1/1 1/2 1/1 1/1 1/1 1/1\n"
        "g c - - M 0: 1/1 -/- 1/1 1/1 1/1 1/1\n"
        "g d - - F 0: 2/2 2/3 1/3 1/1 1/1 1/1\n");
    // Three markers are written out and the rest only counted: four in all for a, hence "and 1
    // more". A man with a single such marker gets the singular wording.
    EXPECT_EQ(warnings_text(warnings),
              path("x.ped") +
                  ":1: male a of family f is heterozygous at 4 X-linked markers, x1 (1 2), x3 (1 "
                  "2), x4 (1 3), and 1 more: genotypes set missing\n" +
                  path("x.ped") +
                  ":3: male c of family g is heterozygous at the X-linked marker x1 (2 3): "
                  "genotype set missing\n");
}

TEST_F(Readers, WhatCannotBeReadIsRefused) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        // Building the string from the view keeps its length, so a zero byte inside the text
        // reaches the file.
        const std::string name = file("bad.txt", std::string(r.text));
        readers::Warnings warnings;
        // The whole text is compared, so a row also fails if the reader adds a second message to
        // the one expected.
        EXPECT_EQ(dump(readers::read_pre_makeped(name, {}, warnings)),
                  "error: " + name + r.message);
    }
    readers::Warnings warnings;
    // This file is never written; the end of the message is the system's own text for a missing
    // file.
    EXPECT_EQ(dump(readers::read_pre_makeped(path("none.txt"), {}, warnings)),
              "error: " + path("none.txt") + ": cannot open: No such file or directory");
    file("x.dat", "M m1\n");
    // The single F value defines allele 1 alone, so the 2 in the pedigree has no frequency. It is
    // refused at its pedigree line, with the frequency file named as the source of the conflict.
    file("x.freq", "M m1\nF 1\n");
    file("x.ped", "f a 0 0 1 1 2\n");
    EXPECT_EQ(dump(readers::read_merlin({path("x.dat"), path("x.ped"), "", path("x.freq")}, {},
                                        warnings)),
              "error: " + path("x.ped") +
                  ":1: allele 2 of marker m1 is not in the frequency "
                  "file " +
                  path("x.freq"));
    // The markers before the refused one are done first, with their warnings.
    file("w.dat", "M m1\nM m2\n");
    file("w.ped", "f a 0 0 1 1 1 1 1\nf b 0 0 2 1 1 1 1\nf c a b 1 3 3 1 2\n");
    // Only m2 is in the frequency file, so m1 is counted from the founders a and b, both 1 1.
    // Allele 3 of m1, carried by the child c alone, earns the warning; then c's allele 2 at m2 is
    // refused.
    file("w.freq", "M m2\nF 1\n");
    readers::ReadOptions founders;
    founders.frequencies = readers::FrequencySource::kTypedFounders;
    readers::Warnings before;
    EXPECT_EQ(dump(readers::read_merlin({path("w.dat"), path("w.ped"), "", path("w.freq")},
                                        founders, before)),
              "error: " + path("w.ped") +
                  ":3: allele 2 of marker m2 is not in the frequency file " + path("w.freq"));
    // Warnings reach the caller even when the read ends in a refusal, because they are gathered in
    // the caller's vector and not in the result.
    EXPECT_EQ(
        warnings_text(before),
        path("w.ped") + ": marker m1: no typed founder carries allele 3, counted once each\n");
}

}  // namespace

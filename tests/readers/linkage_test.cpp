// The linked layout and its LINKAGE data file: the loci's columns placed as the data file
// declares them, the markers in its chromosome order with its frequencies, makeped's tail read
// back into names; and what does not fit the data file refused with the file, line and cause.
#include "linkage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Each test hands read() a data file and a pedigree as text and compares the text it returns:
// marker lines with their frequencies, then a line a person, or the faults. The warnings of the
// latest read stay in warnings_ for the test to check.
class Linkage : public ::testing::Test {
  protected:
    // The full path is returned so that read() can write a file and name it to the reader in one
    // step.
    std::string file(const std::string& name, const std::string& text) {
        test_support::write_file(dir_ / name, text);
        return (dir_ / name).string();
    }
    // The study read from the two texts, as text; the faults, "error: " each, when refused.
    std::string read(const std::string& data, const std::string& ped) {
        // The pedigree comes first in LinkageFiles, but second among the arguments of read();
        // swapping either would feed each text to the wrong parser.
        const readers::LinkageFiles files{file("ped.txt", ped), file("data.txt", data)};
        // A test may read twice, and the second check must not count warnings of the first read.
        warnings_.clear();
        const readers::ReadResult result = readers::read_linkage(files, {}, warnings_);
        if (const auto* error = std::get_if<readers::ReadError>(&result)) {
            std::string text;
            // Paths are left in the messages, so expected refusals have to be built with path().
            for (const std::string& message : error->messages) text += "error: " + message + "\n";
            return text;
        }
        const readers::Study& study = std::get<readers::Study>(result);
        std::string text;
        char number[32];
        for (const readers::StudyMarker& m : study.markers) {
            text += "marker " + m.name + (m.x_linked ? " X" : "") + ":";
            for (std::size_t a = 0; a < m.alleles.size(); ++a) {
                // Frequencies run parallel to the allele labels. Four fixed decimals keep rounding
                // noise out of the comparison: 0.3 prints as 0.3000.
                std::snprintf(number, sizeof number, "%.4f", m.frequencies[a]);
                text += " " + m.alleles[a] + "=" + number;
            }
            text += "\n";
        }
        for (const readers::StudyFamily& f : study.families) {
            for (std::size_t k = 0; k < f.persons.size(); ++k) {
                const readers::StudyPerson& p = f.persons[k];
                // Parents are held as places in the family's own list of persons, -1 for a
                // founder, so they are turned back into names here. A parent index that is off by
                // one shows up as a wrong name.
                const auto id = [&](int at) {
                    return at == -1 ? std::string("-") : f.persons[at].id;
                };
                text += f.id + " " + p.id + " " + id(p.father) + " " + id(p.mother) + " " +
                        (p.sex == readers::Sex::kMale ? "M" : "F") + ":";
                for (std::size_t m = 0; m < study.markers.size(); ++m) {
                    // Allele numbers are printed and not labels, so an untyped genotype shows as
                    // 0/0.
                    const readers::Genotype g = f.genotypes[m][k];
                    text += " " + std::to_string(g[0]) + "/" + std::to_string(g[1]);
                }
                text += "\n";
            }
        }
        return text;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // dir_ is initialised from scratch_, so scratch_ has to be declared before it.
    test_support::ScratchDirectory scratch_{"linkage"};
    const fs::path dir_ = scratch_.path();
    readers::Warnings warnings_;
};

// Four loci in the file's order: numbered alleles named in the comment, affection status of two
// liability classes (two columns), one quantitative trait (one column), numbered alleles
// without a name; on the chromosome locus 4 comes first.
constexpr const char* kData =
    "4 0 0 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n"
    "0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n"
    "4 2 1 3\n"
    "3 3 << ALLELE NUMBERS, NO. OF ALLELES Locus D1S243\n"
    "0.5 0.25 0.25 << GENE FREQUENCIES\n"
    "1 2 << AFFECTION, NO. OF ALLELES\n"
    "0.99 0.01\n"
    "2 << NO. OF LIABILITY CLASSES\n"
    "0.0 0.5 1.0\n"
    "0.0 0.0 1.0\n"
    "0 2 << QUANTITATIVE, NO. OF ALLELES\n"
    "0.9 0.1\n"
    "1 << NO. OF TRAITS\n"
    "1.0 2.0 3.0 << GENOTYPE MEANS\n"
    "1.0 << VARIANCE\n"
    "1.0 << MULTIPLIER\n"
    "3 2\n"
    "0.3\n"
    "0.7\n"
    "0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\n"
    "0.1 0.1 0.1 << RECOMBINATION VALUES\n";

// After nine leading columns the loci stand in the file's order: dad's 1 3 is D1S243, 2 1 the
// affection status and its class, 5.5 the trait, and the last 1 2 is locus 4. The markers come out
// in chromosome order 4 2 1 3, so locus 4 is printed first, as marker 1, and the affection and
// trait loci give no marker.
TEST_F(Linkage, TheLociAreReadAsTheDataFileDeclaresThem) {
    // The tail makeped writes names the families and persons, their parents too.
    EXPECT_EQ(read(kData,
                   " 1  1  0  0  3  0  0  1  0  1 3  2 1  5.5  1 2  Ped: fam Per: dad\n"
                   " 1  2  0  0  3  0  0  2  0  0 0  1 2  0.0  2 2  Ped: fam Per: mum\n"
                   " 1  3  1  2  0  0  0  1  1  1 2  2 2  7.0  1 1  Ped: fam Per: kid\n"),
              "marker 1: 1=0.3000 2=0.7000\n"
              "marker D1S243: 1=0.5000 2=0.2500 3=0.2500\n"
              "fam dad - - M: 1/2 1/3\n"
              "fam mum - - F: 2/2 0/0\n"
              "fam kid dad mum M: 1/1 1/2\n");
    // The naming tail on each line must not be counted as words left unread.
    EXPECT_TRUE(warnings_.empty());
    // Without the tail on every line the numbers stand; words past the loci are left unread.
    const std::string data =
        "2 0 1 5\n0 0.0 0.0 0\n1 2\n3 2\n0.5\n0.5\n1 2\n0.9 0.1\n1\n"
        "0 0 1\n0 1\n";
    // Only the first line has a tail, so its names are not used and the numbers 1 1 remain. The
    // third number of the data file, 1, makes the marker X-linked. One liability class means one
    // column for affection, so the loci end at column 12.
    EXPECT_EQ(read(data,
                   "1 1 0 0 3 0 0 1 0  1 1  2  Ped: a Per: b\n"
                   "1 2 0 0 3 0 0 2 0  2 2  1 avail 2\n"
                   "1 3 1 2 0 0 0 1 0  2 2  2\n"),
              "marker 1 X: 1=0.5000 2=0.5000\n"
              "1 1 - - M: 1/1\n"
              "1 2 - - F: 2/2\n"
              "1 3 1 2 M: 2/2\n");
    // The size is asserted because the next check indexes the first warning.
    ASSERT_EQ(warnings_.size(), 1U);
    EXPECT_EQ(warnings_[0], path("ped.txt") + ": 2 lines hold words past the columns of the loci " +
                                path("data.txt") + " declares, from line 1 on: left unread");
}

// A single marker with three alleles, not X-linked, so a pedigree line needs 9 + 2 = 11 columns.
constexpr const char* kOneMarker = "1 0 0 5\n0 0.0 0.0 0\n1\n3 3\n0.2 0.3 0.5\n0 0\n0.1\n";

// The 2 in the ninth column of persons 4 and 6 ties them together, while the 1 on person 5 does
// not mark a loop breaker. Six lines must give five persons: 6 disappears, and 5's mother, 6 in
// the file, is printed as 4. Both lines carry genotype 2 3, as a copy must agree with its
// original.
TEST_F(Linkage, ALoopBreakerAndItsCopyAreOnePerson) {
    // Brother and sister are the parents of 5; the loop is broken at the sister, 4, whose
    // copy 6, a founder, is 5's mother in the file.
    EXPECT_EQ(read(kOneMarker,
                   "1 1 0 0 3 0 0 1 0 1 2\n"
                   "1 2 0 0 3 0 0 2 0 3 3\n"
                   "1 3 1 2 5 4 4 1 0 1 3\n"
                   "1 4 1 2 0 0 0 2 2 2 3\n"
                   "1 6 0 0 5 0 0 2 2 2 3\n"
                   "1 5 3 6 0 0 0 1 1 1 2\n"),
              "marker 1: 1=0.2000 2=0.3000 3=0.5000\n"
              "1 1 - - M: 1/2\n"
              "1 2 - - F: 3/3\n"
              "1 3 1 2 M: 1/3\n"
              "1 4 1 2 F: 2/3\n"
              "1 5 3 4 M: 1/2\n");
}

// Plain character pointers let the table be constexpr. The scratch directory is known only at run
// time, so a message writes DATA where the data file's path belongs.
struct Refusal {
    const char* what;
    const char* data;
    const char* ped;
    const char* message;  // after "error: " and the file's name
};

// This pedigree fits a one-marker data file, so in the cases that use it the fault lies in the
// data file.
constexpr const char* kTrio =
    "1 1 0 0 3 0 0 1 0 1 2\n1 2 0 0 3 0 0 2 0 3 3\n1 3 1 2 0 0 0 1 0 1 3\n";

constexpr Refusal kRefusals[] = {
    {"a line short of the loci's columns", kOneMarker,
     "1 1 0 0 0 0 0 1 0 1 2\n1 2 0 0 0 0 0 2 0 1\n",
     "ped.txt:2: 10 columns, where the nine of the linked layout and the loci DATA declares "
     "make 11"},
    {"an unknown locus type", "1 0 0 5\n0 0.0 0.0 0\n1\n4 2\n0.5 0.5\n", kTrio,
     "data.txt:4: locus 1 has type 4, where 0 (quantitative), 1 (affection status), 2 (binary "
     "factors) and 3 (numbered alleles) are known"},
    {"an allele past the locus's count", kOneMarker,
     "1 1 0 0 3 0 0 1 0 1 2\n1 2 0 0 3 0 0 2 0 4 3\n",
     "ped.txt:2: allele 4 at marker 1 is past the 3 alleles DATA declares"},
    {"an allele that is no number", kOneMarker, "1 1 0 0 3 0 0 1 0 A 2\n",
     "ped.txt:1: allele A at marker 1: the linked layout numbers alleles from 1, 0 untyped"},
    {"a frequencies line short", "1 0 0 5\n0 0.0 0.0 0\n1\n3 3\n0.5 0.5 << GENE FREQUENCIES\n",
     kTrio, "data.txt:5: 3 numbers expected (the allele frequencies of locus 1), 2 found"},
    {"frequencies that do not sum to 1", "1 0 0 5\n0 0.0 0.0 0\n1\n3 3\n0.5 0.5 0.5\n", kTrio,
     "data.txt:5: the allele frequencies of locus 1 sum to 1.5, not 1"},
    {"an order that names a locus twice", "2 0 0 5\n0 0.0 0.0 0\n1 1\n", kTrio,
     "data.txt:3: the order of the loci must name each of loci 1 to 2 once"},
    {"a data file that ends in a locus", "1 0 0 5\n0 0.0 0.0 0\n1\n1 2\n0.5 0.5\n", kTrio,
     "data.txt: ends where the liability classes of locus 1 should follow"},
    {"a loop breaker's copy with other genotypes", kOneMarker,
     "1 1 0 0 0 0 0 1 0 1 2\n1 2 0 0 0 0 0 2 0 1 2\n1 3 1 2 0 0 0 2 2 1 2\n"
     "1 4 0 0 0 0 0 2 2 1 1\n",
     "ped.txt:4: the copy of loop breaker 2 differs from line 3 at marker 1"},
    {"a loop breaker with parents twice", kOneMarker,
     "1 1 0 0 0 0 0 1 0 1 2\n1 2 0 0 0 0 0 2 0 1 2\n1 3 1 2 0 0 0 2 2 1 2\n"
     "1 4 1 2 0 0 0 2 2 1 2\n",
     "ped.txt:4: loop breaker 2 has parents on line 3 too: one of its lines is the copy, a "
     "founder"},
    {"a pedigree named two ways", kOneMarker,
     "1 1 0 0 0 0 0 1 0 1 2 Ped: a Per: x\n1 2 0 0 0 0 0 2 0 1 2 Ped: b Per: y\n",
     "ped.txt:2: pedigree 1 is named b here, a before"},
};

TEST_F(Linkage, WhatDoesNotFitTheDataFileIsRefused) {
    for (const Refusal& r : kRefusals) {
        // The trace names the case when a check fails, since all cases share the same EXPECT
        // below.
        SCOPED_TRACE(r.what);
        // Joining an empty name to the directory leaves a trailing slash, so the file name that
        // opens each message completes the path.
        std::string expected = "error: " + path("") + r.message + "\n";
        const std::size_t data = expected.find("DATA");
        // The 4 is the length of DATA. One replacement is enough because no message in the table
        // holds the word twice.
        if (data != std::string::npos) expected.replace(data, 4, path("data.txt"));
        EXPECT_EQ(read(r.data, r.ped), expected);
    }
}

}  // namespace

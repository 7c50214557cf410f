/*
 * Pins the text preduokin hands to duokin and the way it reaches the disk. Text goes through
 * read_text to pedigrees and through marker_of to a marker; both feed the linked pedigree text,
 * while the key is built from the pedigrees alone. What the output stage refuses arrives in a
 * Faults object, so the tests check it beside the text. The fixture at the end moves the process
 * into a scratch directory, because write_outputs is given bare file names.
 */
#include "outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "structure.h"
#include "support.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using preduokin_test::joined;
using preduokin_test::read_text;
using test_support::read_file;

// Ann stands before her parents, so her line must point forward to positions 2 and 3, and theirs
// back to her as first child, 1. Her alleles b a come out as 2 1 although b is met first: a is
// numbered 1 and b 2 in both pedigrees.
TEST(Outputs, WritesTheLinkedLayoutAndTheKey) {
    std::vector<std::string> messages;
    const std::string text =
        "smith ann john mary 2 -9 b a\nsmith john 0 0 1 1 a a\nsmith mary 0 0 2 10 0 0\n"
        "jones p 0 0 1 1 b b\n";
    const std::vector<preduokin::Pedigree> pedigrees = read_text(text, messages);
    ASSERT_EQ(joined(messages), "");
    preduokin::Faults faults("ped.txt");
    const std::optional<preduokin::Marker> marker = preduokin_test::marker_of(text, faults);
    ASSERT_TRUE(marker);
    EXPECT_EQ(preduokin::linked_pedigree_text(pedigrees, *marker, faults),
              " 1  1  2  3  0  0  0  2  0 -9  2 1  Ped: smith Per: ann\n"
              " 1  2  0  0  1  0  0  1  0  1  1 1  Ped: smith Per: john\n"
              " 1  3  0  0  1  0  0  2  0 10  0 0  Ped: smith Per: mary\n"
              " 2  1  0  0  0  0  0  1  0  1  2 2  Ped: jones Per: p\n");
    EXPECT_EQ(joined(faults.messages()), "");
    EXPECT_EQ(preduokin::key_text(pedigrees),
              "1\t1\tsmith\tann\n1\t2\tsmith\tjohn\n1\t3\tsmith\tmary\n2\t1\tjones\tp\n");
}

TEST(Outputs, RefusesALineLongerThanDuokinReads) {
    std::vector<std::string> messages;
    const std::string fits(1950, 'n');
    const std::string text = "f " + fits + " 0 0 1 1 0 0\nf " + fits + "n 0 0 1 1 0 0\n";
    const std::vector<preduokin::Pedigree> pedigrees = read_text(text, messages);
    preduokin::Faults faults("ped.txt");
    const std::optional<preduokin::Marker> marker = preduokin_test::marker_of(text, faults);
    ASSERT_TRUE(marker);
    preduokin::linked_pedigree_text(pedigrees, *marker, faults);
    EXPECT_EQ(joined(faults.messages()),
              "ped.txt:2: pedigree and person name make a line of 2000 characters in duokin.ped, "
              "where duokin reads 1999");
}

TEST(Outputs, DataFilesOfThePseudoLocusMethod) {
    const std::string autosomal = preduokin::data_file_text({0.5, 0.25, 0.25}, false);
    EXPECT_EQ(autosomal,
              "2 2 0 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n"
              "0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n"
              "1 2 << ORDER OF LOCI\n"
              "3 3 << ALLELE NUMBERS, NO. OF ALLELES\n"
              "0.5 0.25 0.25 << GENE FREQUENCIES\n"
              "1 2 << AFFECTION, NO. OF ALLELES\n"
              "0.9999999 0.0000001 << GENE FREQUENCIES\n"
              "1 << NO. OF LIABILITY CLASSES\n"
              "0.0 0.0 1.0 << PENETRANCES\n"
              "2 << RISK ALLELE\n"
              "0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\n"
              "0.0 << RECOMBINATION VALUES\n"
              "1 0.1 0.09 << REC VARIED, INCREMENT, FINISHING VALUE\n");
    // Without frequencies the marker gets a single allele of frequency 1.0. The flag turns the
    // third number of the first line to 1 and adds a line of male penetrances.
    const std::string x_linked = preduokin::data_file_text({}, true);
    EXPECT_TRUE(x_linked.starts_with("2 2 1 5 <<")) << x_linked;
    EXPECT_NE(x_linked.find("\n3 1 << ALLELE NUMBERS, NO. OF ALLELES\n1.0 << GENE FREQUENCIES\n"),
              std::string::npos)
        << x_linked;
    EXPECT_NE(x_linked.find("\n0.0 0.0 1.0 << PENETRANCES\n0.0 1.0 << MALE PENETRANCES\n2 <<"),
              std::string::npos)
        << x_linked;
}

class InScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "preduokin-outputs-XXXXXX").string();
        // mkdtemp replaces the X's in place, so name must be a writable string and is copied to
        // dir_ only afterwards.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
        back_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so it is restored before the scratch
        // directory is deleted.
        fs::current_path(back_);
        fs::remove_all(dir_);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order; sorting makes the lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path dir_;
    fs::path back_;
};

TEST_F(InScratchDirectory, WritesEveryFileOrNone) {
    test_support::write_file("b", "old b\n");
    EXPECT_EQ(preduokin::write_outputs({{"a", "new a\n"}, {"b", "new b\n"}}), "");
    // An exact list also shows that no temporary file stays behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_file("a"), "new a\n");
    EXPECT_EQ(read_file("b"), "new b\n");

    fs::create_directory("d");
    EXPECT_EQ(preduokin::write_outputs({{"c", "c\n"}, {"d", "d\n"}}),
              "cannot write d: a directory of that name is in the way");
    // c could have been written and comes first in the list, yet it must be absent because d
    // failed.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a", "b", "d"}));
}

}  // namespace

/*
 * Checks how pedigree text becomes persons grouped by pedigree, and which message each unusable
 * input yields. Most tests pass a string to read_text and compare the joined messages as one exact
 * text, so a missing, extra or reordered fault fails them. Accepted input is then checked person
 * by person, including the line number each keeps for later messages. The limits on line length
 * are tried with very long lines, and the case of too little memory runs in a forked child, since
 * its memory limit would otherwise hold for the tests that follow.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pedfile.h"
#include "support.h"

namespace {

using preduokin::Pedigree;
using preduokin_test::joined;
using preduokin_test::read_text;

// Asking for marker 2 must skip the first allele pair, so IV-3 gets 3 4 and not a b. The input
// also mixes a CRLF ending, a line of blanks only and a last line without a newline. The name 101
// is both a pedigree and a person of fam7, and the two must not be confused.
TEST(Reader, GroupsPersonsByPedigreeInOrderOfFirstAppearance) {
    std::vector<std::string> messages;
    const std::vector<Pedigree> pedigrees = read_text(
        "# a comment\n"
        "fam7 IV-3 101 102 1 2  a b  3 4\r\n"
        "\n"
        "   \t\n"
        "101  7 0 0 1 1  1 1  5 6\n"
        "fam7 101 0 0 1 -9  c c  0 0\n"
        "  # an indented comment\n"
        "101  8 0 0 2 0  2 2  7 7",
        messages, {.marker = 2, .x_linked = false});
    EXPECT_EQ(joined(messages), "");
    // The sizes are asserted, not just expected, because the lines below index into these vectors.
    ASSERT_EQ(pedigrees.size(), 2U);
    EXPECT_EQ(pedigrees[0].name, "fam7");
    EXPECT_EQ(pedigrees[1].name, "101");
    ASSERT_EQ(pedigrees[0].persons.size(), 2U);
    ASSERT_EQ(pedigrees[1].persons.size(), 2U);
    const preduokin::PersonLine& first = pedigrees[0].persons[0];
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.name, "IV-3");
    EXPECT_EQ(first.father, "101");
    EXPECT_EQ(first.mother, "102");
    EXPECT_EQ(first.sex, 1);
    EXPECT_EQ(first.affection, "2");
    EXPECT_EQ(first.alleles[0], "3");
    EXPECT_EQ(first.alleles[1], "4");
    EXPECT_EQ(pedigrees[0].persons[1].affection, "-9");
    // Person 101 of fam7 is c c at the first marker but 0 0 at the one asked for, and only the
    // latter decides whether the person counts as typed.
    EXPECT_FALSE(pedigrees[0].persons[1].typed());
    EXPECT_EQ(pedigrees[1].persons[1].line, 8);
    EXPECT_EQ(pedigrees[1].persons[1].alleles[1], "7");
}

struct LineCase {
    std::string text;
    // An empty request leaves the reader's defaults in force.
    preduokin::ReadRequest request;
    // The expected messages in order, joined by newlines; the text is compared whole.
    std::string messages;
};

TEST(Reader, NamesEveryFaultyLine) {
    const LineCase cases[] = {
        {"f a 0 0 1 1 1\n",
         {},
         "ped.txt:1: 7 columns, where pedigree, person, father, mother, sex, affection and two "
         "allele columns are the least"},
        {"f a 0 0 1 1 1 2 3\n",
         {},
         "ped.txt:1: 3 allele columns: an odd number, where each marker has two"},
        {"f a 0 0 3 1 1 2 3\n",
         {},
         "ped.txt:1: 3 allele columns: an odd number, where each marker has two\n"
         "ped.txt:1: sex 3, where 1 is male and 2 female"},
        {"f 0 b 0 1 x 1\n",
         {},
         "ped.txt:1: 7 columns, where pedigree, person, father, mother, sex, affection and two "
         "allele columns are the least\n"
         "ped.txt:1: a person named 0, which stands for a parent who is not in the file\n"
         "ped.txt:1: father b given without a mother\n"
         "ped.txt:1: affection x is not a whole number of 32 bits"},
        {"f a 0 0 1 1 1 2\nf b 0 0 1 1 1 2 3 4\n", {}, "ped.txt:2: 2 markers, where line 1 has 1"},
        {"f a 0 0 1 1 1 2 3 4\nf b 0 0 1 1 1 2 3 4\n",
         {.marker = 3, .x_linked = false},
         "ped.txt:1: --marker 3 asked, but the line holds 2 markers"},
        {"f a 0 0 0 1 1 2\nf b 0 0 M 1 1 2\n",
         {},
         "ped.txt:1: sex 0, where 1 is male and 2 female\n"
         "ped.txt:2: sex M, where 1 is male and 2 female"},
        {"f 0 0 0 1 1 1 2\n",
         {},
         "ped.txt:1: a person named 0, which stands for a parent who is not in the file"},
        {"f a b 0 1 1 1 2\nf c 0 d 1 1 1 2\n",
         {},
         "ped.txt:1: father b given without a mother\n"
         "ped.txt:2: mother d given without a father"},
        {"f a 0 0 1 x 1 2\nf b 0 0 1 3000000000 1 2\n",
         {},
         "ped.txt:1: affection x is not a whole number of 32 bits\n"
         "ped.txt:2: affection 3000000000 is not a whole number of 32 bits"},
        {"f a 0 0 1 1 3 0\nf b 0 0 1 1 0 a\n",
         {},
         "ped.txt:1: genotype 3 0 is half typed: give both alleles or neither (0 0)\n"
         "ped.txt:2: genotype 0 a is half typed: give both alleles or neither (0 0)"},
        {"f a 0 0 1 1 1 2\nf b 0 0 2 1 1 2\nf c 0 0 1 1 3 3\n",
         {.marker = 1, .x_linked = true},
         "ped.txt:1: male a is heterozygous (1 2) at an X-linked marker"},
        {"# nothing but a comment\n\n", {}, "ped.txt: no person lines"},
        // Zero written any way is the missing allele, as 01 is 1; only the integer 0 is.
        {"f a 0 0 1 1 00 00\nf b 0 0 1 1 3 +0\nf c 0 0 1 1 01 0.0\n",
         {},
         "ped.txt:2: genotype 3 0 is half typed: give both alleles or neither (0 0)"},
        // A message shows the first 40 characters of a long name or label.
        {"f a 0 0 1 1 0 " + std::string(41, 'b') + "\nf c 0 0 " + std::string(40, 's') + " 1 1 2\n",
         {},
         "ped.txt:1: genotype 0 " + std::string(40, 'b') +
             "... is half typed: give both alleles or neither (0 0)\n"
             "ped.txt:2: sex " +
             std::string(40, 's') + ", where 1 is male and 2 female"},
    };
    for (const LineCase& c : cases) {
        // A fresh vector for each case keeps one case's faults out of the next.
        std::vector<std::string> messages;
        read_text(c.text, messages, c.request);
        EXPECT_EQ(joined(messages), c.messages) << c.text;
    }
}

TEST(Reader, EndsALineAtANewlineACarriageReturnOrBoth) {
    std::vector<std::string> messages;
    const std::vector<Pedigree> pedigrees = read_text(
        "f a 0 0 1 1 1 2\rf b 0 0 2 1 3 4\r\nf c a b 1 1 1 3\n\r\rf d a b 2 1 2 4", messages);
    EXPECT_EQ(joined(messages), "");
    ASSERT_EQ(pedigrees.size(), 1U);
    ASSERT_EQ(pedigrees[0].persons.size(), 4U);
    EXPECT_EQ(pedigrees[0].persons[1].line, 2);
    EXPECT_EQ(pedigrees[0].persons[2].line, 3);
    EXPECT_EQ(pedigrees[0].persons[3].line, 6);
    EXPECT_EQ(pedigrees[0].persons[3].alleles[1], "4");
}

TEST(Reader, ReadsALineOfAMillionMarkers) {
    constexpr int kMarkers = 1'000'000;
    std::string markers;
    // The loop starts at 1 and so adds 999,999 pairs; the pair appended to each line below is the
    // millionth, the one asked for. Its values differ from 1 2, so reading a neighbouring marker
    // would show.
    for (int k = 1; k < kMarkers; ++k) markers += " 1 2";
    const std::string text = "f a 0 0 1 1" + markers + " 5 6\nf b 0 0 2 1" + markers + " 0 0\n";
    std::vector<std::string> messages;
    const std::vector<Pedigree> pedigrees =
        read_text(text, messages, {.marker = kMarkers, .x_linked = false});
    EXPECT_EQ(joined(messages), "");
    ASSERT_EQ(pedigrees.size(), 1U);
    ASSERT_EQ(pedigrees[0].persons.size(), 2U);
    EXPECT_EQ(pedigrees[0].persons[0].alleles[1], "6");
    EXPECT_FALSE(pedigrees[0].persons[1].typed());
}

// The longest line is read; one byte more ends the reading at that line, whatever follows.
TEST(Reader, RefusesALineLongerThanTheMostALineMayHold) {
    const std::string longest(readers::kMaxLineBytes, 'x');
    std::vector<std::string> messages;
    read_text(longest + "\n" + longest + "x\nf a 0 0 1 1 1\n", messages);
    EXPECT_EQ(joined(messages),
              "ped.txt:1: 1 columns, where pedigree, person, father, mother, sex, affection and "
              "two allele columns are the least\n"
              "ped.txt:2: the line is longer than 64 MiB (67108864 bytes), the most a line may "
              "hold; the file is read no further");
}

#if !defined(__SANITIZE_ADDRESS__)
// Run in a child held to a little more memory than it has, so that a line of 60 MB cannot be
// held; the child's status says whether the message was the one expected.
TEST(Reader, RefusesALineThatDoesNotFitInMemory) {
    // The stream is made before the fork, so building the 60 MB text is not subject to the child's
    // limit.
    std::FILE* in = test_support::input_stream("f a 0 0 1 1 1 2\nf b 0 0 2 1 " +
                                               std::string(60'000'000, '1') + " 2\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path: returning would let it carry on with the
    // remaining tests as a second test run. Status 2 means the limit could not be set up, 1 the
    // wrong message, 0 success.
    if (child == 0) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) ::_exit(2);
        // The first number of statm is the size of the address space in pages. It is turned into
        // bytes and 32 MiB are added, enough for small allocations but well below the 60,000,000
        // bytes of the line.
        const rlim_t held = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE)) + (32 << 20);
        const rlimit limit{held, held};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        preduokin::Faults faults("ped.txt");
        preduokin::read_pedigree_file(in, {}, faults);
        ::_exit(joined(faults.messages()) ==
                        "ped.txt:2: the line does not fit in memory; the file is read no further"
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::fclose(in);
    // A child killed by a signal has no exit status to compare, so a normal exit is required
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(Reader, ReadsAZeroByteAsAFault) {
    std::vector<std::string> messages;
    // The length is given because a view made from the bare literal would end at the zero byte,
    // the 31st character.
    read_text(std::string_view("f a 0 0 1 1 1 2\nf b 0 0 2 1 1 \0 2\n", 32), messages);
    EXPECT_EQ(joined(messages), "ped.txt:2: a zero byte stands in the line");
}

}  // namespace

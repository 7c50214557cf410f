// Odd and bad inputs as real files bring them (line ends of other systems, a byte-order mark,
// ^Z, a line of column names, zeros written many ways, MERLIN's own habits), each run through
// duoscan, duocheck and preduokin as a user runs them: a file that means the study of a plain
// one gives each program's very output of the plain one, and a bad one is refused by each,
// naming the same line and cause.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

// One program under test. run() puts options into the shell line unquoted, so they may hold
// several words, while binary is quoted as one. name is the prefix the program gives its own
// messages.
struct Program {
    const char* binary;
    const char* name;
    const char* options;
    bool unknown_sex;  // takes a person whose sex nobody gives (LINKAGE, and so preduokin, not)
};

// The relative name out lands in the run's own directory, because run() changes to it first; there
// the results are collected and compared.
const Program kPrograms[] = {
    {DUOSCAN_BIN, "duoscan", "--quiet -o out", true},
    {DUOCHECK_BIN, "duocheck", "--quiet -o out", true},
    {PREDUOKIN_BIN, "preduokin", "", false},
};

// What a run gives: its status, its console and the files it wrote.
struct Outcome {
    // Stays -1 when the shell did not exit normally, which equals neither the 0 nor the 1 the
    // tests ask for.
    int status = -1;
    std::string console;
    std::map<std::string, std::string> files;

    // Compares all three members, so two runs are equal only if they also print the same console
    // text and write files of the same names and bytes. One extra warning is enough to tell them
    // apart.
    bool operator==(const Outcome&) const = default;
};

// Runs a program through the shell in a directory of its own and gathers what it leaves there as
// an Outcome, which a test compares with another run or searches for a message.
class OddInputs : public ::testing::Test {
  protected:
    // Runs program in a fresh directory on "ped.txt" holding ped (and "m.dat" holding dat, for
    // MERLIN's layout, when not null), or on input when ped is null.
    Outcome run(const Program& program, const char* ped, const char* dat = nullptr,
                const std::string& input = "") {
        // A new number for each run keeps the output of an earlier run out of the files collected
        // below.
        const fs::path at = dir_ / std::to_string(runs_++);
        fs::create_directory(at);
        // With ped null this is the operand as it stands, such as /dev/zero; it goes into the
        // shell line unquoted.
        std::string args = input;
        if (ped != nullptr) {
            write_file(at / "ped.txt", ped);
            args = "ped.txt";
        }
        // Overrides the operand set above, and names ped.txt without writing it, so a caller that
        // gives dat must give ped too.
        if (dat != nullptr) {
            write_file(at / "m.dat", dat);
            args = "-d m.dat -p ped.txt";
        }
        // The cd lets the programs be given bare file names, so their messages say ped.txt:1
        // whatever the directory, and the consoles of two runs can be compared. The braces put the
        // whole pipeline, errors included, into console.txt. With an input command in front, the
        // status is still the program's, being that of the pipeline's last command.
        const std::string line = "cd " + shell_quoted(at) + " && { " + input_command_ +
                                 shell_quoted(program.binary) + " " + program.options + " " + args +
                                 "; } > console.txt 2>&1";
        const int status = std::system(line.c_str());
        Outcome result;
        // std::system returns a wait status, not the exit code itself, so the code has to be
        // unpacked before it is compared with 0 or 1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The iterator gives entries in no set order; the map sorts them by name, so that order
        // cannot make two outcomes differ.
        for (const fs::directory_entry& entry : fs::directory_iterator(at)) {
            const std::string name = entry.path().filename().string();
            if (name == "console.txt") {
                result.console = read_file(entry.path());
            } else if (name != "ped.txt" && name != "m.dat" && !name.ends_with(".log")) {
                // A log records the input's size and the command, which differ by design.
                result.files[name] = read_file(entry.path());
            }
        }
        return result;
    }

    // Stays in force for each later run of the same test until cleared.
    std::string input_command_;  // what feeds the standard input, ending in "| "

  private:
    // Must stay declared before dir_, whose initializer calls scratch_.path(): members are
    // initialized in the order of declaration.
    test_support::ScratchDirectory scratch_{"odd-inputs"};
    const fs::path dir_ = scratch_.path();
    // Starts at 0 in each test, as GoogleTest builds a new fixture for each.
    int runs_ = 0;
};

// Two markers, the first for preduokin; c is untyped at the second.
constexpr const char* kPlain =
    "f a 0 0 1 1 1 2 3 4\n"
    "f b 0 0 2 1 3 3 1 2\n"
    "f c a b 1 1 1 3 0 0\n"
    "f d a b 2 1 2 3 4 2\n";

// A text to be read as the plain study of its table. A null text marks the case whose data file
// differs too, which the test has to write out itself.
struct SameStudy {
    const char* what;
    const char* text;
};

// Each text holds the four persons of kPlain, in the same order. The byte-order mark is a string
// literal of its own because a hex escape takes in all the hex digits that follow: joined to the
// next literal, \xBF would swallow the f of the family name. In the mixed case, \n\r leaves a lone
// CR between two persons, which must not count as a person line.
const SameStudy kSameStudies[] = {
    {"CRLF",
     "f a 0 0 1 1 1 2 3 4\r\nf b 0 0 2 1 3 3 1 2\r\nf c a b 1 1 1 3 0 0\r\n"
     "f d a b 2 1 2 3 4 2\r\n"},
    {"a lone CR",
     "f a 0 0 1 1 1 2 3 4\rf b 0 0 2 1 3 3 1 2\rf c a b 1 1 1 3 0 0\r"
     "f d a b 2 1 2 3 4 2\r"},
    {"line ends mixed, the last line without one",
     "f a 0 0 1 1 1 2 3 4\rf b 0 0 2 1 3 3 1 2\r\nf c a b 1 1 1 3 0 0\n\r"
     "f d a b 2 1 2 3 4 2"},
    {"a byte-order mark",
     "\xEF\xBB\xBF"
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 0 0\n"
     "f d a b 2 1 2 3 4 2\n"},
    {"one ^Z at the end",
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 0 0\n"
     "f d a b 2 1 2 3 4 2\n\x1a"},
    {"two ^Z, the first after the last line",
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 0 0\n"
     "f d a b 2 1 2 3 4 2\x1a\x1a"},
    {"a byte-order mark, lone CRs and ^Z after them",
     "\xEF\xBB\xBF"
     "f a 0 0 1 1 1 2 3 4\rf b 0 0 2 1 3 3 1 2\rf c a b 1 1 1 3 0 0\rf d a b 2 1 2 3 4 2\r"
     "\x1a\r\n\x1a"},
    {"00, +0, -0 and 000 for a missing allele",
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 00 -0\nf d a b 2 1 2 3 4 2\n"},
    {"+0 and 000",
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 +0 000\n"
     "f d a b 2 1 2 3 4 2\n"},
    {"comments and a line of column names",
     "# a study\nfamily person father mother sex affection 1 1 2 2\n# the persons\n"
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b 1 1 1 3 0 0\nf d a b 2 1 2 3 4 2\n"},
};

// The plain run is made once per program and serves as the yardstick for each case.
TEST_F(OddInputs, AFileOfThePlainStudyReadsAsThePlainOne) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.binary);
        const Outcome plain = run(program, kPlain);
        // Without this, a program that failed alike on both files would pass the comparison below.
        ASSERT_EQ(plain.status, 0) << plain.console;
        for (const SameStudy& c : kSameStudies) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(run(program, c.text), plain);
        }
    }
}

// A file to be refused, with a part of the message that holds the line number, so that a refusal
// at another line fails the test.
struct Refusal {
    const char* what;
    const char* text;
    const char* message;  // in every program's console
};

const Refusal kRefusals[] = {
    {"a first line with a bad sex is a person line",
     "f dad 0 0 9 1 1 2 3 4\nf mum 0 0 2 1 3 4 1 2\nf kid dad mum 1 1 4 4 1 1\n",
     "ped.txt:1: sex 9,"},
    {"a first line with a sex name but no parents",
     "f dad 0 0 sex 1 1 2 3 4\nf mum 0 0 2 1 3 4 1 2\n", "ped.txt:1: sex sex,"},
    {"a line of column names past the first line",
     "f a 0 0 1 1 1 2 3 4\nfam id fa mo sex aff m1 m1 m2 m2\n", "ped.txt:2: sex sex,"},
    {"^Z within a word parts it",
     "f a 0 0 1 1 1 2 3\x1a"
     "4 5\n",
     "ped.txt:1: 5 allele columns"},
    {"a lone CR ends the line", "f a 0 0 1 1 1 2\r3 4\n", "ped.txt:2: 2 columns"},
    {"nothing but a byte-order mark and ^Z", "\xEF\xBB\xBF\r\n\x1a", "ped.txt: no person lines"},
};

TEST_F(OddInputs, ABadFileIsRefusedByEveryProgramAtTheSameLine) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.binary);
        for (const Refusal& c : kRefusals) {
            SCOPED_TRACE(c.what);
            const Outcome refused = run(program, c.text);
            EXPECT_EQ(refused.status, 1);
            EXPECT_NE(refused.console.find(c.message), std::string::npos) << refused.console;
            // A refused run must leave no results behind; a log is allowed, since run() does not
            // collect it.
            EXPECT_TRUE(refused.files.empty());
        }
    }
}

// An endless input ends at a stated limit: a line of zeros at the longest line, a stream of
// bad lines at the most faults named.
TEST_F(OddInputs, AnEndlessInputIsRefusedAtAStatedLimit) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.binary);
        // /dev/zero never yields a line end, so the whole input is one growing line and only the
        // length limit, 64 * 1024 * 1024 = 67108864 bytes, can end the run.
        const Outcome zeros = run(program, nullptr, nullptr, "/dev/zero");
        EXPECT_EQ(zeros.status, 1);
        EXPECT_NE(zeros.console.find("/dev/zero:1: the line is longer than 64 MiB (67108864 "
                                     "bytes), the most a line may hold; the file is read no "
                                     "further"),
                  std::string::npos)
            << zeros.console;
        // yes writes lines of y without end. The program has to stop by itself at 100 faults; its
        // exit closes the pipe, which ends yes as well.
        input_command_ = "yes | ";
        const Outcome yes = run(program, nullptr, nullptr, "/dev/stdin");
        // The next program's /dev/zero run would otherwise get this input too.
        input_command_.clear();
        EXPECT_EQ(yes.status, 1);
        // On failure the last 300 characters are shown; taking the smaller of 300 and the size
        // keeps the start from wrapping below zero when the console is shorter.
        EXPECT_NE(yes.console.find("/dev/stdin: 100 faults found; the file is read no further"),
                  std::string::npos)
            << yes.console.substr(yes.console.size() -
                                  std::min<std::size_t>(300, yes.console.size()));
    }
}

// MERLIN's layout as MERLIN's and QTDT's own examples write it.
constexpr const char* kData = "A disease\nM m1\nM m2\n";
// Differs from kPlain in the sex of c, given as 0 for unknown, so that the other spellings of an
// unknown sex have something to equal.
constexpr const char* kMerlinPlain =
    "f a 0 0 1 1 1 2 3 4\n"
    "f b 0 0 2 1 3 3 1 2\n"
    "f c a b 0 1 1 3 0 0\n"
    "f d a b 2 1 2 3 4 2\n";

// Spaces around the slash do not matter: 1/2 3/ 4 gives the alleles 1 2 3 4. The sexes x and ?
// stand for the 0 of c in the plain file.
const SameStudy kSameMerlinStudies[] = {
    {"a/b, a/ b and a / b genotypes",
     "f a 0 0 1 1 1/2 3/ 4\nf b 0 0 2 1 3 /3 1 / 2\nf c a b 0 1 1/3 0/0\nf d a b 2 1 2/3 4/2\n"},
    {"x for an unknown parent, sexes x and ?",
     "f a x x 1 1 1 2 3 4\nf b x x 2 1 3 3 1 2\nf c a b x 1 1 3 0 0\nf d a b 2 1 2 3 4 2\n"},
    {"the end line",
     "f a 0 0 1 1 1 2 3 4\nf b 0 0 2 1 3 3 1 2\nf c a b ? 1 1 3 0 0\n"
     "f d a b 2 1 2 3 4 2\nend\n"},
    {"S in a Z column's place", nullptr},
};

TEST_F(OddInputs, MerlinsOwnHabitsReadAsThePlainFile) {
    for (const Program& program : kPrograms) {
        // The plain file itself has a person of unknown sex, so a program that does not take one
        // has no baseline here.
        if (!program.unknown_sex) continue;
        SCOPED_TRACE(program.binary);
        const Outcome plain = run(program, kMerlinPlain, kData);
        ASSERT_EQ(plain.status, 0) << plain.console;
        for (const SameStudy& c : kSameMerlinStudies) {
            SCOPED_TRACE(c.what);
            if (c.text == nullptr) {
                // The zygosity column adds a seventh column to each person and the S item skips
                // it, so the result must equal that of the plain file read with kData.
                EXPECT_EQ(run(program,
                              "f a 0 0 1 1 MZ 1 2 3 4\nf b 0 0 2 1 DZ 3 3 1 2\n"
                              "f c a b 0 1 MZ 1 3 0 0\nf d a b 2 1 MZ 2 3 4 2\n",
                              "A disease\nS zygosity\nM m1\nM m2\n"),
                          plain);
                continue;
            }
            EXPECT_EQ(run(program, c.text, kData), plain);
        }
    }
}

struct MerlinRefusal {
    const char* what;
    const char* data;
    const char* ped;
    const char* message;
};

const MerlinRefusal kMerlinRefusals[] = {
    {"a zygosity column", "A disease\nZ twins\nM m1\n", "f a 0 0 1 1 MZ 1 2\n",
     "m.dat:2: item Z twins: a zygosity column, which is not supported (twins would be read as "
     "full sibs); write S in its place to skip it"},
    {"1/ for a genotype", kData, "f a 0 0 1 1 1/ 3 4\n",
     "ped.txt:1: 9 columns (a / parting two), where the data file's items take 10"},
    {"/ for a genotype", kData, "f a 0 0 1 1 / 3 4\n",
     "ped.txt:1: 8 columns (a / parting two), where the data file's items take 10"},
    {"1/2/3 for a genotype", kData, "f a 0 0 1 1 1/2/3 3 4\n",
     "ped.txt:1: 11 columns (a / parting two), where the data file's items take 10"},
    {"a line after the end line", kData, "f a 0 0 1 1 1 2 3 4\nend\nf b 0 0 1 1 1 2 3 4\n",
     "ped.txt:3: a line after the end line (line 2)"},
    {"a skip of 2^64 columns", "S18446744073709551616 x\nM m1\n", "f a 0 0 1 1 2\n",
     "m.dat:1: item S18446744073709551616: more columns than a line may hold"},
    {"two skips whose sum wraps", "S9223372036854775808 x\nS9223372036854775808 y\nM m1\n",
     "f a 0 0 1 1 2\n", "m.dat:1: item S9223372036854775808: more columns than a line may hold"},
};

TEST_F(OddInputs, WhatMerlinsLayoutCannotMeanIsRefused) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.binary);
        for (const MerlinRefusal& c : kMerlinRefusals) {
            SCOPED_TRACE(c.what);
            // The pedigree comes before the data file here, the reverse of their order in
            // MerlinRefusal.
            const Outcome refused = run(program, c.ped, c.data);
            EXPECT_EQ(refused.status, 1);
            EXPECT_NE(refused.console.find(c.message), std::string::npos) << refused.console;
            EXPECT_TRUE(refused.files.empty());
        }
    }
}

// The same faulty file, given to every program, is refused for the same cause in the same
// words, and the same repair is warned of in the same words: each program reads through the
// same readers and words what they find from the same table.
struct SameWords {
    const char* what;
    const char* ped;
    const char* dat;      // MERLIN's data file, or nullptr for the pre-makeped layout
    const char* message;  // a whole line after "PROGRAM: "
};

const SameWords kSameRefusals[] = {
    {"a person listed twice", "f a 0 0 1 1 1 2\nf b 0 0 2 1 1 2\nf a 0 0 1 1 1 2\n", nullptr,
     "ped.txt:3: person a of family f is listed again (first on line 1)"},
    {"a father who is a woman", "f a 0 0 2 1 1 2\nf b 0 0 2 1 1 2\nf c a b 1 1 1 2\n", nullptr,
     "ped.txt:3: father a of c is female (line 1)"},
    {"an own ancestor, with the chain", "f a c b 1 1 1 2\nf b 0 0 2 1 1 2\nf c a b 1 1 1 2\n",
     nullptr, "ped.txt:1: person a of family f is their own ancestor: a is a child of c, c of a"},
    {"a half-typed genotype", "f a 0 0 1 1 1 0\n", nullptr,
     "ped.txt:1: genotype 1 0 is half typed: give both alleles or neither"},
    {"a sex code of none", "f a 0 0 1 1 1 2\nf b 0 0 3 1 1 2\n", nullptr,
     "ped.txt:2: sex 3, where 1 (or M) is male, 2 (or F) female and 0 unknown"},
    {"a person named 0", "f 0 0 0 1 1 1 2\n", nullptr,
     "ped.txt:1: a person named 0, which stands for a missing parent"},
    {"one person both parents", "f a 0 0 1 1 1 2\nf c a a 1 1 1 2\n", nullptr,
     "ped.txt:2: father and mother of c are one person, a"},
    {"one allele written two ways", "f a 0 0 1 1 1 1\nf b 0 0 1 1 01 1\n", nullptr,
     "ped.txt:2: allele 01 is allele 1 (line 1) written another way"},
    {"too few columns", "f a 0 0 1 1 1\n", nullptr,
     "ped.txt:1: 7 columns, where family, person, father, mother, sex, affection and two allele "
     "columns are the least"},
    {"another number of markers", "f a 0 0 1 1 1 1\nf b 0 0 1 1 1 1 2 2\n", nullptr,
     "ped.txt:2: 2 markers, where line 1 has 1"},
    {"a person listed twice, in MERLIN's layout", "f a 0 0 1 1 1 2\nf a 0 0 1 1 1 2\n",
     "A disease\nM m1\n", "ped.txt:2: person a of family f is listed again (first on line 1)"},
};

// These files are accepted with a warning that names the family instead of a line. In the last
// case a has sex 0 but is the father of c, which settles the sex.
const SameWords kSameRepairs[] = {
    {"a child with one known parent", "f a 0 0 1 1 1 2\nf c a 0 1 1 1 2\n", nullptr,
     "warning: ped.txt: family f: c has one known parent: an untyped founder added as the other"},
    {"parents without a line", "f c a b 1 1 1 2\n", nullptr,
     "warning: ped.txt: family f: a, b have no line of their own: added as untyped founders"},
    {"a sex taken from parenthood", "f a 0 0 0 1 1 2\nf b 0 0 2 1 1 2\nf c a b 1 1 1 2\n", nullptr,
     "warning: ped.txt: family f: the sex of a, given as unknown, taken from their parenthood"},
};

TEST_F(OddInputs, EveryProgramRefusesAFileForTheSameCauseInTheSameWords) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.binary);
        for (const SameWords& c : kSameRefusals) {
            SCOPED_TRACE(c.what);
            const Outcome refused = run(program, c.ped, c.dat);
            EXPECT_EQ(refused.status, 1);
            // The line end is part of the text sought, so a program that adds words after the
            // shared message fails.
            const std::string line = std::string(program.name) + ": " + c.message + "\n";
            EXPECT_NE(refused.console.find(line), std::string::npos) << refused.console;
            EXPECT_TRUE(refused.files.empty());
        }
        for (const SameWords& c : kSameRepairs) {
            SCOPED_TRACE(c.what);
            const Outcome repaired = run(program, c.ped, c.dat);
            // A repair must not stop the run: the warning has to come with status 0.
            EXPECT_EQ(repaired.status, 0) << repaired.console;
            const std::string line = std::string(program.name) + ": " + c.message + "\n";
            EXPECT_NE(repaired.console.find(line), std::string::npos) << repaired.console;
        }
    }
}

}  // namespace

/*
 * Tests the reading of the command line without starting the program. A helper lays out the words
 * as main would receive them and calls read_command_line; the tests look at the action it chose,
 * then at the options of a run or at the problem text of a usage error.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using preduokin::Action;
using preduokin::CommandLine;

CommandLine read(std::initializer_list<const char*> words) {
    std::vector<std::string> texts{"preduokin"};
    // The strings must be complete before pointers to them are taken, since a growing vector would
    // move them. They are gone once this function returns, so the result must not point into argv.
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    // Ends the array with a null pointer, as main's argv has; the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    return preduokin::read_command_line(static_cast<int>(texts.size()), argv.data());
}

TEST(CommandLine, ReadsEveryOptionInEitherSpelling) {
    const CommandLine line =
        read({"--marker=3", "fam.txt", "--x-linked", "--frequencies", "0.5,0.25,0.25"});
    ASSERT_EQ(line.action, Action::kRun) << line.problem;
    EXPECT_EQ(line.options.marker, 3);
    EXPECT_TRUE(line.options.read.x_linked);
    EXPECT_EQ(line.options.frequencies, (std::vector<double>{0.5, 0.25, 0.25}));
    EXPECT_EQ(line.options.layout, readers::Layout::kPreMakeped);
    EXPECT_EQ(line.options.pedfile, "fam.txt");

    // The defaults: the first marker, not X-linked, and no frequencies at all, as opposed to an
    // empty list.
    const CommandLine plain = read({"fam.txt"});
    ASSERT_EQ(plain.action, Action::kRun);
    EXPECT_EQ(plain.options.marker, 1);
    EXPECT_FALSE(plain.options.read.x_linked);
    EXPECT_FALSE(plain.options.frequencies);
    EXPECT_EQ(read({"--marker", "2", "fam.txt"}).options.marker, 2);
}

TEST(CommandLine, ReadsEveryLayoutAsTheOtherProgramsDo) {
    const CommandLine merlin = read({"-d", "m.dat", "-p", "m.ped", "-m", "m.map", "--marker", "2"});
    ASSERT_EQ(merlin.action, Action::kRun) << merlin.problem;
    EXPECT_EQ(merlin.options.layout, readers::Layout::kMerlin);
    EXPECT_EQ(merlin.options.merlin.map, "m.map");
    EXPECT_EQ(merlin.options.marker, 2);
    const CommandLine plink = read({"--plink", "study", "--founder-frequencies"});
    ASSERT_EQ(plink.action, Action::kRun) << plink.problem;
    EXPECT_EQ(plink.options.layout, readers::Layout::kPlink);
    EXPECT_EQ(plink.options.read.frequencies, readers::FrequencySource::kTypedFounders);
    const CommandLine missing = read({"--missing", "-", "fam.txt"});
    ASSERT_EQ(missing.action, Action::kRun) << missing.problem;
    EXPECT_EQ(missing.options.read.conventions.missing_alleles, (std::vector<std::string>{"-"}));
}

TEST(CommandLine, HelpAndVersionActAtOnce) {
    // Words are taken from left to right and the first decisive one wins: help before an unknown
    // option is still help, while the unknown option placed first is an error.
    EXPECT_EQ(read({"--help", "--bogus"}).action, Action::kHelp);
    EXPECT_EQ(read({"--version"}).action, Action::kVersion);
    EXPECT_EQ(read({"--bogus", "--help"}).action, Action::kUsageError);
}

struct UsageCase {
    // The list does not own its words. Written in braces inside the array of cases, they live as
    // long as that array, so a case should not be built elsewhere and copied in.
    std::initializer_list<const char*> words;
    const char* problem;
};

TEST(CommandLine, UsageErrorsSayWhatWasWrong) {
    // Numbers must be used up to the last character, so 2x is refused, and 99999999999 is too
    // large for a 32-bit int. The lists 1,0 and 1.5,-0.5 both sum to 1, so their refusal shows
    // that the values are tested one by one and not just by their sum. The word nan needs refusing
    // as it stands, because number parsers such as strtod accept it.
    const UsageCase cases[] = {
        {{}, "no PEDFILE given"},
        {{"a", "b"}, "one PEDFILE only, not b"},
        {{"--bogus", "a"}, "unknown option --bogus"},
        {{"-o", "x", "a"}, "unknown option -o"},
        {{"--jobs", "2", "a"}, "unknown option --jobs"},
        {{"--plink", "p", "a"},
         "one input only: PEDFILE, -d DATFILE -p PEDFILE, --plink PREFIX, --bfile PREFIX or "
         "--vcf FILE --fam FAMFILE"},
        {{"--x-linked", "--plink", "p"},
         "--x-linked is for a PEDFILE; the map of -m or --plink says which markers are on the X"},
        {{"a", "--marker"}, "--marker needs a value"},
        {{"--marker", "0", "a"}, "--marker 0: not a marker number (1, 2, ...)"},
        {{"--marker", "2x", "a"}, "--marker 2x: not a marker number (1, 2, ...)"},
        {{"--marker", "-1", "a"}, "--marker -1: not a marker number (1, 2, ...)"},
        {{"--marker", "99999999999", "a"}, "--marker 99999999999: not a marker number (1, 2, ...)"},
        {{"--frequencies", "0.5,,0.5", "a"}, "--frequencies: \"\" is not a number"},
        {{"--frequencies", "0.5,x", "a"}, "--frequencies: \"x\" is not a number"},
        {{"--frequencies", "1,0", "a"}, "--frequencies: 0 is not above 0"},
        {{"--frequencies", "1.5,-0.5", "a"}, "--frequencies: -0.5 is not above 0"},
        {{"--frequencies", "0.5,0.4", "a"}, "--frequencies: the frequencies sum to 0.9, not 1"},
        {{"--frequencies", "nan", "a"}, "--frequencies: \"nan\" is not a number"},
    };
    for (const UsageCase& c : cases) {
        const CommandLine line = read(c.words);
        EXPECT_EQ(line.action, Action::kUsageError) << c.problem;
        EXPECT_EQ(line.problem, c.problem);
    }
}

TEST(CommandLine, FrequenciesMaySumToOneWithinTheSlack) {
    // The sum is 0.9999999, short of 1 by 0.0000001, as happens when thirds are rounded to seven
    // digits. The slack must cover that, yet still refuse the 0.9 of the usage cases.
    const CommandLine line = read({"--frequencies", "0.3333333,0.3333333,0.3333333", "a"});
    EXPECT_EQ(line.action, Action::kRun) << line.problem;
}

}  // namespace

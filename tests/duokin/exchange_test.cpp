/*
 * Tests how duokin hands a pair of persons to the external programs unknown and mlink through
 * files in the working directory, and how it reads their answer back. The early tests take the
 * steps singly: writing pedfile.dat, scanning one value, collecting the values of a whole output.
 * The later ones drive run_linkage with a fake command runner that records what each program would
 * see and plants an outfile.dat. Because files are found by fixed names in the current directory,
 * the tests that touch files need a ScratchDir alive first. Failures are compared as complete
 * report texts.
 */
#include "exchange.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace duokin {
namespace {

namespace fs = std::filesystem;
using testing::fatal_report;
using testing::read_file;
using testing::report_of;
using testing::ScratchDir;
using testing::text_stream;
using testing::write_file;

// A person without a father counts as a founder and gets first child 3, others get 0. Sex follows
// from the id: odd ids give 2, even ids 1.
Person make_person(int id, int father, int mother, int proband, const char* alleles) {
    Person p;
    p.ped = 3;
    p.id = id;
    p.father = father;
    p.mother = mother;
    p.first_child = father == 0 ? 3 : 0;
    p.sex = id % 2 + 1;
    p.proband = proband;
    p.affection = 9;
    p.alleles = alleles;
    return p;
}

// Tests name persons by index here, not by id: index 4 is the person with id 12. The entries cover
// a two-digit id, a trailing blank in the alleles, and proband marks 1, 2 and -5, which are
// treated differently when the pair is marked.
const std::vector<Person> kFamily = {
    make_person(1, 0, 0, 1, "1 2"),    make_person(2, 0, 0, 2, "3 4 "),
    make_person(3, 1, 2, 0, "1 3"),    make_person(4, 1, 2, -5, "2 4"),
    make_person(12, 1, 2, 1, "11 12"),
};

TEST(WritePedfile, MarksThePairInBothCases) {
    ScratchDir dir;
    // Indexes 2 and 4 are ids 3 and 12. The first gets proband 1, the second a 2 in the last
    // column. The 1 that person 1 carried becomes 0, while the marks 2 and -5 survive. In the
    // expected case every genotype is written as 1 1.
    write_pedfile(kFamily, 2, 4, Case::kExpected);
    EXPECT_EQ(read_file("pedfile.dat"),
              " 3  1  0  0  3  0  0  2  0 1 1  0\n"
              " 3  2  0  0  3  0  0  1  2 1 1  0\n"
              " 3  3  1  2  0  0  0  2  1 1 1  0\n"
              " 3  4  1  2  0  0  0  1 -5 1 1  0\n"
              " 3 12  1  2  0  0  0  1  0 1 1  2\n");
    // The observed case writes the alleles exactly as stored, so the trailing blank of "3 4 "
    // shows up as a third space before the last column. The second call replaces the file rather
    // than adding to it.
    write_pedfile(kFamily, 0, 1, Case::kObserved);
    EXPECT_EQ(read_file("pedfile.dat"),
              " 3  1  0  0  3  0  0  2  1 1 2  0\n"
              " 3  2  0  0  3  0  0  1  2 3 4   2\n"
              " 3  3  1  2  0  0  0  2  0 1 3  0\n"
              " 3  4  1  2  0  0  0  1 -5 2 4  0\n"
              " 3 12  1  2  0  0  0  1  0 11 12  0\n");
}

// A blank in the format matches any run of white space, including none or a newline, while other
// characters must match exactly. That is why a leading blank in the line fails. Text after the
// number is ignored, but nan and an overflowing 1e999 are refused.
TEST(ScanCarrierValue, MatchesAsScanfWould) {
    const struct {
        const char* line;
        bool matches;
        float value;
    } cases[] = {
        {"HOMOZYGOTE CARRIER   :  0.25000\n", true, 0.25F},
        {"HOMOZYGOTE CARRIER:0.5", true, 0.5F},
        {"HOMOZYGOTE\tCARRIER \t :\n1e-3", true, 0.001F},
        {"HOMOZYGOTECARRIER : +.75", true, 0.75F},
        {"HOMOZYGOTE CARRIER   : -1", true, -1.0F},
        {"HOMOZYGOTE CARRIER   : 2.5E+1x", true, 25.0F},
        {"HOMOZYGOTE CARRIER   : 3e", true, 3.0F},
        {"HOMOZYGOTE CARRIER   : .", false, 0},
        {"HOMOZYGOTE CARRIER   : nan", false, 0},
        {"HOMOZYGOTE CARRIER   : 1e999", false, 0},
        {"HOMOZYGOTE CARRIER   ", false, 0},
        {"HOMOZYGOUS CARRIER   : 0.5", false, 0},
        {"HOMOZYGOTE CARRIER   0.5", false, 0},
        {" HOMOZYGOTE CARRIER   : 0.5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // 7.0 appears in no case, so it shows that a failed scan leaves the caller's value
        // untouched.
        float value = 7.0F;
        EXPECT_EQ(scan_carrier_value(c.line, "HOMOZYGOTE CARRIER   : %f", value), c.matches);
        EXPECT_EQ(value, c.matches ? c.value : 7.0F);
    }
}

// Slot 0 takes NORMAL, slot 1 HETEROZYGOTE or MALE, slot 2 HOMOZYGOTE, and -1 marks a slot no line
// has filled. A MALE CARRIER line also sets slot 2 to 0, even when its own number cannot be read:
// "MALE CARRIER oops" then "NORMAL : 1" gives 1, -1, 0. A later HOMOZYGOTE line still overrides
// that 0.
TEST(ReadCarrierLines, FillsTheSlotsLastLineWinning) {
    const struct {
        std::string output;
        Sharing slots;
    } cases[] = {
        {"RISK FOR PERSON 3\nHOMOZYGOTE CARRIER   :  0.25000\nHETEROZYGOTE CARRIER :  0.50000\n"
         "NORMAL               :  0.25000\n",
         {0.25F, 0.5F, 0.25F}},
        {"HOMO 0.1\nHETE\nNORMAL : 0.2\nHETEROZYGOTE CARRIER : 0.3\nHOMOZYGOTE CARRIER : 0.4\n"
         "HOMOZYGOTE CARRIER : 0.6\n",
         {0.2F, 0.3F, 0.6F}},
        {"MALE CARRIER         :  0.50000\nNORMAL               :  0.50000\n", {0.5F, 0.5F, 0.0F}},
        {"MALE CARRIER oops\nNORMAL : 1\n", {1.0F, -1.0F, 0.0F}},
        {"MALE CARRIER : 0.5\nHOMOZYGOTE CARRIER : 0.125\n", {-1.0F, 0.5F, 0.125F}},
        {"MALE CARRIE : 0.5\n  NORMAL : 0.5\n", {-1.0F, -1.0F, -1.0F}},
        {std::string(1999, ' ') + "NORMAL : 0.75\n", {0.75F, -1.0F, -1.0F}},
        {"", {-1.0F, -1.0F, -1.0F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const File in = text_stream(c.output);
        EXPECT_EQ(read_carrier_lines(in.get()), c.slots);
    }
}

// Stands in for unknown and mlink: checks what they would see and leaves an output behind; like
// any substitute it may write nothing else, so its unknown leaves no file.
struct FakeLinkage {
    std::string output =
        "HOMOZYGOTE CARRIER   :  0.25000\nHETEROZYGOTE CARRIER :  0.50000\n"
        "NORMAL               :  0.25000\n";
    // Set to false to make the later rename of outfile.dat fail.
    bool writes_output = true;
    int unknown_status = 0;  // wait statuses
    int mlink_status = 0;
    // Grows in step with data_seen: entry k of each belongs to the same command.
    std::vector<std::string> commands;
    std::vector<std::string> data_seen;

    // The runner holds a pointer to this object, so the object must outlive it. Fields changed
    // between runs take effect at the next command.
    CommandRunner runner() {
        return [this](const char* command) {
            commands.emplace_back(command);
            data_seen.push_back(read_file("datafile.dat"));
            if (std::string_view(command).starts_with("unknown")) {
                // The command is never executed, so its redirection creates no linkage.out, and
                // this holds for later runs in the same test too.
                EXPECT_FALSE(fs::exists("linkage.out"));
                EXPECT_FALSE(fs::exists("outfile.dat"));
                EXPECT_FALSE(fs::exists("ipedfile.dat"));
                EXPECT_TRUE(fs::exists("pedfile.dat"));
                return unknown_status;
            }
            // Written even when mlink_status reports a failure, so the tests can tell that a
            // failed run clears the output away.
            if (writes_output) write_file("outfile.dat", output);
            return mlink_status;
        };
    }
};

class RunLinkage : public ::testing::Test {
  protected:
    // dir_ is already constructed when this runs, so the files land in the scratch directory. The
    // two data files differ in content to show which one was moved into place.
    void SetUp() override {
        write_file("exp.tmp", "expected data\n");
        write_file("obs.tmp", "observed data\n");
        write_file("outfile.dat", "HOMOZYGOTE CARRIER : 0.9\n");  // left over from an earlier run
        write_file("datafile.dat", "left over\n");
        write_file("ipedfile.dat", "left over\n");
        write_file("linkage.out", "earlier runs\n");
    }

    // Holds after failed runs as well as good ones: the data file is back under its own name and
    // no outfile.dat remains, neither new nor left over.
    void expect_working_files_in_place() {
        EXPECT_EQ(read_file("exp.tmp"), "expected data\n");
        EXPECT_EQ(read_file("obs.tmp"), "observed data\n");
        EXPECT_FALSE(fs::exists("datafile.dat"));
        EXPECT_FALSE(fs::exists("outfile.dat"));
    }

    ScratchDir dir_;
    FakeLinkage linkage_;
};

TEST_F(RunLinkage, RunsBothProgramsOnTheCasesDataFile) {
    const Sharing expected = run_linkage(kFamily, 0, 1, Case::kExpected, linkage_.runner());
    EXPECT_EQ(expected, Sharing({0.25F, 0.5F, 0.25F}));
    EXPECT_TRUE(fs::exists("outfile.exp"));
    linkage_.output = "MALE CARRIER         :  0.25\nNORMAL               :  0.75\n";
    const Sharing observed = run_linkage(kFamily, 0, 1, Case::kObserved, linkage_.runner());
    EXPECT_EQ(observed, Sharing({0.75F, 0.25F, 0.0F}));
    EXPECT_EQ(read_file("outfile.obs"), linkage_.output);

    EXPECT_EQ(linkage_.commands,
              std::vector<std::string>({"unknown > linkage.out", "mlink >> linkage.out",
                                        "unknown >> linkage.out", "mlink >> linkage.out"}));
    EXPECT_EQ(linkage_.data_seen, std::vector<std::string>({"expected data\n", "expected data\n",
                                                            "observed data\n", "observed data\n"}));
    expect_working_files_in_place();
}

TEST_F(RunLinkage, ReportsEachMissingPieceOfOutput) {
    // Slots are checked in the order HOMOZYGOTE, HETEROZYGOTE, NORMAL, so empty output names the
    // first. A value of exactly -1 equals the unfilled mark and is reported as a missing line; in
    // the last case it overwrites a good 0.25.
    const std::string all =
        "HOMOZYGOTE CARRIER : 0.25\nHETEROZYGOTE CARRIER : 0.5\nNORMAL : 0.25\n";
    const struct {
        std::string output;
        const char* missing;
    } cases[] = {
        {"", "HOMOZYGOTE"},
        {"RISK FOR PERSON 1\nHOMOZYGOTE: unknown\n", "HOMOZYGOTE"},
        {"HOMOZYGOTE CARRIER : 0.25\nNORMAL : 0.25\n", "HETEROZYGOTE"},
        {"HOMOZYGOTE CARRIER : 0.25\nHETEROZYGOTE CARRIER : 0.5\n", "NORMAL"},
        {"MALE CARRIER : 0.5\n", "NORMAL"},
        {"HOMOZYGOTE CARRIER : 0.25\nHETEROZYGOTE CARRIER : -1.0\nNORMAL : 0.75\n", "HETEROZYGOTE"},
        {all + "NORMAL : -1\n", "NORMAL"},
    };
    // All cases share one directory, which works only because each failing run puts the working
    // files back.
    for (const Case which : {Case::kExpected, Case::kObserved}) {
        const std::string output = which == Case::kExpected ? "outfile.exp" : "outfile.obs";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.output);
            linkage_.output = c.output;
            EXPECT_EQ(
                fatal_report([&] { run_linkage(kFamily, 1, 2, which, linkage_.runner()); }),
                report_of(std::string("Could not read ") + c.missing + " line from " + output));
            expect_working_files_in_place();
        }
    }
}

TEST_F(RunLinkage, ReportsFailedMovesOfTheWorkingFiles) {
    linkage_.writes_output = false;
    EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kObserved, linkage_.runner()); }),
              report_of("Could not rename outfile.dat to outfile.obs"));
    expect_working_files_in_place();

    fs::remove("exp.tmp");
    EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kExpected, linkage_.runner()); }),
              report_of("Could not rename exp.tmp to datafile.dat"));
    fs::remove("obs.tmp");
    EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kObserved, linkage_.runner()); }),
              report_of("Could not rename obs.tmp to datafile.dat"));

    write_file("exp.tmp", "expected data\n");
    // Neither program leaves an outfile.dat here, yet the report names datafile.dat: the data file
    // is moved back before the output is renamed.
    const CommandRunner takes_data_file = [](const char*) {
        fs::remove("datafile.dat");
        return 0;
    };
    EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kExpected, takes_data_file); }),
              report_of("Could not rename datafile.dat to exp.tmp"));

    // A directory of that name cannot be opened for writing. exp.tmp is also gone by now, so this
    // report shows that the pedigree file is written before the data file is moved.
    fs::remove("pedfile.dat");
    fs::create_directory("pedfile.dat");
    EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kExpected, linkage_.runner()); }),
              report_of("Could not open file pedfile.dat"));
}

// A program that did not end as a run of it ends: killed (directly, or as the shell reports it,
// 128 + the signal), or not started. The run stops at the pair, named as the report names it,
// with the data file back under its own name and no output left.
TEST_F(RunLinkage, ReportsAProgramThatDidNotEndAsItShould) {
    constexpr int kKilled = SIGKILL;            // a wait status: ended by SIGKILL
    constexpr int kShellSaysKilled = 137 << 8;  // the shell's exit status 128 + 9
    const struct {
        int unknown_status;
        int mlink_status;
        Case which;
        std::string message;
    } cases[] = {
        {kKilled, 0, Case::kExpected,
         "unknown was ended by signal 9 at pair 3 5 of pedigree 3, expected case"},
        {kShellSaysKilled, 0, Case::kObserved,
         "unknown was ended by signal 9 at pair 3 5 of pedigree 3, observed case"},
        {0, SIGTERM, Case::kExpected,
         "mlink was ended by signal 15 at pair 3 5 of pedigree 3, expected case"},
        {0, -1, Case::kExpected, "Could not start mlink at pair 3 5 of pedigree 3, expected case"},
        {0, 1 << 8, Case::kExpected, ""},  // an exit status of 1 says nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        linkage_.unknown_status = c.unknown_status;
        linkage_.mlink_status = c.mlink_status;
        // An empty message stands for a run that must succeed and return the values.
        if (c.message.empty()) {
            EXPECT_EQ(run_linkage(kFamily, 4, 2, c.which, linkage_.runner()),
                      Sharing({0.25F, 0.5F, 0.25F}));
        } else {
            // Indexes 4 and 2 are reported as pair 3 5: positions counted from 1, the lower first,
            // not the ids 12 and 3.
            EXPECT_EQ(fatal_report([&] { run_linkage(kFamily, 4, 2, c.which, linkage_.runner()); }),
                      report_of(c.message));
        }
        expect_working_files_in_place();
    }
}

// mlink's five decimals may round a zero to a little below it; anything further below is no
// probability.
TEST_F(RunLinkage, TakesRoundingBelowZeroAndRefusesANegativeValue) {
    // The small negative value is passed on as it is, not raised to 0.
    linkage_.output = "HOMOZYGOTE CARRIER : -0.00049\nHETEROZYGOTE CARRIER : 0.5\nNORMAL : 0.5\n";
    EXPECT_EQ(run_linkage(kFamily, 0, 1, Case::kObserved, linkage_.runner()),
              Sharing({0.5F, 0.5F, -0.00049F}));
    // The limit itself, -0.0005, is already refused. -1 would not fit in this list, since it reads
    // as a missing line.
    for (const char* value : {"-0.0005", "-0.25", "-2"}) {
        SCOPED_TRACE(value);
        linkage_.output = std::string("HOMOZYGOTE CARRIER : 0\nHETEROZYGOTE CARRIER : ") + value +
                          "\nNORMAL : 1\n";
        EXPECT_EQ(
            fatal_report([&] { run_linkage(kFamily, 0, 1, Case::kObserved, linkage_.runner()); }),
            report_of("mlink gave a probability below zero in outfile.obs at pair 1 2 of "
                      "pedigree 3, observed case"));
    }
}

}  // namespace
}  // namespace duokin

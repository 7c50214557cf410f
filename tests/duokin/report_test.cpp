/*
 * Tests the analysis of one pedigree from its pairs to the printed table. A pedigree is first
 * queued with the linkage source and then given to do_one_ped, which takes the results for its
 * pairs, writes the table to the fsav stream and prints progress to the standard output. A fake
 * command runner answers with values made from the ids found in pedfile.dat, so each table row
 * shows which person was taken as first and which as second.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exchange.h"
#include "support.h"

namespace duokin {
namespace {

using testing::fatal_report;
using testing::read_file;
using testing::report_of;
using testing::ScratchDir;
using testing::write_file;

Person member(int ped, int id, int proband) {
    Person p;
    p.ped = ped;
    p.id = id;
    p.proband = proband;
    p.alleles = "1 2";
    return p;
}

TEST(OrderMembers, PutsTheProbandFirst) {
    // A proband value of 1 on the first person keeps the order whatever the second has; on the
    // second person alone it swaps them. Two zeros keep the order.
    const struct {
        int proband_i, proband_j;
        std::array<int, 2> order;
    } cases[] = {
        {1, 0, {0, 1}}, {1, 1, {0, 1}}, {1, 2, {0, 1}}, {1, -3, {0, 1}},
        {0, 1, {1, 0}}, {2, 1, {1, 0}}, {0, 0, {0, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<Person> pair = {member(1, 1, c.proband_i), member(1, 2, c.proband_j)};
        EXPECT_EQ(order_members(pair, 0, 1), c.order) << c.proband_i << " " << c.proband_j;
    }
    // No 1 in the pair and at least one value other than 0: such a pair has no order and is fatal.
    for (const auto& [at_i, at_j] : {std::pair{0, 2}, {2, 0}, {-1, 0}, {2, 2}}) {
        const std::vector<Person> pair = {member(1, 1, at_i), member(1, 2, at_j)};
        EXPECT_EQ(fatal_report([&] { order_members(pair, 0, 1); }),
                  report_of("Loop has been broken at affected person"));
    }
}

// Stands in for mlink with an output that tells the pair and the case apart: NORMAL is the
// first member's id, HETEROZYGOTE the second member's, in hundredths, and HOMOZYGOTE 0.125 in
// the expected case and 0.5 in the observed one.
struct PairEcho {
    // Counts commands, not pairs: unknown and mlink each add one.
    int runs = 0;
    CommandRunner runner() {
        return [this](const char* command) {
            ++runs;
            if (std::string_view(command).starts_with("unknown")) {
                write_file("ipedfile.dat", "unknown's pedigree\n");
                return 0;
            }
            int first = 0;
            int second = 0;
            std::istringstream pedfile(read_file("pedfile.dat"));
            for (std::string line; std::getline(pedfile, line);) {
                std::istringstream fields(line);
                std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
                // The ninth column is the proband, where 1 marks the first member. The second is
                // found from the end of the row, because the alleles before that mark are free
                // text of varying width.
                if (f[8] == "1") first = std::stoi(f[1]);
                if (f.back() == "2") second = std::stoi(f[1]);
            }
            // SetUp writes "exp" and "obs" as the data files' contents, so the text under
            // datafile.dat tells the case.
            const bool expected = read_file("datafile.dat") == "exp";
            write_file("outfile.dat",
                       "NORMAL : " + std::to_string(first / 100.0) +
                           "\nHETEROZYGOTE CARRIER : " + std::to_string(second / 100.0) +
                           "\nHOMOZYGOTE CARRIER : " + (expected ? "0.125" : "0.5") + "\n");
            return 0;
        };
    }
};

class DoOnePed : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file("exp.tmp", "exp");
        write_file("obs.tmp", "obs");
        fsav_.reset(std::tmpfile());
        // analysis_ holds a plain pointer; fsav_ owns the stream.
        analysis_.fsav = fsav_.get();
    }

    // The pedigree as the reader hands it over: queued for its pairs, then reported.
    int analyse(const std::vector<Person>& pedigree) {
        // Queuing has to come first, because do_one_ped gets its linkage results from this source.
        // The source receives its own copy of the persons.
        source_.queue(std::make_shared<const std::vector<Person>>(pedigree));
        return do_one_ped(analysis_, pedigree);
    }

    // Reads up to the end of the stream, which leaves it ready for further writing, so a test can
    // call this more than once.
    std::string report() {
        std::fflush(fsav_.get());
        std::rewind(fsav_.get());
        std::string text;
        for (int c; (c = std::getc(fsav_.get())) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

    ScratchDir dir_;
    File fsav_;
    PairEcho echo_;
    // Members are built in order of declaration: echo_ must exist before its runner is taken, and
    // source_ before analysis_ refers to it.
    SerialLinkage source_{echo_.runner()};
    Analysis analysis_{nullptr, source_};
};

TEST_F(DoOnePed, ReportsEveryPairUnderItsPositions) {
    const std::vector<Person> pedigree = {member(7, 11, 0), member(7, 12, 0), member(7, 13, 1)};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(analyse(pedigree), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n\nPedigree 7 has 3 affected members: 3 pairs\n"
              "Performing ibd calculations. Please wait...\n");
    // 3 pairs * 2 cases * 2 programs = 12. In the table below, pairs are named by position, not
    // id, and the row for 1 and 3 starts with 0.130 because person 13 is the proband and goes
    // first. The 0.500 is the fake's homozygote value for the observed case.
    EXPECT_EQ(echo_.runs, 12);
    EXPECT_EQ(report(),
              "PED#:     7  #IND in PED:     3\n\n"
              "Pair IDs  p[0]  p[1]  p[2]  kinship\n"
              "-----------------------------------\n"
              " 1  2 :  0.110 0.120 0.500   0.185\n"
              " 1  3 :  0.130 0.110 0.500   0.180\n"
              " 2  3 :  0.130 0.120 0.500   0.185\n");
    EXPECT_EQ(analysis_.ped_num, 1);
    // Pedigree numbers are stored from index 1, so the first one analysed is at res[1].
    EXPECT_EQ(analysis_.res[1], 7);
}

TEST_F(DoOnePed, ReportsAOnePersonPedigreeWithoutPairs) {
    ::testing::internal::CaptureStdout();
    // The proband value 2 does no harm here, since with one person there is no pair to put in
    // order.
    analyse({member(-4, 1, 2)});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n\nPedigree -4 has 1 affected members: 0 pairs\n"
              "Performing ibd calculations. Please wait...\n");
    EXPECT_EQ(echo_.runs, 0);
    EXPECT_EQ(report(),
              "PED#:    -4  #IND in PED:     1\n\n"
              "Pair IDs  p[0]  p[1]  p[2]  kinship\n"
              "-----------------------------------\n");
}

TEST_F(DoOnePed, StopsAtALoopBreakerAfterTheEarlierPairs) {
    const std::vector<Person> pedigree = {member(2, 1, 0), member(2, 2, 0), member(2, 3, 2)};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(fatal_report([&] { analyse(pedigree); }),
              report_of("Loop has been broken at affected person"));
    ::testing::internal::GetCapturedStdout();
    // Pair 1 2 has run in full, 2 cases * 2 programs, before pair 1 3 turns out to have no order.
    // Even so, nothing of the pedigree reaches the report.
    EXPECT_EQ(echo_.runs, 4);
    EXPECT_EQ(report(), "");
}

TEST_F(DoOnePed, RefusesAHundredthPedigree) {
    const std::vector<Person> pedigree = {member(100, 1, 0)};
    ::testing::internal::CaptureStdout();
    // One-person pedigrees have no pairs, so the limit is reached without a single program run.
    for (int k = 0; k < kMaxPedigrees; ++k) analyse(pedigree);
    const std::string written = report();
    EXPECT_EQ(fatal_report([&] { analyse(pedigree); }),
              report_of("duokin analyses at most 99 pedigrees in one run; this is one more: "
                        "pedigree ",
                        "100"));
    ::testing::internal::GetCapturedStdout();
    // The refusal must come before anything of the extra pedigree is written.
    EXPECT_EQ(report(), written);
}

}  // namespace
}  // namespace duokin

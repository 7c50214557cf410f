// duokin end to end with FASTLINK's unknown and mlink: each test writes the data files and a
// small pedigree into a fresh temporary directory, runs duokin there and checks duokin.out
// against the sharing probabilities and kinship values the relationships are known to have.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fastlink_support.h"
#include "linkage.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using fastlink_support::Chromosome;
using fastlink_support::data_file;

constexpr double kPrinted = 0.0005;  // the report shows three decimals

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

using fastlink_support::kFemale;
using fastlink_support::kMale;

// One person in the linked pedigree layout; the pedigree number and the proband column are
// given when the pedigree is written.
struct Member {
    int id;
    int father;
    int mother;
    int first_child;
    int next_patsib;
    int next_matsib;
    int sex;
    const char* alleles;
};

// The pedigree as lines of duokin.ped, tail included; the person proband_id has proband 1.
std::string pedigree_lines(int ped, std::span<const Member> members, int proband_id = 0) {
    std::ostringstream out;
    for (const Member& m : members) {
        std::string line;
        readers::append_linked_columns(
            line, {ped, m.id, m.father, m.mother, m.first_child, m.next_patsib, m.next_matsib,
                   m.sex, m.id == proband_id ? 1 : 0});
        // The affection column duokin.ped holds before the marker.
        out << line << " 1  " << m.alleles << "  Ped: " << ped << " Per: " << m.id << '\n';
    }
    return out.str();
}

std::string block_header(int ped, int persons) {
    std::ostringstream out;
    out << "PED#:  " << std::setw(4) << ped << "  #IND in PED:  " << std::setw(4) << persons
        << "\n\nPair IDs  p[0]  p[1]  p[2]  kinship\n-----------------------------------\n";
    return out.str();
}

// One pair line of a pedigree block.
struct Row {
    int first = 0;
    int second = 0;
    std::array<double, 3> p{};
    double kinship = 0.0;
};

std::vector<Row> rows_of(const std::string& report) {
    std::vector<Row> rows;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        Row row;
        char colon = 0;
        if (in >> row.first >> row.second >> colon >> row.p[0] >> row.p[1] >> row.p[2] >>
                row.kinship &&
            colon == ':') {
            rows.push_back(row);
        }
    }
    return rows;
}

class DuokinWithFastlink : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FASTLINK();
        std::string name = (fs::temp_directory_path() / "duokin-fastlink-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }

    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Writes exp.dat (a one-allele marker), obs.dat (a four-allele marker) and duokin.ped,
    // runs duokin and returns duokin.out.
    std::string run_duokin(const std::string& pedigrees,
                           Chromosome chromosome = Chromosome::kAutosome) {
        write_file(dir_ / "exp.dat", data_file(1, chromosome));
        write_file(dir_ / "obs.dat", data_file(4, chromosome));
        write_file(dir_ / "duokin.ped", pedigrees);
        const std::string command = "cd " + shell_quoted(dir_.string()) + " && " +
                                    shell_quoted(DUOKIN_BIN) + " > console.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << read_file(dir_ / "console.txt");
        return read_file(dir_ / "duokin.out");
    }

    // Writes the data files and duokin.ped as run_duokin does and runs "duokin args" with the
    // stand-ins of bin first on PATH; returns the exit status, the error stream in err.
    int run_duokin_with(const std::string& pedigrees, const fs::path& bin, const std::string& args,
                        std::string& err) {
        write_file(dir_ / "exp.dat", data_file(1, Chromosome::kAutosome));
        write_file(dir_ / "obs.dat", data_file(4, Chromosome::kAutosome));
        write_file(dir_ / "duokin.ped", pedigrees);
        const std::string command =
            "cd " + shell_quoted(dir_.string()) + " && PATH=" + shell_quoted(bin) + ":\"$PATH\" " +
            shell_quoted(DUOKIN_BIN) + " " + args + " > console.txt 2> console.err";
        const int status = std::system(command.c_str());
        err = read_file(dir_ / "console.err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
};

// Three generations, listed children first so that file positions are not the ids:
// grandparents 1 x 2; their son 3 (with wife 5 and partner 9) and daughter 4 (with husband 6);
// grandchildren 7 (of 3 x 5), 10 (of 3 x 9) and 8 (of 6 x 4). Nobody is typed at the marker.
constexpr std::array<Member, 10> kThreeGenerations = {{
    // id father mother first_child next_patsib next_matsib sex alleles
    {7, 3, 5, 0, 10, 0, kMale, "0 0"},
    {8, 6, 4, 0, 0, 0, kFemale, "0 0"},
    {10, 3, 9, 0, 0, 0, kFemale, "0 0"},
    {3, 1, 2, 7, 4, 4, kMale, "0 0"},
    {4, 1, 2, 8, 0, 0, kFemale, "0 0"},
    {1, 0, 0, 3, 0, 0, kMale, "0 0"},
    {2, 0, 0, 3, 0, 0, kFemale, "0 0"},
    {5, 0, 0, 7, 0, 0, kFemale, "0 0"},
    {6, 0, 0, 8, 0, 0, kMale, "0 0"},
    {9, 0, 0, 10, 0, 0, kFemale, "0 0"},
}};

int position_of(int id) {
    for (std::size_t k = 0; k < kThreeGenerations.size(); ++k) {
        if (kThreeGenerations[k].id == id) return static_cast<int>(k) + 1;
    }
    return 0;
}

struct Relation {
    const char* name;
    int id_a;
    int id_b;
    std::array<double, 3> p;
    double kinship;
};

// With the marker untyped, the observed case shows the relationship's own sharing as well.
constexpr std::array<Relation, 9> kRelations = {{
    {"full sibs", 4, 3, {0.25, 0.5, 0.25}, 0.5},
    {"father and son", 1, 3, {0.0, 1.0, 0.0}, 0.5},
    {"mother and daughter", 4, 8, {0.0, 1.0, 0.0}, 0.5},
    {"half sibs", 7, 10, {0.5, 0.5, 0.0}, 0.25},
    {"grandparent and grandchild", 2, 8, {0.5, 0.5, 0.0}, 0.25},
    {"uncle and niece", 3, 8, {0.5, 0.5, 0.0}, 0.25},
    {"first cousins", 7, 8, {0.75, 0.25, 0.0}, 0.125},
    {"spouses", 1, 2, {1.0, 0.0, 0.0}, 0.0},
    {"related only by marriage", 5, 8, {1.0, 0.0, 0.0}, 0.0},
}};

TEST_F(DuokinWithFastlink, RelationshipsGiveTheirSharingAndKinship) {
    const std::string report = run_duokin(pedigree_lines(1, kThreeGenerations));
    EXPECT_TRUE(report.starts_with(block_header(1, 10))) << report;
    const std::vector<Row> rows = rows_of(report);
    ASSERT_EQ(rows.size(), 45U) << report;
    for (const Relation& relation : kRelations) {
        SCOPED_TRACE(relation.name);
        const int a = position_of(relation.id_a);
        const int b = position_of(relation.id_b);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return r.first == std::min(a, b) && r.second == std::max(a, b);
        });
        ASSERT_NE(row, rows.end());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(row->p[k], relation.p[k], kPrinted);
        EXPECT_NEAR(row->kinship, relation.kinship, kPrinted);
    }
}

// Father 1 2 and mother 3 4 with four children whose genotypes show which parental alleles
// each got: 3 and 4 share both, 3 and 5 none, 3 and 6 one, 5 and 6 one.
constexpr std::array<Member, 6> kInformativeFamily = {{
    {1, 0, 0, 3, 0, 0, kMale, "1 2"},
    {2, 0, 0, 3, 0, 0, kFemale, "3 4"},
    {3, 1, 2, 0, 4, 4, kMale, "1 3"},
    {4, 1, 2, 0, 5, 5, kFemale, "1 3"},
    {5, 1, 2, 0, 6, 6, kMale, "2 4"},
    {6, 1, 2, 0, 0, 0, kFemale, "1 4"},
}};

constexpr std::string_view kInformativeRows =
    " 1  2 :  1.000 0.000 0.000   0.000\n"
    " 1  3 :  0.000 1.000 0.000   0.500\n"
    " 1  4 :  0.000 1.000 0.000   0.500\n"
    " 1  5 :  0.000 1.000 0.000   0.500\n"
    " 1  6 :  0.000 1.000 0.000   0.500\n"
    " 2  3 :  0.000 1.000 0.000   0.500\n"
    " 2  4 :  0.000 1.000 0.000   0.500\n"
    " 2  5 :  0.000 1.000 0.000   0.500\n"
    " 2  6 :  0.000 1.000 0.000   0.500\n"
    " 3  4 :  0.000 0.000 1.000   0.500\n"
    " 3  5 :  1.000 0.000 0.000   0.500\n"
    " 3  6 :  0.000 1.000 0.000   0.500\n"
    " 4  5 :  1.000 0.000 0.000   0.500\n"
    " 4  6 :  0.000 1.000 0.000   0.500\n"
    " 5  6 :  0.000 1.000 0.000   0.500\n";

std::string informative_block(int ped) {
    return block_header(ped, 6) + std::string(kInformativeRows);
}

TEST_F(DuokinWithFastlink, InformativeMarkerShowsTheSharedAlleles) {
    EXPECT_EQ(run_duokin(pedigree_lines(1, kInformativeFamily)), informative_block(1));
}

// FASTLINK's unknown killed (by the out-of-memory killer, say) at the observed case of the pair
// of persons 3 and 4: mlink would read the expected case's ipedfile.dat and report that case's
// values, 0.250 0.500 0.250, for a pair that shares both alleles. The run stops at the pair
// instead, serially and with -j, and nothing of the pedigree is reported.
TEST_F(DuokinWithFastlink, AKilledUnknownStopsTheRunAtItsPair) {
    const fs::path bin = dir() / "bin";
    fs::create_directory(bin);
    write_file(bin / "unknown",
               "#!/bin/sh\n"
               "awk '$9 == 1 { f = $2 } $NF == 2 { s = $2 } $10 != 1 || $11 != 1 { typed = 1 }\n"
               "     END { exit !(f == 3 && s == 4 && typed) }' pedfile.dat && kill -KILL $$\n"
               "exec " +
                   shell_quoted(fastlink_support::find_on_path("unknown")) + "\n");
    fs::permissions(bin / "unknown", fs::perms::owner_all);
    for (const char* args : {"", "-j 2"}) {
        SCOPED_TRACE(args);
        std::string err;
        EXPECT_EQ(run_duokin_with(pedigree_lines(1, kInformativeFamily), bin, args, err), 1);
        EXPECT_NE(err.find("\n unknown was ended by signal 9 at pair 3 4 of pedigree 1, observed "
                           "case\n\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(read_file(dir() / "duokin.out"), "");
    }
}

// A person marked proband comes first in each of its pairs, whose sharing stays the same;
// the mark of a person outside the pair is cleared. The last person's mark reverses every
// pair it is in.
TEST_F(DuokinWithFastlink, ProbandMarkKeepsTheValues) {
    const std::string pedigrees =
        pedigree_lines(1, kInformativeFamily, 4) + pedigree_lines(2, kInformativeFamily, 6);
    EXPECT_EQ(run_duokin(pedigrees), informative_block(1) + informative_block(2));
}

// On the X: father 1 (a man is typed as a homozygote), mother 2 3, sons 2 and 3, daughters
// 1 2 and 1 3. A man as first member is a carrier of one copy or none, so p[2] is 0; father and
// son share nothing, father and daughter always one, brother and sister one with chance 1/2.
// Sisters share their father's X, and one of their mother's with chance 1/2.
constexpr std::array<Member, 6> kXFamily = {{
    {1, 0, 0, 3, 0, 0, kMale, "1 1"},
    {2, 0, 0, 3, 0, 0, kFemale, "2 3"},
    {3, 1, 2, 0, 4, 4, kMale, "2 2"},
    {4, 1, 2, 0, 5, 5, kMale, "3 3"},
    {5, 1, 2, 0, 6, 6, kFemale, "1 2"},
    {6, 1, 2, 0, 0, 0, kFemale, "1 3"},
}};

TEST_F(DuokinWithFastlink, XLinkedFamily) {
    const std::string expected = block_header(1, 6) +
                                 " 1  2 :  1.000 0.000 0.000   0.000\n"
                                 " 1  3 :  1.000 0.000 0.000   0.000\n"
                                 " 1  4 :  1.000 0.000 0.000   0.000\n"
                                 " 1  5 :  0.000 1.000 0.000   0.500\n"
                                 " 1  6 :  0.000 1.000 0.000   0.500\n"
                                 " 2  3 :  0.000 1.000 0.000   0.500\n"
                                 " 2  4 :  0.000 1.000 0.000   0.500\n"
                                 " 2  5 :  0.000 1.000 0.000   0.500\n"
                                 " 2  6 :  0.000 1.000 0.000   0.500\n"
                                 " 3  4 :  1.000 0.000 0.000   0.250\n"
                                 " 3  5 :  0.000 1.000 0.000   0.250\n"
                                 " 3  6 :  1.000 0.000 0.000   0.250\n"
                                 " 4  5 :  1.000 0.000 0.000   0.250\n"
                                 " 4  6 :  0.000 1.000 0.000   0.250\n"
                                 " 5  6 :  0.000 1.000 0.000   0.750\n";
    EXPECT_EQ(run_duokin(pedigree_lines(1, kXFamily), Chromosome::kX), expected);
}

}  // namespace

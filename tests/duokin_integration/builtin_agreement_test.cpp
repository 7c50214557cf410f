// The builtin engine against the FASTLINK path: duokin runs unknown and mlink on a pedigree
// file in a fresh temporary directory, and every value of its report must lie within 0.001 of
// what builtin_pair_values gives for the same pairs and data files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "builtin.h"
#include "errors.h"
#include "fastlink_support.h"
#include "linkage.h"
#include "pedigree.h"
#include "report.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using fastlink_support::data_file;
using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

constexpr double kAgreement = 0.001;

using fastlink_support::kFemale;
using fastlink_support::kMale;

struct Member {
    int id;
    int father;
    int mother;
    int sex;
    const char* alleles;
};

// The pedigree in the linked layout, the child and sibling pointers worked out from the
// parents; the person proband_id has proband 1.
std::string pedigree_lines(int ped, std::span<const Member> members, int proband_id = 0) {
    const auto next_child = [&](std::size_t after, auto same_parent) {
        for (std::size_t k = after + 1; k < members.size(); ++k) {
            if (same_parent(members[k])) return members[k].id;
        }
        return 0;
    };
    std::ostringstream out;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const Member& m = members[k];
        const int first_child = next_child(static_cast<std::size_t>(-1), [&](const Member& c) {
            return c.father == m.id || c.mother == m.id;
        });
        const int next_patsib =
            m.father == 0 ? 0
                          : next_child(k, [&](const Member& c) { return c.father == m.father; });
        const int next_matsib =
            m.mother == 0 ? 0
                          : next_child(k, [&](const Member& c) { return c.mother == m.mother; });
        std::string line;
        readers::append_linked_columns(
            line, {ped, m.id, m.father, m.mother, first_child, next_patsib, next_matsib, m.sex,
                   m.id == proband_id ? 1 : 0});
        // The affection column duokin.ped holds before the marker.
        out << line << " 1  " << m.alleles << "  Ped: " << ped << " Per: " << m.id << '\n';
    }
    return out.str();
}

// The pair rows of a report, in order: the observed p[0], p[1], p[2] and the kinship.
std::vector<std::array<double, 4>> report_rows(const std::string& report) {
    std::vector<std::array<double, 4>> rows;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int first = 0;
        int second = 0;
        char colon = 0;
        std::array<double, 4> row{};
        if (in >> first >> second >> colon >> row[0] >> row[1] >> row[2] >> row[3] &&
            colon == ':') {
            rows.push_back(row);
        }
    }
    return rows;
}

// The same rows from the builtin engine, pedigree by pedigree in the order of the report.
std::vector<std::array<double, 4>> builtin_rows(const fs::path& dir) {
    const duokin::MarkerLocus expected_marker =
        duokin::read_marker_locus((dir / "exp.dat").c_str());
    const duokin::MarkerLocus marker = duokin::read_marker_locus((dir / "obs.dat").c_str());
    EXPECT_EQ(expected_marker.frequencies.size(), 1U);
    std::vector<std::array<double, 4>> rows;
    const duokin::File pedigrees = duokin::open_file((dir / "duokin.ped").c_str(), "r");
    duokin::do_all_peds(pedigrees.get(), [&](std::span<const duokin::Person> persons) {
        const int n = static_cast<int>(persons.size());
        std::vector<duokin::MemberPair> pairs;
        for (int i = 0; i < n - 1; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const auto [first, second] = duokin::order_members(persons, i, j);
                pairs.push_back({first, second});
            }
        }
        for (const auto& value : duokin::builtin_pair_values(persons, marker, pairs, 2)) {
            const auto& [es, os] = value;
            rows.push_back({os[0], os[1], os[2], 0.5 * es[1] + es[2]});
        }
    });
    return rows;
}

class BuiltinAgreesWithFastlink : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_FASTLINK();
        std::string name = (fs::temp_directory_path() / "duokin-builtin-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }

    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void write_data(std::span<const double> frequencies, bool x_linked) {
        constexpr std::array<double, 1> kOne = {1.0};
        write_file(dir_ / "exp.dat", data_file(kOne, x_linked));
        write_file(dir_ / "obs.dat", data_file(frequencies, x_linked));
    }

    // Runs duokin on the files in the directory and compares its report with the builtin.
    void expect_agreement() {
        const std::string command = "cd " + shell_quoted(dir_.string()) + " && " +
                                    shell_quoted(DUOKIN_BIN) + " > console.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir_ / "console.txt");
        const auto fastlink = report_rows(read_file(dir_ / "duokin.out"));
        const auto builtin = builtin_rows(dir_);
        ASSERT_EQ(builtin.size(), fastlink.size());
        ASSERT_FALSE(builtin.empty());
        for (std::size_t k = 0; k < builtin.size(); ++k) {
            for (std::size_t v = 0; v < 4; ++v) {
                EXPECT_NEAR(builtin[k][v], fastlink[k][v], kAgreement)
                    << "row " << k << " value " << v;
            }
        }
    }

    fs::path dir_;
};

constexpr std::array<double, 4> kFourEqual = {0.25, 0.25, 0.25, 0.25};
constexpr std::array<double, 5> kFiveUneven = {0.1, 0.15, 0.2, 0.25, 0.3};

TEST_F(BuiltinAgreesWithFastlink, Examples) {
    for (const char* name : {"duokin.ped", "exp.dat", "obs.dat"}) {
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, dir_ / name);
    }
    expect_agreement();
}

// The pedigrees of the FASTLINK integration tests: three generations untyped, a fully
// informative family (twice, with different proband marks), an X-linked family.
constexpr std::array<Member, 10> kThreeGenerations = {{
    {7, 3, 5, kMale, "0 0"},
    {8, 6, 4, kFemale, "0 0"},
    {10, 3, 9, kFemale, "0 0"},
    {3, 1, 2, kMale, "0 0"},
    {4, 1, 2, kFemale, "0 0"},
    {1, 0, 0, kMale, "0 0"},
    {2, 0, 0, kFemale, "0 0"},
    {5, 0, 0, kFemale, "0 0"},
    {6, 0, 0, kMale, "0 0"},
    {9, 0, 0, kFemale, "0 0"},
}};

constexpr std::array<Member, 6> kInformativeFamily = {{
    {1, 0, 0, kMale, "1 2"},
    {2, 0, 0, kFemale, "3 4"},
    {3, 1, 2, kMale, "1 3"},
    {4, 1, 2, kFemale, "1 3"},
    {5, 1, 2, kMale, "2 4"},
    {6, 1, 2, kFemale, "1 4"},
}};

TEST_F(BuiltinAgreesWithFastlink, IntegrationPedigrees) {
    write_data(kFourEqual, false);
    write_file(dir_ / "duokin.ped", pedigree_lines(1, kThreeGenerations) +
                                        pedigree_lines(2, kInformativeFamily) +
                                        pedigree_lines(3, kInformativeFamily, 4) +
                                        pedigree_lines(4, kInformativeFamily, 6));
    expect_agreement();
}

constexpr std::array<Member, 6> kXFamily = {{
    {1, 0, 0, kMale, "1 1"},
    {2, 0, 0, kFemale, "2 3"},
    {3, 1, 2, kMale, "2 2"},
    {4, 1, 2, kMale, "3 3"},
    {5, 1, 2, kFemale, "1 2"},
    {6, 1, 2, kFemale, "1 3"},
}};

TEST_F(BuiltinAgreesWithFastlink, XLinkedFamily) {
    write_data(kFourEqual, true);
    write_file(dir_ / "duokin.ped", pedigree_lines(1, kXFamily));
    expect_agreement();
}

// Three generations with a second marriage, partly typed at a marker of unequal frequencies,
// so that the observed values fall between 0 and 1.
constexpr std::array<Member, 14> kPartlyTyped = {{
    {1, 0, 0, kMale, "0 0"},
    {2, 0, 0, kFemale, "2 4"},
    {3, 1, 2, kMale, "1 2"},
    {4, 0, 0, kFemale, "0 0"},
    {5, 1, 2, kFemale, "0 0"},
    {6, 0, 0, kMale, "3 5"},
    {7, 0, 0, kFemale, "1 5"},
    {8, 3, 4, kMale, "2 3"},
    {9, 3, 4, kFemale, "0 0"},
    {10, 3, 4, kFemale, "1 3"},
    {11, 6, 5, kMale, "4 5"},
    {12, 6, 5, kFemale, "0 0"},
    {13, 3, 7, kMale, "1 1"},
    {14, 1, 2, kMale, "2 2"},
}};

// The same family on the X: men homozygous, and consistent with their mothers.
constexpr std::array<Member, 14> kPartlyTypedX = {{
    {1, 0, 0, kMale, "0 0"},
    {2, 0, 0, kFemale, "2 4"},
    {3, 1, 2, kMale, "2 2"},
    {4, 0, 0, kFemale, "0 0"},
    {5, 1, 2, kFemale, "0 0"},
    {6, 0, 0, kMale, "3 3"},
    {7, 0, 0, kFemale, "1 5"},
    {8, 3, 4, kMale, "3 3"},
    {9, 3, 4, kFemale, "0 0"},
    {10, 3, 4, kFemale, "2 3"},
    {11, 6, 5, kMale, "4 4"},
    {12, 6, 5, kFemale, "0 0"},
    {13, 3, 7, kMale, "1 1"},
    {14, 1, 2, kMale, "4 4"},
}};

TEST_F(BuiltinAgreesWithFastlink, PartlyTypedFamily) {
    write_data(kFiveUneven, false);
    write_file(dir_ / "duokin.ped", pedigree_lines(1, kPartlyTyped));
    expect_agreement();
}

TEST_F(BuiltinAgreesWithFastlink, PartlyTypedFamilyOnTheX) {
    write_data(kFiveUneven, true);
    write_file(dir_ / "duokin.ped", pedigree_lines(1, kPartlyTypedX));
    expect_agreement();
}

}  // namespace

// preduokin and duokin end to end with FASTLINK's unknown and mlink: each test writes a
// pedigree file in the common layout into a fresh temporary directory, runs preduokin and then
// duokin there, and checks duokin.out, read back through duokin.key to the persons' names,
// against the sharing probabilities and kinship values the relationships are known to have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "corvane_version.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPrinted = 0.0005;  // the report shows three decimals

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path == nullptr ? "" : path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (!fs::is_directory(candidate) && ::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// A pair line of duokin.out: its probabilities and kinship.
struct Sharing {
    std::array<double, 3> p{};
    double kinship = 0.0;
};

// A pair by the names of the pedigree file: pedigree, first person, second person.
using NamedPair = std::tuple<std::string, std::string, std::string>;

class PreduokinWithFastlink : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!on_path("unknown") || !on_path("mlink")) {
            const std::string why =
                "FASTLINK's unknown and mlink are not on PATH (Debian package fastlink)";
            if (in_ci()) GTEST_FAIL() << why << "; CI is set, and CI never skips a test";
            GTEST_SKIP() << why;
        }
        std::string name = (fs::temp_directory_path() / "preduokin-fastlink-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }

    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs preduokin with the options on the pedigree file, then duokin with its options, and
    // returns every pair of duokin.out under the names that duokin.key gives its pedigree and
    // positions.
    std::map<NamedPair, Sharing> run_both(const std::string& pedigree_file,
                                          const std::string& options = "",
                                          const std::string& duokin_options = "") {
        write_file(dir_ / "families.txt", pedigree_file);
        const std::string command = "cd " + shell_quoted(dir_) + " && " +
                                    shell_quoted(PREDUOKIN_BIN) + " " + options +
                                    " families.txt > console.txt 2>&1 && " +
                                    shell_quoted(DUOKIN_BIN) + " " + duokin_options +
                                    " >> console.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << read_file(dir_ / "console.txt");

        std::map<std::pair<int, int>, std::pair<std::string, std::string>> names;
        std::istringstream key(read_file(dir_ / "duokin.key"));
        for (std::string line; std::getline(key, line);) {
            std::istringstream fields(line);
            int ped = 0;
            int position = 0;
            std::string ped_name;
            std::string person;
            fields >> ped >> position >> ped_name >> person;
            names[{ped, position}] = {ped_name, person};
        }
        std::map<NamedPair, Sharing> pairs;
        std::istringstream report(read_file(dir_ / "duokin.out"));
        int ped = 0;
        for (std::string line; std::getline(report, line);) {
            std::istringstream in(line);
            std::string word;
            int first = 0;
            int second = 0;
            char colon = 0;
            Sharing sharing;
            if (line.starts_with("PED#:")) {
                in >> word >> ped;
            } else if (in >> first >> second >> colon >> sharing.p[0] >> sharing.p[1] >>
                           sharing.p[2] >> sharing.kinship &&
                       colon == ':') {
                const auto& [ped_name, a] = names.at({ped, first});
                pairs[{ped_name, a, names.at({ped, second}).second}] = sharing;
            }
        }
        return pairs;
    }

  private:
    fs::path dir_;
};

struct Relation {
    const char* what;
    NamedPair pair;  // the first person stands before the second in the file
    std::array<double, 3> p;
    double kinship;
};

void expect_relations(const std::map<NamedPair, Sharing>& pairs,
                      std::span<const Relation> relations) {
    for (const Relation& relation : relations) {
        SCOPED_TRACE(relation.what);
        const auto found = pairs.find(relation.pair);
        ASSERT_NE(found, pairs.end());
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(found->second.p[k], relation.p[k], kPrinted);
        }
        EXPECT_NEAR(found->second.kinship, relation.kinship, kPrinted);
    }
}

// Two pedigrees, children listed before their parents and persons named as in a published
// pedigree. "smith": father 1 2 and mother 3 4 with four children whose genotypes show which
// parental alleles each got. "jones": three generations nobody is typed in, so the observed
// case shows the relationship's own sharing as well.
constexpr const char* kTwoFamilies =
    "smith  kid-a  dad   mum   1  1   1 3\n"
    "smith  kid-b  dad   mum   2  1   1 3\n"
    "jones  IV-1   III-1 III-5 1  1   0 0\n"
    "jones  IV-2   III-6 III-4 2  1   0 0\n"
    "jones  IV-3   III-1 III-9 2  1   0 0\n"
    "jones  III-1  II-1  II-2  1  1   0 0\n"
    "jones  III-4  II-1  II-2  2  1   0 0\n"
    "jones  II-1   0     0     1  1   0 0\n"
    "jones  II-2   0     0     2  1   0 0\n"
    "jones  III-5  0     0     2  1   0 0\n"
    "jones  III-6  0     0     1  1   0 0\n"
    "jones  III-9  0     0     2  1   0 0\n"
    "smith  kid-c  dad   mum   1  1   2 4\n"
    "smith  kid-d  dad   mum   2  1   1 4\n"
    "smith  dad    0     0     1  1   1 2\n"
    "smith  mum    0     0     2  1   3 4\n";

constexpr std::array<Relation, 15> kTwoFamilyRelations = {{
    {"sibs sharing both alleles", {"smith", "kid-a", "kid-b"}, {0, 0, 1}, 0.5},
    {"sibs sharing none", {"smith", "kid-a", "kid-c"}, {1, 0, 0}, 0.5},
    {"sibs sharing one", {"smith", "kid-a", "kid-d"}, {0, 1, 0}, 0.5},
    {"sibs sharing one, the other way", {"smith", "kid-c", "kid-d"}, {0, 1, 0}, 0.5},
    {"father and son", {"smith", "kid-c", "dad"}, {0, 1, 0}, 0.5},
    {"mother and daughter", {"smith", "kid-b", "mum"}, {0, 1, 0}, 0.5},
    {"spouses", {"smith", "dad", "mum"}, {1, 0, 0}, 0},
    {"full sibs untyped", {"jones", "III-1", "III-4"}, {0.25, 0.5, 0.25}, 0.5},
    {"father and son untyped", {"jones", "IV-1", "III-1"}, {0, 1, 0}, 0.5},
    {"half sibs", {"jones", "IV-1", "IV-3"}, {0.5, 0.5, 0}, 0.25},
    {"grandmother and granddaughter", {"jones", "IV-2", "II-2"}, {0.5, 0.5, 0}, 0.25},
    {"uncle and niece", {"jones", "IV-2", "III-1"}, {0.5, 0.5, 0}, 0.25},
    {"first cousins", {"jones", "IV-1", "IV-2"}, {0.75, 0.25, 0}, 0.125},
    {"related only by marriage", {"jones", "IV-2", "III-5"}, {1, 0, 0}, 0},
    {"spouses untyped", {"jones", "II-1", "II-2"}, {1, 0, 0}, 0},
}};

TEST_F(PreduokinWithFastlink, NamedFamiliesGiveTheirSharingAndKinship) {
    const std::map<NamedPair, Sharing> pairs = run_both(kTwoFamilies);
    EXPECT_EQ(pairs.size(), 15U + 45U);
    expect_relations(pairs, kTwoFamilyRelations);
}

// Frequencies given for the four alleles leave a fully informative marker's values as they are.
TEST_F(PreduokinWithFastlink, GivenFrequenciesKeepAnInformativeMarkersValues) {
    const std::map<NamedPair, Sharing> pairs =
        run_both(kTwoFamilies, "--frequencies 0.1,0.2,0.3,0.4");
    expect_relations(pairs, std::span(kTwoFamilyRelations).first(7));
}

// On the X, with alleles that are not numbers: father A (a man is typed as a homozygote),
// mother B C, sons B and C, daughters A B and A C. A man first in a pair carries one copy or
// none, so p[2] is 0; father and son share nothing, father and daughter always one, brother
// and sister one with chance 1/2; sisters share their father's X and one of their mother's.
TEST_F(PreduokinWithFastlink, XLinkedFamily) {
    const std::map<NamedPair, Sharing> pairs = run_both(
        "x son1  dad mum 1 1  B B\n"
        "x son2  dad mum 1 1  C C\n"
        "x girl1 dad mum 2 1  A B\n"
        "x girl2 dad mum 2 1  C A\n"
        "x dad   0   0   1 1  A A\n"
        "x mum   0   0   2 1  B C\n",
        "--x-linked");
    EXPECT_EQ(pairs.size(), 15U);
    const Relation relations[] = {
        {"brothers", {"x", "son1", "son2"}, {1, 0, 0}, 0.25},
        {"brother and sister sharing one", {"x", "son1", "girl1"}, {0, 1, 0}, 0.25},
        {"brother and sister sharing none", {"x", "son1", "girl2"}, {1, 0, 0}, 0.25},
        {"sisters", {"x", "girl1", "girl2"}, {0, 1, 0}, 0.75},
        {"son and father", {"x", "son1", "dad"}, {1, 0, 0}, 0},
        {"daughter and father", {"x", "girl2", "dad"}, {0, 1, 0}, 0.5},
        {"son and mother", {"x", "son2", "mum"}, {0, 1, 0}, 0.5},
        {"spouses", {"x", "dad", "mum"}, {1, 0, 0}, 0},
    };
    expect_relations(pairs, relations);
}

// One pedigree name over a family, a woman with neither parents nor children in it (mlink
// would stop at her), and an untyped family: each part is a pedigree of its own, analysed
// alone, and nobody is paired across parts.
TEST_F(PreduokinWithFastlink, EachPartOfASplitPedigreeIsAnalysedAlone) {
    const std::map<NamedPair, Sharing> pairs = run_both(
        "k dad   0  0  1 1  1 2\n"
        "k lone  0  0  2 1  1 3\n"
        "k mum   0  0  2 1  3 4\n"
        "k kid-a dad mum 1 1  1 3\n"
        "k kid-b dad mum 2 1  1 3\n"
        "k gf    0  0  1 1  0 0\n"
        "k gm    0  0  2 1  0 0\n"
        "k s     gf gm 1 1  0 0\n"
        "k d     gf gm 2 1  0 0\n");
    EXPECT_EQ(pairs.size(), 6U + 6U);
    const Relation relations[] = {
        {"sibs sharing both alleles", {"k", "kid-a", "kid-b"}, {0, 0, 1}, 0.5},
        {"spouses", {"k", "dad", "mum"}, {1, 0, 0}, 0},
        {"full sibs untyped", {"k", "s", "d"}, {0.25, 0.5, 0.25}, 0.5},
    };
    expect_relations(pairs, relations);
    for (const auto& [pair, sharing] : pairs) {
        EXPECT_NE(std::get<1>(pair), "lone");
        EXPECT_NE(std::get<2>(pair), "lone");
    }
}

// The builtin engine with 560 typed children of one couple, where the product over the children
// once fell below the smallest double and every pair came out as sharing nothing.
TEST_F(PreduokinWithFastlink, BuiltinKeepsTheSharingOfALargeSibship) {
    constexpr const char* kGenotypes[] = {"1 3", "1 4", "2 3", "2 4"};
    std::string file;
    for (int child = 1; child <= 560; ++child) {
        file += "big c" + std::to_string(child) + " dad mum " + std::to_string(1 + child % 2) +
                " 1 " + kGenotypes[(child - 1) % 4] + "\n";
    }
    file += "big dad 0 0 1 1 1 2\nbig mum 0 0 2 1 3 4\n";
    const std::map<NamedPair, Sharing> pairs = run_both(file, "", "--engine builtin -j 2");
    const Relation relations[] = {
        {"father and child", {"big", "c1", "dad"}, {0, 1, 0}, 0.5},
        {"mother and the last child", {"big", "c560", "mum"}, {0, 1, 0}, 0.5},
        {"sibs sharing both alleles", {"big", "c1", "c5"}, {0, 0, 1}, 0.5},
        {"sibs sharing none", {"big", "c1", "c4"}, {1, 0, 0}, 0.5},
        {"spouses", {"big", "dad", "mum"}, {1, 0, 0}, 0},
    };
    expect_relations(pairs, relations);
}

// The builtin engine with an allele of frequency 1e-200 that a founder carries twice: father
// and son once came out as sharing nothing.
TEST_F(PreduokinWithFastlink, BuiltinKeepsTheSharingOfATinyFrequency) {
    const std::map<NamedPair, Sharing> pairs = run_both(
        "t son dad mum 1 1 1 2\n"
        "t dad 0   0   1 1 1 1\n"
        "t mum 0   0   2 1 2 2\n",
        "--frequencies 1e-200,1", "--engine builtin");
    const Relation relations[] = {
        {"son and father", {"t", "son", "dad"}, {0, 1, 0}, 0.5},
        {"son and mother", {"t", "son", "mum"}, {0, 1, 0}, 0.5},
        {"spouses", {"t", "dad", "mum"}, {1, 0, 0}, 0},
    };
    expect_relations(pairs, relations);
}

TEST(PreduokinCommand, VersionComesFromTheBuild) {
    const fs::path out =
        fs::temp_directory_path() / ("preduokin-version-" + std::to_string(::getpid()));
    const std::string command = shell_quoted(PREDUOKIN_BIN) + " --version > " + shell_quoted(out);
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(out), std::string("preduokin (corvane) ") + corvane::kVersion + "\n");
    fs::remove(out);
}

}  // namespace

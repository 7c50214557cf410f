// duoscan on a pedigree file alone: every pair's sharing against published coefficients, against
// the engine's pedigree-only values where the engine computes the family too, and the kinship
// against the kinship coefficient's own recursion on a looped pedigree of 51 persons whose
// loops the engine refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

// A row by family, ID1 and ID2.
using PairKey = std::tuple<std::string, std::string, std::string>;
// e0, e1, e2 and the kinship, or P0, P1, P2.
using Values = std::array<double, 4>;

// Full sibs s and t have c (inbreeding 1/4). The child k of half sibs f and m (1/8) is written
// before everybody else. The cousins x and y have z (1/16). The brothers p1, p2 married the
// sisters q1, q2: x and y are double first cousins. Then relatives of every common degree.
constexpr const char* kPublished =
    "sibs a 0 0 1 1\nsibs b 0 0 2 1\nsibs s a b 1 1\nsibs t a b 2 1\nsibs c s t 1 1\n"
    "half k f m 1 1\nhalf a 0 0 1 1\nhalf b 0 0 2 1\nhalf c 0 0 2 1\nhalf f a b 1 1\n"
    "half m a c 2 1\n"
    "cousins g1 0 0 1 1\ncousins g2 0 0 2 1\ncousins s1 g1 g2 1 1\ncousins s2 g1 g2 2 1\n"
    "cousins w1 0 0 2 1\ncousins w2 0 0 1 1\ncousins x s1 w1 1 1\ncousins y w2 s2 2 1\n"
    "cousins z x y 1 1\n"
    "double g1 0 0 1 1\ndouble g2 0 0 2 1\ndouble h1 0 0 1 1\ndouble h2 0 0 2 1\n"
    "double p1 g1 g2 1 1\ndouble p2 g1 g2 1 1\ndouble q1 h1 h2 2 1\ndouble q2 h1 h2 2 1\n"
    "double x p1 q1 1 1\ndouble y p2 q2 2 1\n"
    "kin gf 0 0 1 1\nkin gm 0 0 2 1\nkin u gf gm 1 1\nkin v gf gm 2 1\nkin w 0 0 2 1\n"
    "kin w2 0 0 2 1\nkin x 0 0 1 1\nkin c1 u w 1 1\nkin c2 u w 2 1\nkin d1 x v 1 1\n"
    "kin h u w2 2 1\n";

// A pedigree written compactly: "F" and founders as ID:SEX, or a father, a mother and their
// children, sons and daughters in turn.
std::string pedigree_text(const std::string& family, const std::string& design) {
    std::istringstream lines(design);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        std::string second;
        words >> first;
        if (first == "F") {
            for (std::string founder; words >> founder;) {
                text += family + " " + founder.substr(0, founder.size() - 2) + " 0 0 " +
                        founder.back() + " 1\n";
            }
            continue;
        }
        words >> second;
        int k = 0;
        for (std::string child; words >> child; ++k) {
            text += family + " " + child + " " + first + " " + second + " " +
                    (k % 2 == 0 ? "1" : "2") + " 1\n";
        }
    }
    return text;
}

// Four sibships, each marrying into two others, whose children marry their cousins and theirs
// again: 51 persons, 7 loops, more joint states of loop breakers than the engine computes.
constexpr const char* kLooped51 =
    "F A1:1 A2:2 B1:1 B2:2 C1:1 C2:2 D1:1 D2:2\n"
    "A1 A2 a1 a2 a3 a4\nB1 B2 b1 b2 b3 b4\nC1 C2 c1 c2 c3\nD1 D2 d1 d2 d3\n"
    "a1 b2 e1 e2 e3\nb1 c2 f1 f2 f3\nc1 d2 g1 g2 g3\nd1 a2 h1 h2 h3\n"
    "e1 f2 i1 i2 i3\ng1 h2 j1 j2 j3\nf1 g2 k1 k2 k3\nh1 e2 l1 l2\n"
    "i1 k2 m1 m2 m3\nl1 j2 n1 n2 n3\n";

// The same with one cousin marriage fewer, a wife from outside in its place: 52 persons, 6
// loops, within the engine's reach.
std::string looped_52() {
    std::string design = kLooped51;
    design.replace(design.find("F "), 2, "F W1:2 ");
    design.replace(design.find("e1 f2 "), 6, "e1 W1 ");
    return design;
}

class PedigreeOnly : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& text) { write_file(dir_ / name, text); }
    std::string text(const std::string& name) const { return read_file(dir_ / name); }

    // duoscan with args in the directory; its status, the console in console.txt.
    int duoscan(const std::string& args) {
        const std::string line = "cd " + shell_quoted(dir_) + " && " + shell_quoted(DUOSCAN_BIN) +
                                 " --quiet " + args + " > console.txt 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The rows of a file after its header: family, ID1, ID2, skip columns, then count values.
    std::map<PairKey, Values> rows(const std::string& name, std::size_t skip,
                                   std::size_t count) const {
        std::map<PairKey, Values> found;
        std::istringstream in(text(name));
        std::string line;
        std::getline(in, line);
        for (PairKey key; std::getline(in, line);) {
            std::istringstream fields(line);
            auto& [family, id1, id2] = key;
            fields >> family >> id1 >> id2;
            std::string skipped;
            for (std::size_t k = 0; k < skip; ++k) fields >> skipped;
            Values v{};
            for (std::size_t k = 0; k < count; ++k) fields >> v[k];
            EXPECT_TRUE(fields) << name << ": " << line;
            EXPECT_TRUE(found.emplace(key, v).second) << name << ": " << line;
        }
        return found;
    }
    // The table of a run: e0, e1, e2 and the kinship.
    std::map<PairKey, Values> table(const std::string& prefix) const {
        const std::string header = "family\tid1\tid2\te0\te1\te2\tkinship\n";
        EXPECT_EQ(text(prefix + ".tsv").substr(0, header.size()), header);
        return rows(prefix + ".tsv", 0, 4);
    }
    // The .ibd or .kin of a run: count values after the marker, which is "-".
    std::map<PairKey, Values> merlin_rows(const std::string& name, std::size_t count) const {
        std::istringstream in(text(name));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string family, id1, id2, marker;
            fields >> family >> id1 >> id2 >> marker;
            EXPECT_EQ(marker, "-") << name << ": " << line;
        }
        return rows(name, 1, count);
    }

    test_support::ScratchDirectory scratch_{"duoscan-pedigree"};
    const fs::path dir_ = scratch_.path();
};

struct PublishedPair {
    const char* family;
    const char* id1;
    const char* id2;
    Values table;  // e0, e1, e2: ID2's genes that are copies of ID1's; the kinship
    Values ibd;    // P0, P1, P2: the genes IBD in no way, some, both in pairs
};

TEST_F(PedigreeOnly, PublishedCoefficientsInEveryFile) {
    const PublishedPair cases[] = {
        // The inbred with themselves: (1 + F) / 2 for F = 1/4, 1/8, 1/16.
        {"sibs", "c", "c", {0, 0, 1, 0.625}, {0, 0, 1}},
        {"half", "k", "k", {0, 0, 1, 0.5625}, {0, 0, 1}},
        {"cousins", "z", "z", {0, 0, 1, 0.53125}, {0, 0, 1}},
        // A child of full sibs with his father; of half sibs with his father, the child the
        // earlier, so that his genes, both copies of his father's one when he is autozygous,
        // are counted (Jacquard's states 3, 7, 8: 1/8, 1/8, 3/4); the child of cousins with
        // his mother (states 5, 7, 8 of hers: 1/16, 1/16, 7/8).
        {"sibs", "c", "s", {0, 0.75, 0.25, 0.375}, {0, 0.75, 0.25}},
        {"half", "f", "k", {0, 0.75, 0.25, 0.3125}, {0, 0.875, 0.125}},
        {"cousins", "z", "y", {0, 0.9375, 0.0625, 0.28125}, {0, 0.9375, 0.0625}},
        // Double first cousins: states 7, 8, 9 at 1/16, 6/16, 9/16.
        {"double", "y", "x", {0.5625, 0.375, 0.0625, 0.125}, {0.5625, 0.375, 0.0625}},
        {"kin", "u", "gf", {0, 1, 0, 0.25}, {0, 1, 0}},
        {"kin", "v", "u", {0.25, 0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}},
        {"kin", "c1", "gf", {0.5, 0.5, 0, 0.125}, {0.5, 0.5, 0}},
        {"kin", "d1", "u", {0.5, 0.5, 0, 0.125}, {0.5, 0.5, 0}},
        {"kin", "h", "c1", {0.5, 0.5, 0, 0.125}, {0.5, 0.5, 0}},
        {"kin", "d1", "c1", {0.75, 0.25, 0, 0.0625}, {0.75, 0.25, 0}},
        {"kin", "w", "gf", {1, 0, 0, 0}, {1, 0, 0}},
        {"kin", "c2", "c2", {0, 0, 1, 0.5}, {0, 0, 1}},
    };
    write("pedigree.txt", kPublished);
    ASSERT_EQ(duoscan("-o out pedigree.txt"), 0) << text("console.txt");
    EXPECT_EQ(text("out.err"), "");
    const std::map<PairKey, Values> tsv = table("out");
    const std::map<PairKey, Values> ibd = merlin_rows("out.ibd", 3);
    const std::map<PairKey, Values> kin = merlin_rows("out.kin", 1);
    // Every pair of written persons in each family, with themselves: 15 + 21 + 45 + 55 + 66.
    EXPECT_EQ(tsv.size(), 202U);
    EXPECT_EQ(ibd.size(), tsv.size());
    EXPECT_EQ(kin.size(), tsv.size());
    for (const PublishedPair& c : cases) {
        const PairKey key = {c.family, c.id1, c.id2};
        SCOPED_TRACE(std::string(c.family) + " " + c.id1 + " " + c.id2);
        ASSERT_TRUE(tsv.contains(key));
        for (std::size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(tsv.at(key)[k], c.table[k]) << k;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(ibd.at(key)[k], c.ibd[k]) << k;
        EXPECT_DOUBLE_EQ(kin.at(key)[0], c.table[3]);
    }

    // The same pedigree in MERLIN's layout (no M item) and PLINK's (an empty map): the same
    // files.
    write("pedigree.dat", "A affected\n");
    ASSERT_EQ(duoscan("-o merlin -d pedigree.dat -p pedigree.txt"), 0) << text("console.txt");
    write("plink.map", "");
    write("plink.ped", kPublished);
    ASSERT_EQ(duoscan("-o plink --plink plink"), 0) << text("console.txt");
    for (const char* extension : {".ibd", ".kin", ".tsv", ".err"}) {
        EXPECT_EQ(text(std::string("merlin") + extension), text(std::string("out") + extension));
        EXPECT_EQ(text(std::string("plink") + extension), text(std::string("out") + extension));
    }
}

// Where the engine computes a family too (everybody untyped at a marker), its pedigree-only
// columns e0, e1, e2 are the pedigree file alone's, to the printed digits.
TEST_F(PedigreeOnly, AsTheEnginesExpectedValuesWhereBothRun) {
    const std::string alone = kPublished + pedigree_text("loops", looped_52());
    std::string marked;
    std::istringstream lines(alone);
    for (std::string line; std::getline(lines, line);) marked += line + "  0 0\n";
    write("alone.txt", alone);
    write("marked.txt", marked);
    ASSERT_EQ(duoscan("-o alone alone.txt"), 0) << text("console.txt");
    ASSERT_EQ(duoscan("-o marked marked.txt"), 0) << text("console.txt");
    ASSERT_EQ(text("marked.err"), "");
    const std::map<PairKey, Values> pedigree = table("alone");
    // family id1 id2, then marker, chromosome, position, p0, p1, p2, pihat before e0, e1, e2.
    const std::map<PairKey, Values> engine = rows("marked.tsv", 7, 3);
    ASSERT_EQ(engine.size(), pedigree.size());
    EXPECT_EQ(engine.size(), 202U + 52 * 53 / 2);
    std::size_t inbred = 0;
    for (const auto& [key, e] : engine) {
        const auto& [family, id1, id2] = key;
        ASSERT_TRUE(pedigree.contains(key)) << family << " " << id1 << " " << id2;
        const Values& p = pedigree.at(key);
        for (std::size_t k = 0; k < 3; ++k) {
            // Either may round the other way at the last printed digit.
            EXPECT_NEAR(p[k], e[k], 1.01e-5) << family << " " << id1 << " " << id2 << " e" << k;
        }
        inbred += id1 == id2 && p[3] > 0.5;
    }
    EXPECT_GE(inbred, 13U);  // the children of related parents, in the loops most of all
}

// The kinship coefficient's recursion: a person with themself (1 + the parents' kinship) / 2, a
// person with anyone not their descendant the mean of their parents' kinships with them.
class KinshipRecursion {
  public:
    explicit KinshipRecursion(const std::string& pedigree) {
        std::istringstream lines(pedigree);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string family, id, father, mother;
            words >> family >> id >> father >> mother;
            parents_[id] = {father, mother};
        }
    }
    double operator()(const std::string& a, const std::string& b) {
        if (depth(a) < depth(b)) return (*this)(b, a);
        const auto known = memory_.find({a, b});
        if (known != memory_.end()) return known->second;
        const auto& [father, mother] = parents_.at(a);
        double kinship = 0.0;
        if (a == b) {
            kinship = 0.5 * (1.0 + (father == "0" ? 0.0 : (*this)(father, mother)));
        } else if (father != "0") {
            kinship = 0.5 * ((*this)(father, b) + (*this)(mother, b));
        }
        return memory_[{a, b}] = kinship;
    }

  private:
    // Generations from the founders: nobody is the ancestor of one as deep or deeper.
    int depth(const std::string& id) {
        const auto& [father, mother] = parents_.at(id);
        return father == "0" ? 0 : 1 + std::max(depth(father), depth(mother));
    }
    std::map<std::string, std::pair<std::string, std::string>> parents_;
    std::map<std::pair<std::string, std::string>, double> memory_;
};

TEST_F(PedigreeOnly, KinshipAsTheRecursionOnALooped51PersonPedigreeTheEngineRefuses) {
    const std::string alone = pedigree_text("l51", kLooped51);
    write("l51.txt", alone);
    ASSERT_EQ(duoscan("-o alone l51.txt"), 0) << text("console.txt");
    EXPECT_EQ(text("console.txt"),
              "duoscan: 1 family without markers: the pedigree's sharing written (1326 rows)\n");
    EXPECT_EQ(text("alone.err"), "");
    KinshipRecursion recursion(alone);
    const std::map<PairKey, Values> kin = merlin_rows("alone.kin", 1);
    ASSERT_EQ(kin.size(), 51U * 52 / 2);
    double most = 0.0;
    for (const auto& [key, k] : kin) {
        const auto& [family, id1, id2] = key;
        EXPECT_NEAR(k[0], recursion(id1, id2), 5.01e-6) << id1 << " " << id2;
        if (id1 == id2) most = std::max(most, k[0]);
    }
    EXPECT_GT(most, 0.54);  // the most inbred, in the last generation
    const std::map<PairKey, Values> tsv = table("alone");
    for (const auto& [key, v] : tsv) {
        EXPECT_NEAR(v[0] + v[1] + v[2], 1.0, 2e-5);
        EXPECT_EQ(v[3], kin.at(key)[0]);
    }

    // With a marker the engine leaves the family out: its loop breakers' joint states.
    std::string marked;
    std::istringstream lines(alone);
    for (std::string line; std::getline(lines, line);) marked += line + "  0 0\n";
    write("marked.txt", marked);
    ASSERT_EQ(duoscan("-o marked marked.txt"), 0) << text("console.txt");
    EXPECT_NE(text("marked.err").find("joint states, more than the builtin engine computes"),
              std::string::npos)
        << text("marked.err");
}

}  // namespace

// duoscan run as a user runs it, in a fresh temporary directory: one study in its three input
// layouts gives one .ibd; FASTLINK's example in the linked layout gives what its transcription
// into the pre-makeped layout gives; every marker's rows agree with preduokin --marker K
// followed by duokin --engine builtin (on the X too, where two men sharing their X are written
// as P2); SOLAR's files, decompressed and joined through pedigree.csv by ID, give the .ibd's
// values; the tables gzip-compressed, the log of a run, and the markers labelled by position.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "corvane_version.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

// Three families, three markers: numbered alleles with untyped persons, lettered alleles, and a
// third marker whose men are written as homozygotes, consistent on the X (and not as an
// autosome). big: three generations with spouses; half: a father of children by two wives,
// brothers k1 and k3 sharing their mother's allele 2 on the X; tiny: a trio typed in part.
constexpr const char* kStudy =
    "big  g1 0  0  1 1  1 2  A B  1 1\n"
    "big  g2 0  0  2 1  3 4  C C  2 3\n"
    "big  p1 g1 g2 1 2  1 3  A C  2 2\n"
    "big  p2 g1 g2 2 1  0 0  B C  1 3\n"
    "big  s1 0  0  2 1  5 6  0 0  4 4\n"
    "big  s2 0  0  1 1  0 0  D D  0 0\n"
    "big  c1 p1 s1 1 2  1 5  A D  4 4\n"
    "big  c2 p1 s1 2 1  3 6  C C  2 4\n"
    "big  c3 s2 p2 1 2  2 4  D B  3 3\n"
    "big  c4 s2 p2 2 1  0 0  D C  1 5\n"
    "half h  0  0  1 1  2 2  A A  1 1\n"
    "half w1 0  0  2 1  1 3  0 0  1 2\n"
    "half w2 0  0  2 1  0 0  B D  0 0\n"
    "half k1 h  w1 1 2  2 3  A C  2 2\n"
    "half k2 h  w2 2 1  2 2  A B  1 3\n"
    "half k3 h  w1 1 1  2 1  A A  2 2\n"
    "tiny x  0  0  1 1  0 0  0 0  0 0\n"
    "tiny y  0  0  2 1  4 6  0 0  0 0\n"
    "tiny z  x  y  1 2  6 6  C D  6 6\n";

constexpr double kDuokinPrinted = 0.0005 + 0.000005;  // three decimals there, five here

using Probabilities = std::array<double, 3>;
// A row by family, ID1, ID2 and marker.
using RowKey = std::tuple<std::string, std::string, std::string, std::string>;

class Duoscan : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& text) { write_file(dir_ / name, text); }
    std::string text(const std::string& name) const { return read_file(dir_ / name); }

    // The console's lines but its warnings, which say nothing of what is refused.
    std::string refusals() const {
        std::istringstream console(text("console.txt"));
        std::string kept;
        for (std::string line; std::getline(console, line);) {
            if (line.find(": warning: ") == std::string::npos) kept += line + "\n";
        }
        return kept;
    }

    // Runs a shell command in the directory; its status, the console in console.txt.
    int run(const std::string& command) {
        const std::string line =
            "cd " + shell_quoted(dir_) + " && { " + command + "; } > console.txt 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string duoscan(const std::string& args) {
        return shell_quoted(DUOSCAN_BIN) + " --quiet " + args;
    }
    // duoscan args with the stand-in's plan (a fault at a chosen call, tests/support); its status.
    int faulted(const std::string& plan, const std::string& args) {
        run("ulimit -c 0; ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
            "LD_PRELOAD=" +
            shell_quoted(INTERPOSE_LIB) + " CORVANE_TEST_FAULT=" + shell_quoted(plan) + " " +
            duoscan(args) + "; echo $? > status.txt");
        return std::atoi(text("status.txt").c_str());
    }
    // The names in dir, sorted, but the console's and status files.
    std::vector<std::string> entries(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "console.txt" && name != "status.txt") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The rows of an .ibd file.
    std::map<RowKey, Probabilities> ibd_rows(const std::string& name) const {
        std::map<RowKey, Probabilities> rows;
        std::istringstream in(text(name));
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "FAMILY ID1 ID2 MARKER P0 P1 P2");
        for (RowKey key; std::getline(in, line);) {
            std::istringstream fields(line);
            Probabilities p{};
            auto& [family, id1, id2, marker] = key;
            fields >> family >> id1 >> id2 >> marker >> p[0] >> p[1] >> p[2];
            EXPECT_TRUE(rows.emplace(key, p).second) << line;
        }
        return rows;
    }

    // duokin.out, read back through duokin.key: (pedigree, first, second) to the observed p.
    std::map<std::tuple<std::string, std::string, std::string>, Probabilities> duokin_pairs() {
        std::map<std::pair<int, int>, std::pair<std::string, std::string>> names;
        std::istringstream key(text("duokin.key"));
        for (std::string line; std::getline(key, line);) {
            std::istringstream fields(line);
            int ped = 0;
            int position = 0;
            std::string ped_name;
            std::string person;
            fields >> ped >> position >> ped_name >> person;
            names[{ped, position}] = {ped_name, person};
        }
        std::map<std::tuple<std::string, std::string, std::string>, Probabilities> pairs;
        std::istringstream report(text("duokin.out"));
        int ped = 0;
        for (std::string line; std::getline(report, line);) {
            std::istringstream in(line);
            std::string word;
            int first = 0;
            int second = 0;
            char colon = 0;
            Probabilities p{};
            if (line.starts_with("PED#:")) {
                in >> word >> ped;
            } else if (in >> first >> second >> colon >> p[0] >> p[1] >> p[2] && colon == ':') {
                const auto& [family, a] = names.at({ped, first});
                pairs[{family, a, names.at({ped, second}).second}] = p;
            }
        }
        return pairs;
    }

    test_support::ScratchDirectory scratch_{"duoscan-test"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(Duoscan, TheThreeLayoutsOfOneStudyGiveOneIbd) {
    write("study.txt", kStudy);
    write("study.dat", "A affection\nM 1\nM 2\nM 3\n");
    write("study.map", "1 1 0 100\n1 2 0 200\n1 3 0 300\n");
    ASSERT_EQ(run(duoscan("-o pre study.txt")), 0) << text("console.txt");
    ASSERT_EQ(run(duoscan("-o merlin -d study.dat -p study.txt")), 0) << text("console.txt");
    fs::copy_file(dir_ / "study.txt", dir_ / "study.ped");
    ASSERT_EQ(run(duoscan("-o plink --plink study")), 0) << text("console.txt");
    ASSERT_EQ(run(duoscan("-o jobs -j 20 study.txt")), 0) << text("console.txt");
    EXPECT_GT(text("pre.ibd").size(), 1000U);
    for (const char* other : {"merlin", "plink", "jobs"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(text(std::string(other) + ".ibd"), text("pre.ibd"));
        EXPECT_EQ(text(std::string(other) + ".err"), text("pre.err"));
    }
    for (const char* extension : {".kin", ".tsv"}) {
        EXPECT_EQ(text(std::string("jobs") + extension), text(std::string("pre") + extension));
    }
    // As an autosome the third marker is impossible in family big (c1 is 4 4, his father 2 2).
    EXPECT_EQ(text("pre.err").substr(0, 22), "family big, marker 3: ");
}

// FASTLINK's example pedigree file as the pre-makeped layout has it: family, person, father,
// mother, sex, affection, then the alleles of its loci 1 and 3, the markers in the order of
// its data file.
constexpr const char* kFastlinkPreMakeped =
    "1 1 0 0 1 2 1 3 1 2\n1 2 0 0 2 2 0 0 0 0\n1 3 1 2 2 2 1 3 1 2\n1 4 1 2 2 2 1 3 1 1\n"
    "1 5 1 2 1 2 1 3 1 2\n1 6 1 2 2 2 3 3 2 2\n1 7 1 2 1 2 3 3 2 2\n1 8 1 2 1 2 1 1 1 1\n"
    "1 9 1 2 1 2 1 3 1 2\n1 10 1 2 2 2 1 1 1 1\n1 11 0 0 1 2 1 3 2 2\n1 12 1 2 1 2 1 1 2 1\n"
    "1 13 1 2 2 2 3 3 1 2\n1 14 11 10 2 2 1 3 1 2\n1 15 11 10 1 2 1 1 2 1\n"
    "1 16 11 10 1 2 1 3 1 2\n1 17 11 10 2 2 1 3 1 2\n2 1 0 0 1 2 0 0 0 0\n"
    "2 2 0 0 2 2 1 2 2 2\n2 3 1 2 2 2 1 1 2 2\n2 4 1 2 1 2 1 1 2 2\n2 5 1 2 1 2 1 1 2 2\n"
    "2 6 1 2 1 2 1 2 2 2\n2 7 0 0 2 2 3 3 1 2\n2 8 1 2 2 2 1 2 2 2\n2 9 0 0 1 2 1 3 2 1\n"
    "2 10 6 7 1 2 2 3 2 1\n2 11 6 7 1 2 2 3 2 2\n2 12 6 7 1 2 1 3 2 1\n"
    "2 13 9 8 1 2 1 2 2 2\n2 14 9 8 1 2 1 1 2 2\n";

// FASTLINK's example data file, its markers unnamed and their frequencies those the
// pre-makeped layout counts over the typed persons (31/58, 6/58, 21/58 and 10/29, 19/29).
constexpr const char* kFastlinkCountedData =
    "3 0 0 5 << NO. OF LOCI, RISK LOCUS, SEXLINKED (IF 1) PROGRAM\n"
    " 0 0.0 0.0 0 << MUT LOCUS, MUT MALE, MUT FEM, HAP FREQ (IF 1)\n"
    " 1 3 2\n"
    "3  3 << ALLELE NUMBERS, NO. OF ALLELES\n"
    " 0.5344827586 0.1034482759 0.3620689655  << GENE FREQUENCIES\n"
    "1  2 << AFFECTION, NO. OF ALLELES  Locus Schizophrenia\n"
    " 0.991500 0.008500  << GENE FREQUENCIES\n"
    " 3 << NO. OF LIABILITY CLASSES\n"
    " 1.0000 0.1400 0.0000  Normal\n"
    " 0.0000 0.8600 0.0000  Affected\n"
    " 1.0000 0.0000 0.0000  Married in Normals << PENETRANCES\n"
    "3  2 << ALLELE NUMBERS, NO. OF ALLELES\n"
    " 0.3448275862 0.6551724138  << GENE FREQUENCIES\n"
    " 0 0 << SEX DIFFERENCE, INTERFERENCE (IF 1 OR 2)\n"
    " 0.11970 0.12500 << RECOMBINATION VALUES\n"
    " 2 0.12500 0.38000 << REC VARIED, INCREMENT, FINISHING VALUE\n";

TEST_F(Duoscan, FastlinksExampleInTheLinkedLayoutGivesWhatThePreMakepedLayoutGives) {
    const fs::path example = "/usr/share/doc/fastlink/examples/pedfile.dat";
    if (!fs::exists(example)) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && *ci != '\0') GTEST_FAIL() << example << " is missing";
        GTEST_SKIP() << example << " is missing (Debian package fastlink)";
    }
    fs::copy_file(example, dir_ / "pedfile.dat");
    write("datafile.dat", kFastlinkCountedData);
    write("study.txt", kFastlinkPreMakeped);
    ASSERT_EQ(run(duoscan("-o pre study.txt")), 0) << text("console.txt");
    ASSERT_EQ(run(duoscan("-o linked -p pedfile.dat --linkage-dat datafile.dat")), 0)
        << text("console.txt");
    EXPECT_GT(text("pre.ibd").size(), 10000U);
    for (const char* extension : {".ibd", ".kin", ".tsv", ".err"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(text(std::string("linked") + extension), text(std::string("pre") + extension));
    }
}

TEST_F(Duoscan, EachMarkerAgreesWithPreduokinAndDuokin) {
    write("study.txt", kStudy);
    write("study.dat", "A affection\nM m1\nM m2\nM m3\n");
    write("study.map", "CHROMOSOME MARKER POSITION\n1 m1 10\n1 m2 20\nX m3 30\n");
    ASSERT_EQ(run(duoscan("-o scan -d study.dat -p study.txt -m study.map")), 0)
        << text("console.txt");
    const std::map<RowKey, Probabilities> rows = ibd_rows("scan.ibd");
    const std::map<std::string, bool> men = {{"g1", true}, {"p1", true}, {"s2", true}, {"c1", true},
                                             {"c3", true}, {"h", true},  {"k1", true}, {"k3", true},
                                             {"x", true},  {"z", true}};
    std::size_t compared = 0;
    std::size_t men_sharing = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string marker = "m" + std::to_string(k);
        SCOPED_TRACE(marker);
        const std::string options =
            (k == 3 ? "--x-linked " : "") + std::string("--marker ") + std::to_string(k);
        ASSERT_EQ(run(shell_quoted(PREDUOKIN_BIN) + " " + options + " study.txt && " +
                      shell_quoted(DUOKIN_BIN) + " --engine builtin"),
                  0)
            << text("console.txt");
        for (const auto& [pair, p] : duokin_pairs()) {
            const auto& [family, first, second] = pair;
            // duokin's first member stands before the second in the file: the .ibd's ID2.
            const auto row = rows.find({family, second, first, marker});
            ASSERT_NE(row, rows.end()) << family << " " << second << " " << first;
            Probabilities expected = p;
            if (k == 3 && men.contains(first) && men.contains(second)) {
                expected = {p[0], 0.0, p[1]};
                men_sharing += p[1] > 0.5 ? 1 : 0;
            }
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(row->second[c], expected[c], kDuokinPrinted)
                    << family << " " << second << " " << first << " P" << c;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 3U * (45 + 15 + 3));
    EXPECT_EQ(rows.size(), 3U * (55 + 21 + 6));
    EXPECT_GE(men_sharing, 1U);  // brothers k1 and k3 on the X
    EXPECT_EQ(text("scan.err"), "");
}

TEST_F(Duoscan, SolarFilesReadBackToTheIbdValues) {
    write("study.txt", kStudy);
    ASSERT_EQ(run(duoscan("--solar solar study.txt")), 0) << text("console.txt");
    const std::map<RowKey, Probabilities> rows = ibd_rows("duoscan.ibd");
    // SOLAR's pedigree, by ID: the family.
    std::map<std::string, std::string> family_of;
    std::istringstream pedigree(text("solar/pedigree.csv"));
    std::string line;
    std::getline(pedigree, line);
    EXPECT_EQ(line, "FAMID,ID,FA,MO,SEX");
    while (std::getline(pedigree, line)) {
        std::istringstream fields(line);
        std::string family;
        std::string id;
        std::getline(fields, family, ',');
        std::getline(fields, id, ',');
        family_of[id] = family;
    }
    EXPECT_EQ(family_of.size(), 19U);
    for (const std::string marker : {"1", "2"}) {
        SCOPED_TRACE(marker);
        ASSERT_EQ(run("gzip -dc solar/ibd." + marker + ".gz > solar.txt"), 0);
        std::istringstream in(text("solar.txt"));
        std::getline(in, line);
        EXPECT_EQ(line, "id1,id2,matrix1,matrix2");
        std::size_t read = 0;
        for (; std::getline(in, line); ++read) {
            std::istringstream fields(line);
            std::string id1;
            std::string id2;
            std::string pihat;
            std::string p2;
            std::getline(fields, id1, ',');
            std::getline(fields, id2, ',');
            std::getline(fields, pihat, ',');
            std::getline(fields, p2, ',');
            const auto row = rows.find({family_of.at(id1), id1, id2, marker});
            ASSERT_NE(row, rows.end()) << line;
            EXPECT_NEAR(std::stod(pihat), row->second[1] / 2 + row->second[2], 1e-5) << line;
            EXPECT_NEAR(std::stod(p2), row->second[2], 1e-5) << line;
        }
        // Every pair that shares something, and every person with themself, is there.
        std::size_t sharing = 0;
        for (const auto& [key, p] : rows) {
            if (std::get<3>(key) == marker && p[1] / 2 + p[2] > 0.0) ++sharing;
        }
        EXPECT_EQ(read, sharing);
    }
}

// SOLAR numbers persons by its own order when it loads a pedigree: the matrices name them by
// ID, so that a child listed before their parents is joined to the right persons. A family left
// out at a marker tells SOLAR nothing of its persons (-1), as does a parent a repair added.
TEST_F(Duoscan, SolarMatricesNameThePersonsThemselves) {
    write("late.txt",
          "f kid dad mum 1 1 1 3\nf dad 0 0 1 1 1 2\nf mum 0 0 2 1 3 4\n"
          "g c a b 1 1 5 5\ng a 0 0 1 1 1 2\ng b 0 0 2 1 3 4\n"
          "h lone pa 0 2 1 1 2\n");
    ASSERT_EQ(run(duoscan("--solar solar late.txt")), 0) << text("console.txt");
    EXPECT_EQ(text("solar/pedigree.csv"),
              "FAMID,ID,FA,MO,SEX\nf,kid,dad,mum,1\nf,dad,0,0,1\nf,mum,0,0,2\n"
              "g,c,a,b,1\ng,a,0,0,1\ng,b,0,0,2\n"
              "h,lone,pa,lone-mother,2\nh,pa,0,0,1\nh,lone-mother,0,0,2\n");
    ASSERT_EQ(run("gzip -dc solar/ibd.1.gz"), 0);
    EXPECT_EQ(text("console.txt"),
              "id1,id2,matrix1,matrix2\n"
              "kid,kid,1.0000000,1.0000000\ndad,kid,0.5000000,0.0000000\n"
              "dad,dad,1.0000000,1.0000000\nmum,kid,0.5000000,0.0000000\n"
              "mum,mum,1.0000000,1.0000000\n"
              "c,c,-1,-1\na,a,-1,-1\nb,b,-1,-1\n"
              "lone,lone,1.0000000,1.0000000\npa,lone,0.5000000,0.0000000\n"
              "pa,pa,1.0000000,1.0000000\nlone-mother,lone-mother,-1,-1\n");
    // One ID in two families cannot be told apart there: refused, nothing written.
    write("twice.txt", "f a 0 0 1 1 1 2\ng a 0 0 1 1 1 2\n");
    EXPECT_EQ(run(duoscan("-o twice --solar solar2 twice.txt")), 1);
    EXPECT_EQ(refusals(),
              "duoscan: --solar: person a is in families f and g; SOLAR's matrices name a person "
              "by ID alone, so IDs must differ across families\n");
    EXPECT_FALSE(fs::exists(dir_ / "twice.ibd"));
}

// A signal while duoscan writes (the stand-in raises it inside the chosen fwrite) removes every
// temporary, SOLAR's too, leaves the files of an earlier run as they were and ends the run by
// the signal; one while the files are renamed waits until they all are.
TEST_F(Duoscan, ASignalEndsTheRunWithoutTemporaries) {
    write("study.txt", kStudy);
    ASSERT_EQ(run(duoscan("-o new --solar new-solar study.txt")), 0) << text("console.txt");
    const auto run_with = [&](const std::string& plan) {
        return faulted(plan, "--solar solar study.txt");
    };
    const auto entries = [&](const fs::path& dir) {
        std::vector<std::string> names = this->entries(dir);
        std::erase_if(names, [](const std::string& name) { return name.starts_with("new"); });
        return names;
    };
    const std::vector<std::string> kOld = {"duoscan.ibd", "solar", "study.txt"};
    write("duoscan.ibd", "old\n");
    fs::create_directory(dir_ / "solar");
    for (const auto& [plan, signal] :
         {std::pair{"fwrite 2 15", 15}, std::pair{"fwrite 7 2", 2}, std::pair{"fwrite 11 1", 1}}) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(run_with(plan), 128 + signal);
        EXPECT_EQ(entries(dir_), kOld);
        EXPECT_EQ(entries(dir_ / "solar"), std::vector<std::string>{});
        EXPECT_EQ(text("duoscan.ibd"), "old\n");
    }
    EXPECT_EQ(run_with("rename 2 2"), 128 + 2);
    EXPECT_EQ(entries(dir_),
              (std::vector<std::string>{"duoscan.err", "duoscan.ibd", "duoscan.kin", "duoscan.log",
                                        "duoscan.tsv", "solar", "study.txt"}));
    EXPECT_EQ(text("duoscan.ibd"), text("new.ibd"));
    EXPECT_EQ(entries(dir_ / "solar"), entries(dir_ / "new-solar"));
}

// A SOLAR directory that cannot be made, after the other temporaries are open: nothing is left.
TEST_F(Duoscan, AFileThatCannotBeMadeLeavesNothingBehind) {
    write("study.txt", kStudy);
    write("solar", "a file where the directory should be\n");
    EXPECT_EQ(run(duoscan("--solar solar study.txt")), 1);
    EXPECT_EQ(text("console.txt"),
              "duoscan: warning: study.txt: the allele frequencies of 3 markers are counted over 8 "
              "independent persons, fewer than 20: true relatives may look unrelated (give the "
              "population's frequencies with -f FREQFILE)\n"
              "duoscan: solar: cannot make the directory: Not a directory\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"console.txt", "solar", "study.txt"}));
}

// A set that cannot be put in place whole leaves the old one whole, and no temporary: a directory
// where one file should go (PREFIX.tsv, or one SOLAR file), found before anything is computed,
// and a rename that fails after others have succeeded, the old files put back.
TEST_F(Duoscan, TheOldSetStaysWholeWhenTheNewCannotBePutInPlace) {
    write("study.txt", kStudy);
    ASSERT_EQ(run(duoscan("--solar solar study.txt")), 0) << text("console.txt");
    const std::vector<std::string> kFiles = {"duoscan.err",       "duoscan.ibd", "duoscan.kin",
                                             "duoscan.log",       "duoscan.tsv", "solar/ibd.1.gz",
                                             "solar/pedigree.csv"};
    for (const std::string& name : kFiles) write(name, "old " + name + "\n");
    const auto old_set_is_whole = [&] {
        for (const std::string& name : kFiles) EXPECT_EQ(text(name), "old " + name + "\n");
        EXPECT_EQ(entries(dir_),
                  (std::vector<std::string>{"duoscan.err", "duoscan.ibd", "duoscan.kin",
                                            "duoscan.log", "duoscan.tsv", "solar", "study.txt"}));
        EXPECT_EQ(entries(dir_ / "solar"),
                  (std::vector<std::string>{"ibd.1.gz", "ibd.2.gz", "ibd.3.gz", "pedigree.csv"}));
    };
    for (const std::string name : {"duoscan.tsv", "solar/ibd.2.gz"}) {
        SCOPED_TRACE(name);
        fs::rename(dir_ / name, dir_ / "aside");
        fs::create_directory(dir_ / name);
        EXPECT_EQ(run(duoscan("--solar solar study.txt")), 1);
        EXPECT_EQ(refusals(),
                  "duoscan: cannot write " + name + ": a directory of that name is in the way\n");
        fs::remove(dir_ / name);
        fs::rename(dir_ / "aside", dir_ / name);
        old_set_is_whole();
    }
    for (const char* plan : {"rename 1 EIO", "rename 4 EIO", "rename 8 EIO"}) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(faulted(plan, "--solar solar study.txt"), 1);
        EXPECT_NE(text("console.txt").find("cannot rename"), std::string::npos)
            << text("console.txt");
        old_set_is_whole();
    }
}

// SIGQUIT while the files are written removes the temporaries as the other ending signals do;
// a run killed outright (SIGKILL) leaves its staging directories, which the next run with the
// same prefix and SOLAR directory removes, but not one a live run holds.
TEST_F(Duoscan, NoTemporaryOutlivesTheNextRun) {
    write("study.txt", kStudy);
    EXPECT_EQ(faulted("fwrite 8 3", "--solar solar study.txt"), 128 + 3);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"solar", "study.txt"}));
    EXPECT_EQ(entries(dir_ / "solar"), std::vector<std::string>{});
    EXPECT_EQ(faulted("fwrite 8 9", "--solar solar study.txt"), 128 + 9);
    std::vector<std::string> left = entries(dir_);
    ASSERT_EQ(left.size(), 3U);
    EXPECT_TRUE(left[0].starts_with("duoscan.tmp-")) << left[0];
    ASSERT_EQ(entries(dir_ / "solar").size(), 1U);
    fs::create_directory(dir_ / "duoscan.tmp-live00");
    ASSERT_EQ(run("exec 9<duoscan.tmp-live00 && flock 9 && " + duoscan("--solar solar study.txt")),
              0)
        << text("console.txt");
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"duoscan.err", "duoscan.ibd", "duoscan.kin",
                                                       "duoscan.log", "duoscan.tmp-live00",
                                                       "duoscan.tsv", "solar", "study.txt"}));
    EXPECT_EQ(entries(dir_ / "solar"),
              (std::vector<std::string>{"ibd.1.gz", "ibd.2.gz", "ibd.3.gz", "pedigree.csv"}));
}

// Two runs with one prefix at once: the set left is one run's whole, never a mix. The first
// pauses after moving its first file into place (the stand-in's pause in its second rename),
// while the second is under way.
TEST_F(Duoscan, TwoRunsWithOnePrefixLeaveOneRunsSet) {
    write("a.txt", kStudy);
    std::string other = kStudy;
    std::replace(other.begin(), other.end(), 'C', 'E');  // other alleles, other values
    other += "solo s 0 0 1 1 1 1 A A 1 1\n";
    write("b.txt", other);
    ASSERT_EQ(run(duoscan("-o a a.txt") + " && " + duoscan("-o b b.txt")), 0);
    ASSERT_EQ(run("{ ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                  "LD_PRELOAD=" +
                  shell_quoted(INTERPOSE_LIB) + " CORVANE_TEST_FAULT='rename 2 PAUSE' " +
                  duoscan("-o both a.txt") + " & } && sleep 0.1 && " + duoscan("-o both b.txt") +
                  " && wait"),
              0)
        << text("console.txt");
    const std::string winner = text("both.ibd") == text("a.ibd") ? "a" : "b";
    for (const std::string extension : {".ibd", ".kin", ".tsv", ".err"}) {
        EXPECT_EQ(text("both" + extension), text(winner + extension)) << extension;
    }
    EXPECT_NE(text("a.tsv"), text("b.tsv"));
}

}  // namespace

// A gzip file read whole through zlib.
std::string gunzipped(const fs::path& path) {
    gzFile in = gzopen(path.c_str(), "rb");
    EXPECT_NE(in, nullptr) << path;
    if (in == nullptr) return {};
    std::string text;
    std::array<char, 1 << 16> block{};
    int got = 0;
    while ((got = gzread(in, block.data(), block.size())) > 0) {
        text.append(block.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(got, 0) << path;
    gzclose(in);
    return text;
}

// The families of kStudy copies times over, each copy's family names led by its number.
std::string copies_of_the_study(int copies) {
    std::string study;
    for (int copy = 0; copy < copies; ++copy) {
        std::istringstream lines(kStudy);
        for (std::string line; std::getline(lines, line);) {
            study += std::to_string(copy) + line + "\n";
        }
    }
    return study;
}

// --gz writes each table gzip-compressed, read back by zlib and by zcat to the plain run's bytes,
// the same bytes whether the tables are compressed by the writer (-j 1) or each on a thread of
// its own (-j 3), over many batches; the list of families left out and the log stay plain. So
// for duocheck's tables.
TEST_F(Duoscan, GzippedTablesReadBackToThePlainRun) {
    write("study.txt", copies_of_the_study(150));
    const std::string duocheck = shell_quoted(DUOCHECK_BIN) + " --quiet ";
    ASSERT_EQ(run(duoscan("-o plain study.txt") + " && " + duocheck + "-o plain study.txt"), 0)
        << text("console.txt");
    ASSERT_EQ(run(duoscan("--gz -j 3 -o packed study.txt") + " && " + duocheck +
                  "--gz -o packed study.txt"),
              0)
        << text("console.txt");
    ASSERT_EQ(run(duoscan("--gz -o serial study.txt")), 0) << text("console.txt");
    EXPECT_GT(text("plain.tsv").size(), std::size_t{2} << 20);  // batches of 1 MiB
    for (const std::string extension : {".ibd", ".kin", ".tsv"}) {
        EXPECT_EQ(text("serial" + extension + ".gz"), text("packed" + extension + ".gz"));
    }
    for (const std::string extension : {".ibd", ".kin", ".tsv", ".rel", ".mendel"}) {
        SCOPED_TRACE(extension);
        const std::string plain = text("plain" + extension);
        EXPECT_GT(plain.size(), 40U);
        EXPECT_EQ(gunzipped(dir_ / ("packed" + extension + ".gz")), plain);
        ASSERT_EQ(run("zcat packed" + extension + ".gz > unpacked.txt"), 0);
        EXPECT_EQ(text("unpacked.txt"), plain);
        EXPECT_FALSE(fs::exists(dir_ / ("packed" + extension)));
    }
    EXPECT_NE(text("packed.err"), "");
    EXPECT_EQ(text("packed.err"), text("plain.err"));
    EXPECT_EQ(text("packed.svg"), text("plain.svg"));
}

// PREFIX.log: the version, the command as given, each input with its size, then the very lines
// the console showed: the warnings, the families left out and the summary. duocheck's too, its
// summary from the standard output.
TEST_F(Duoscan, TheLogRecordsTheRunAsTheConsoleShowedIt) {
    write("study.txt", kStudy);
    const std::string head = std::string(" (corvane) ") + corvane::kVersion + "\ncommand: ";
    const std::string input =
        "input: study.txt, " + std::to_string(std::strlen(kStudy)) + " bytes\n";
    const std::string path = "PATH=" + shell_quoted(fs::path(DUOSCAN_BIN).parent_path()) + ":" +
                             shell_quoted(fs::path(DUOCHECK_BIN).parent_path()) + ":\"$PATH\" ";
    ASSERT_EQ(run(path + "duoscan --quiet -o 'a run' study.txt"), 0) << text("console.txt");
    const std::string console = text("console.txt");
    EXPECT_NE(console.find("duoscan: warning: "), std::string::npos) << console;
    EXPECT_NE(console.find("duoscan: family big, marker 3: "), std::string::npos) << console;
    EXPECT_EQ(text("a run.log"),
              "duoscan" + head + "duoscan --quiet -o 'a run' study.txt\n" + input + console);
    ASSERT_EQ(run(path + "duocheck --threads=2 --quiet study.txt 2>&1"), 0) << text("console.txt");
    EXPECT_EQ(text("duocheck.log"), "duocheck" + head + "duocheck --threads=2 --quiet study.txt\n" +
                                        input + text("console.txt"));
}

// A refused run writes nothing, no log either: an input that cannot be read, and
// --position-labels without a map to give the positions.
TEST_F(Duoscan, ARefusedRunWritesNoLog) {
    write("bad.txt", "f a 0 0 1 1 1\n");  // one allele column: five or six would be a pedigree
    write("study.txt", kStudy);
    EXPECT_EQ(run(duoscan("bad.txt")), 1);
    EXPECT_EQ(run(shell_quoted(DUOCHECK_BIN) + " --quiet bad.txt"), 1);
    EXPECT_EQ(run(duoscan("--position-labels study.txt")), 1);
    EXPECT_EQ(refusals(),
              "duoscan: --position-labels: marker 1 has no position; a map must give every "
              "marker's\n");
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"bad.txt", "study.txt"}));
}

// The label of .ibd and .kin relabelled: the fourth field of each row through labels.
std::string relabelled(const std::string& text, const std::map<std::string, std::string>& labels) {
    std::istringstream in(text);
    std::string out;
    std::string line;
    std::getline(in, line);
    out += line + "\n";
    while (std::getline(in, line)) {
        std::size_t at = 0;
        for (int field = 0; field < 3; ++field) at = line.find(' ', at) + 1;
        const std::size_t end = line.find(' ', at);
        out += line.substr(0, at) + labels.at(line.substr(at, end - at)) + line.substr(end) + "\n";
    }
    return out;
}

// --position-labels names the markers of .ibd and .kin by their positions in cM, "%.3f", MERLIN's
// map read as cM and PLINK's base pairs at a megabase a cM; the table keeps the names.
TEST_F(Duoscan, PositionLabelsAreTheMapsCentimorgans) {
    write("study.txt", kStudy);
    fs::copy_file(dir_ / "study.txt", dir_ / "study.ped");
    write("study.dat", "A affection\nM m1\nM m2\nM m3\n");
    write("merlin.map", "1 m1 0.5\n1 m2 20.25\n1 m3 100.0004\n");
    write("study.map", "1 m1 0 500000\n1 m2 0 20250000\n1 m3 0 100000400\n");
    const std::string merlin = "-d study.dat -p study.txt -m merlin.map";
    ASSERT_EQ(run(duoscan("-o names " + merlin)), 0) << text("console.txt");
    ASSERT_EQ(run(duoscan("--position-labels -o merlin " + merlin)), 0) << text("console.txt");
    ASSERT_EQ(run(duoscan("--position-labels -o plink --plink study")), 0) << text("console.txt");
    const std::map<std::string, std::string> labels = {
        {"m1", "0.500"}, {"m2", "20.250"}, {"m3", "100.000"}};
    for (const std::string extension : {".ibd", ".kin"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(text("merlin" + extension), relabelled(text("names" + extension), labels));
        EXPECT_EQ(text("plink" + extension), text("merlin" + extension));
    }
    EXPECT_EQ(text("merlin.tsv"), text("names.tsv"));
}

// A gzip table that cannot be written (past the file-size limit) ends the run with status 1 and
// leaves nothing, whether its own thread or the writer compresses it.
TEST_F(Duoscan, AGzippedTableThatCannotBeWrittenLeavesNothing) {
    // The first two markers only, at which no family is left out, so that the log stays small.
    std::istringstream lines(copies_of_the_study(150));
    std::string study;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> kept{std::istream_iterator<std::string>(words), {}};
        kept.resize(kept.size() - 2);
        for (const std::string& word : kept) study += word + " ";
        study.back() = '\n';
    }
    write("study.txt", study);
    for (const char* jobs : {"-j 1", "-j 3"}) {
        SCOPED_TRACE(jobs);
        // The console past the limit too: its last line only, the status beside it.
        run("trap '' XFSZ; ulimit -f 16; { " + duoscan(std::string(jobs) + " --gz study.txt") +
            "; echo $? > status.txt; } 2>&1 | tail -n 1");
        EXPECT_EQ(text("status.txt"), "1\n");
        EXPECT_NE(text("console.txt").find(": cannot write: File too large"), std::string::npos)
            << text("console.txt");
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"study.txt"});
    }
}

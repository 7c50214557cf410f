// A sweep of random pedigree files through duocheck, duoscan and preduokin as a user runs them:
// missing genotypes, mistypes, untyped persons and middle generations, parents without a line
// or missing, matings of relatives that close loops, CRLF, CR alone, blanks before the line
// end, a last line without its end and a trailing ^Z.
// Each run must end with status 0, or 1 and a message naming the program; in the sanitizer
// build a report of the sanitizers is a failure too. A few fixed files that once crashed a
// program come first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

constexpr int kRandomFiles = 40;
// A sanitizer's report ends the program with this status, told apart from a refusal's 1.
constexpr int kSanitizerStatus = 86;

const char* const kFixed[] = {
    // An untyped middle generation whose typed parents and child disagree.
    "f gf 0 0 1 1 1 1\nf gm 0 0 2 1 1 1\nf x gf gm 1 1 0 0\nf w 0 0 2 1 2 2\nf c x w 1 1 2 3\n",
    // A son's child by his mother, inconsistent in the whole pedigree only.
    "f f5 0 0 1 1 3 4\nf f2 0 0 2 1 0 0\nf c1 f5 f2 1 1 4 4\nf c2 f5 f2 1 1 0 0\n"
    "f c3 f5 f2 2 1 3 4\nf c4 c2 f2 1 1 2 5\n",
};

struct Person {
    std::string id, father, mother;
    int sex = 1;
    std::vector<std::array<int, 2>> genotypes;
};

// One random family of two to ten persons, each child's parents drawn from the persons before
// it, relatives among them.
std::vector<Person> random_family(std::mt19937& random, const std::vector<int>& alleles,
                                  int family) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const auto founder_genotypes = [&] {
        std::vector<std::array<int, 2>> g;
        for (const int count : alleles) {
            g.push_back(
                {static_cast<int>(random() % count) + 1, static_cast<int>(random() % count) + 1});
        }
        return g;
    };
    std::vector<Person> persons;
    const int size = 2 + static_cast<int>(random() % 9);
    for (int k = 0; k < size; ++k) {
        Person p;
        p.id = "p" + std::to_string(k);
        p.sex = 1 + static_cast<int>(random() % 2);
        std::vector<int> men, women;
        for (int j = 0; j < k; ++j) (persons[j].sex == 1 ? men : women).push_back(j);
        if (k < 2 || men.empty() || women.empty() || chance(random) < 0.3) {
            p.genotypes = founder_genotypes();
            persons.push_back(p);
            continue;
        }
        const Person& father = persons[men[random() % men.size()]];
        const Person& mother = persons[women[random() % women.size()]];
        for (std::size_t m = 0; m < alleles.size(); ++m) {
            p.genotypes.push_back(
                {father.genotypes[m][random() % 2], mother.genotypes[m][random() % 2]});
        }
        p.father = father.id;
        p.mother = mother.id;
        // A parent missing, for whom a founder is added, or named without a line.
        if (chance(random) < 0.08) p.father = "0";
        if (chance(random) < 0.05) p.mother = "ghost" + std::to_string(family);
        persons.push_back(p);
    }
    for (Person& p : persons) {
        // Untyped persons, more often those with parents (a middle generation), missing
        // genotypes and mistypes.
        const bool untyped = chance(random) < (p.father.empty() ? 0.15 : 0.3);
        for (std::size_t m = 0; m < alleles.size(); ++m) {
            std::array<int, 2>& g = p.genotypes[m];
            if (chance(random) < 0.03)
                g[random() % 2] = static_cast<int>(random() % alleles[m]) + 1;
            if (untyped || chance(random) < 0.1) g = {0, 0};
        }
    }
    return persons;
}

std::string random_file(std::mt19937& random) {
    std::vector<int> alleles(1 + random() % 12);
    for (int& count : alleles) count = 2 + static_cast<int>(random() % 7);
    const char* const ends[] = {"\n", "\n", "\r\n", "\r", " \t\n"};
    const char* end = ends[random() % 5];
    std::string text;
    const int families = 1 + static_cast<int>(random() % 3);
    for (int f = 0; f < families; ++f) {
        for (const Person& p : random_family(random, alleles, f)) {
            text += "fam" + std::to_string(f) + " " + p.id + " " +
                    (p.father.empty() ? "0" : p.father) + " " +
                    (p.mother.empty() ? "0" : p.mother) + " " + std::to_string(p.sex) + " 1";
            for (const auto& [a, b] : p.genotypes) {
                text += " " + std::to_string(a) + " " + std::to_string(b);
            }
            text += end;
        }
    }
    if (random() % 5 == 0) text.erase(text.size() - std::string(end).size());
    if (random() % 10 == 0) text += "\x1a";
    return text;
}

class Sweep : public ::testing::Test {
  protected:
    // Runs each program on the file; a failure shows the file.
    void run_all(const std::string& text, int number) {
        const fs::path file = dir_ / ("sweep" + std::to_string(number) + ".ped");
        write_file(file, text);
        const std::vector<std::pair<std::string, std::string>> programs = {
            {"duocheck", std::string(DUOCHECK_BIN) + " --quiet -o out"},
            {"duoscan", std::string(DUOSCAN_BIN) + " --quiet -o out"},
            {"preduokin", std::string(PREDUOKIN_BIN)},
        };
        for (const auto& [name, command] : programs) {
            const std::string line =
                "cd " + shell_quoted(dir_) +
                " && ASAN_OPTIONS=\"$ASAN_OPTIONS:exitcode=" + std::to_string(kSanitizerStatus) +
                "\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS:exitcode=" + std::to_string(kSanitizerStatus) +
                "\" " + command + " " + shell_quoted(file.filename()) +
                " < /dev/null > stdout.txt 2> stderr.txt";
            const int status = std::system(line.c_str());
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const std::string err = read_file(dir_ / "stderr.txt");
            const bool sound = (code == 0 || (code == 1 && err.starts_with(name + ": "))) &&
                               err.find("Sanitizer") == std::string::npos &&
                               err.find("runtime error") == std::string::npos;
            EXPECT_TRUE(sound) << name << " on " << file << " ended with " << code << ":\n"
                               << err.substr(0, 2000) << "\nthe file:\n"
                               << text;
        }
    }

    test_support::ScratchDirectory scratch_{"duocheck-sweep"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(Sweep, RandomPedigreeFilesAreAnsweredOrRefusedWithAMessageNeverCrash) {
    int number = 0;
    for (const char* text : kFixed) run_all(text, number++);
    std::mt19937 random(20270104);
    for (int k = 0; k < kRandomFiles; ++k) run_all(random_file(random), number++);
}

}  // namespace

// The markers as the readers take them: what each chromosome code stands for and the markers
// left out for it, the faults of maps and frequency files named with their lines, and the
// warnings a study's frequencies earn, each given once however many markers earn it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "maps.h"
#include "readers.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using readers::ChromosomeKind;

class Markers : public ::testing::Test {
  protected:
    std::string file(const std::string& name, const std::string& text) {
        test_support::write_file(dir_ / name, text);
        return path(name);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The read as text, the directory's name taken out: the markers (an X-linked one marked),
    // their frequencies, and each warning or fault on a line of its own.
    std::string read(const readers::ReadResult& result, const readers::Warnings& warnings) {
        std::string text;
        for (const std::string& w : warnings) text += "warning: " + w + "\n";
        if (const auto* error = std::get_if<readers::ReadError>(&result)) {
            for (const std::string& m : error->messages) text += "error: " + m + "\n";
        } else {
            char number[32];
            for (const readers::StudyMarker& m : std::get<readers::Study>(result).markers) {
                text += m.name + (m.x_linked ? " X" : "") + ":";
                for (std::size_t a = 0; a < m.alleles.size(); ++a) {
                    std::snprintf(number, sizeof number, "%.3f", m.frequencies[a]);
                    text += " " + m.alleles[a] + "=" + number;
                }
                text += "\n";
            }
        }
        const std::string prefix = dir_.string() + "/";
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix)) {
            text.erase(at, prefix.size());
        }
        return text;
    }

    std::string plink(const std::string& map, const std::string& ped) {
        file("p.map", map);
        file("p.ped", ped);
        readers::Warnings warnings;
        return read(readers::read_plink(path("p"), {}, warnings), warnings);
    }

    std::string merlin(const std::string& dat, const std::string& ped, const std::string& map,
                       const std::string& freq, const readers::ReadOptions& options = {}) {
        // An affection column first, as in most studies.
        readers::MerlinFiles files{file("m.dat", "A aff\n" + dat), file("m.ped", ped), "", ""};
        if (!map.empty()) files.map = file("m.map", map);
        if (!freq.empty()) files.freq = file("m.freq", freq);
        readers::Warnings warnings;
        return read(readers::read_merlin(files, options, warnings), warnings);
    }

    test_support::ScratchDirectory scratch_{"markers"};
    const fs::path dir_ = scratch_.path();
};

struct Code {
    const char* code;
    ChromosomeKind kind;
};

const Code kCodes[] = {
    {"1", ChromosomeKind::kAutosome},
    {"22", ChromosomeKind::kAutosome},
    {"chr7", ChromosomeKind::kAutosome},
    {"X", ChromosomeKind::kX},
    {"x", ChromosomeKind::kX},
    {"23", ChromosomeKind::kX},
    {"chrX", ChromosomeKind::kX},
    {"ChrX", ChromosomeKind::kX},
    {"CHRX", ChromosomeKind::kX},
    {"chrx", ChromosomeKind::kX},
    {"CHR23", ChromosomeKind::kX},
    {"Y", ChromosomeKind::kY},
    {"24", ChromosomeKind::kY},
    {"chrY", ChromosomeKind::kY},
    {"XY", ChromosomeKind::kPseudoautosomal},
    {"25", ChromosomeKind::kPseudoautosomal},
    {"chrxy", ChromosomeKind::kPseudoautosomal},
    {"MT", ChromosomeKind::kMitochondrial},
    {"mt", ChromosomeKind::kMitochondrial},
    {"M", ChromosomeKind::kMitochondrial},
    {"26", ChromosomeKind::kMitochondrial},
    {"chrM", ChromosomeKind::kMitochondrial},
    {"0", ChromosomeKind::kUnplaced},
    {"chr0", ChromosomeKind::kUnplaced},
    // Codes of no human chromosome: other species' autosomes, contigs.
    {"27", ChromosomeKind::kAutosome},
    {"chr1_random", ChromosomeKind::kAutosome},
    {"-1", ChromosomeKind::kAutosome},
    {"chr", ChromosomeKind::kAutosome},
};

TEST(ChromosomeCodes, EverySpellingIsItsChromosome) {
    for (const Code& c : kCodes) {
        EXPECT_EQ(readers::chromosome_kind(c.code), c.kind) << c.code;
    }
}

TEST(ChromosomeCodes, MapOrderFollowsTheKinds) {
    std::vector<readers::StudyMarker> markers;
    for (const char* code : {"chrMT", "Un", "ChrX", "2", "chr10", "0", "XY", "CHRY", "x"}) {
        markers.push_back({code, code, 0.0, true, false, {}, {}});
    }
    std::string order;
    for (const std::size_t m : readers::map_order(markers)) order += markers[m].name + " ";
    EXPECT_EQ(order, "0 2 chr10 ChrX x CHRY XY chrMT Un ");
}

const char* const kTwoPersons = "f a 0 0 1 1 A A C C G G T T\nf b 0 0 2 1 A A C C G G T T\n";

// Every spelling of the X is X-linked in either layout; the Y and MT are left out and
// chromosome 0 kept, each with one warning of the count.
TEST_F(Markers, TheChromosomesOfAMap) {
    EXPECT_EQ(plink("chrx m1 0 5\nY m2 0 1\nMT m3 0 1\n0 m4 0 1\nCHR23 m5 0 1\n26 m6 0 1\n"
                    "1 m7 0 1\n",
                    "f a 0 0 1 1 A A C C G G T T A A C C G G\n"
                    "f b 0 0 2 1 A A C C G G T T A A C C G G\n"),
              "warning: p.map: 3 markers on the Y or MT left out: their haploid loci are not "
              "analysed\n"
              "warning: p.map: 1 marker on chromosome 0 (unplaced) taken as autosomal\n"
              "warning: p.ped: the allele frequencies of 4 markers are counted over 2 independent "
              "persons, fewer than 20: true relatives may look unrelated (give the population's "
              "frequencies with -f FREQFILE)\n"
              "m4: T=1.000\nm7: G=1.000\nm5 X: A=1.000\nm1 X: A=1.000\n");
    EXPECT_EQ(merlin("M m1\nM m2\nM m3\nM m4\n", kTwoPersons,
                     "ChrX m1 1\nchrM m2 1\n25 m3 1\n"
                     "chrY m4 1\n",
                     "M m1\nA A 1\nM m3\nA G 1\n"),
              "warning: m.map: 2 markers on the Y or MT left out: their haploid loci are not "
              "analysed\n"
              "m1 X: A=1.000\nm3: G=1.000\n");
    EXPECT_EQ(
        plink("Y m1 0 5\nMT m2 0 1\n", kTwoPersons),
        "error: p.map: every marker is on the Y or MT, whose haploid loci are not analysed\n");
}

// The read but the warning of frequencies counted over few persons.
std::string without_few_persons(const std::string& text) {
    std::string kept;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string line = text.substr(at, end - at + 1);
        if (line.find(" independent person") == std::string::npos) kept += line;
    }
    return kept;
}

struct MapFault {
    const char* what;
    const char* dat;  // MERLIN's data file, or nullptr for PLINK's layout
    const char* map;
    const char* expected;
};

const MapFault kMapFaults[] = {
    {"a negative PLINK position leaves the marker out", nullptr,
     "1 m1 0 5\n1 m2 0 -1\n1 m3 0 -20\n1 m4 0 0\n",
     "warning: p.map: 2 markers of negative position left out, as PLINK leaves them\n"
     "m4: T=1.000\nm1: A=1.000\n"},
    {"every PLINK position negative", nullptr, "1 m1 0 -5\n1 m2 0 -1\n1 m3 0 -20\n1 m4 0 -9\n",
     "error: p.map: every marker has a negative position, which leaves it out\n"},
    {"a marker twice in PLINK's map", nullptr, "1 m1 0 5\n1 m2 0 6\n2 m1 0 7\n1 m4 0 8\n",
     "error: p.map:3: marker m1 is listed again (first on line 1)\n"},
    {"a marker twice in MERLIN's data file", "M m1\nM m2\nM m1\nM m4\n", "",
     "error: m.dat:4: marker m1 is named again (first on line 2)\n"},
    {"a marker twice in MERLIN's map", "M m1\nM m2\nM m3\nM m4\n",
     "1 m1 5\n1 m2 6\n1 m3 7\n1 m4 8\n2 m2 9\n",
     "error: m.map:5: marker m2 is placed again (first on line 2)\n"},
};

TEST_F(Markers, TheFaultsOfMaps) {
    for (const MapFault& f : kMapFaults) {
        SCOPED_TRACE(f.what);
        const std::string got =
            f.dat == nullptr ? plink(f.map, kTwoPersons) : merlin(f.dat, kTwoPersons, f.map, "");
        EXPECT_EQ(without_few_persons(got), f.expected);
    }
}

struct FrequencyCase {
    const char* what;
    const char* freq;      // for markers m1 and m2, whose alleles are A and C
    const char* expected;  // the read
};

const FrequencyCase kFrequencyCases[] = {
    {"an allele given twice", "M m1\nA A 0.5\nA A 0.3\nA C 0.2\nM m2\nF 1\n",
     "error: m.freq:3: allele A of marker m1 is given a frequency twice (also on line 2)\n"},
    {"an allele of an F line given again", "M m1\nA A 1\nM m2\nF 0.5 0.5\nA 2 0.5\n",
     "error: m.freq:5: allele 2 of marker m2 is given a frequency twice (also on line 4)\n"},
    {"a marker given twice", "M m1\nA A 1\nM m2\nA C 1\nM m1\nA A 0.5\nA C 0.5\n",
     "error: m.freq:5: marker m1 is given frequencies twice (also on line 1)\n"},
    {"a carried allele of frequency 0", "M m1\nA A 0\nA G 1\nM m2\nA C 1\n",
     "error: m.ped:1: allele A of marker m1 is carried, but its frequency in the frequency file "
     "m.freq (line 2) is 0\n"},
    {"frequencies past the largest number", "M m1\nA A 1e308\nA G 1e308\nM m2\nA C 1\n",
     "error: m.freq:1: the frequencies of marker m1 sum past the largest number held\n"},
    {"a frequency that is not finite", "M m1\nA A inf\nM m2\nA C 1e999\n",
     "error: m.freq:2: frequency inf is not a number of 0 or more\n"
     "error: m.freq:4: frequency 1e999 is not a number of 0 or more\n"},
    {"two decimals rounded", "M m1\nA A 0.33\nA G 0.33\nA T 0.33\nM m2\nA C 1\n",
     "m1: A=0.333 G=0.333 T=0.333\nm2: C=1.000\n"},
    {"sums off 1 rescaled, with one warning", "M m1\nA A 3\nA G 1\nM m2\nA C 0.2\nA T 0.2\n",
     "warning: m.freq:1: the frequencies of marker m1 sum to 4.000000: rescaled to sum to 1, as "
     "are those of 1 more marker\n"
     "m1: A=0.750 G=0.250\nm2: C=0.500 T=0.500\n"},
    {"a sum off 1 beyond the rounding of its digits", "M m1\nA A 0.5000\nA G 0.4990\nM m2\nA C 1\n",
     "warning: m.freq:1: the frequencies of marker m1 sum to 0.999000: rescaled to sum to 1\n"
     "m1: A=0.501 G=0.499\nm2: C=1.000\n"},
};

// The frequency file's faults are named by file and line; a carried allele of frequency 0 never
// reaches the analysis, where it would look like a Mendelian inconsistency.
TEST_F(Markers, TheFaultsOfFrequencyFiles) {
    for (const FrequencyCase& c : kFrequencyCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(merlin("M m1\nM m2\n", "f a 0 0 1 1 A A C C\n", "", c.freq), c.expected);
    }
}

// Six decimals, each rounded: their sum, 1.000002, is taken without a word.
TEST_F(Markers, RoundedSumsAreTakenSilently) {
    EXPECT_EQ(merlin("M m1\n", "f a 0 0 1 1 1 1\n", "",
                     "M m1\nF 0.166667 0.166667 0.166667 0.166667 0.166667 0.166667\n"),
              "m1: 1=0.167 2=0.167 3=0.167 4=0.167 5=0.167 6=0.167\n");
}

// Frequencies counted over few independent persons earn one warning, naming -f; founders and
// families without typed founders count, non-founders do not.
TEST_F(Markers, FewIndependentPersons) {
    const auto warned = [&](const std::string& ped, const std::string& freq = "") {
        const std::string got = merlin("M m1\nM m2\n", ped, "", freq);
        const std::size_t at = got.find("counted over ");
        return at == std::string::npos ? std::string("none") : got.substr(at, 16);
    };
    EXPECT_EQ(warned("f a 0 0 1 1 1 2 1 1\nf b 0 0 2 1 1 1 1 2\nf c a b 1 1 1 1 1 1\n"
                     "f d a b 1 1 2 1 1 1\nf e a b 2 1 1 1 2 1\n"),
              "counted over 2 i");
    std::string nineteen;
    for (int k = 0; k < 19; ++k) nineteen += "f" + std::to_string(k) + " a 0 0 1 1 1 2 1 1\n";
    EXPECT_EQ(warned(nineteen), "counted over 19 ");
    EXPECT_EQ(warned(nineteen + "g a 0 0 1 1 1 2 1 1\n"), "none");
    // Untyped parents: the family's typed children count as one; an untyped family as none.
    EXPECT_EQ(warned(nineteen + "g a 0 0 1 1 0 0 0 0\ng b 0 0 2 1 0 0 0 0\n"
                                "g c a b 1 1 1 2 1 1\ng d a b 1 1 1 1 1 2\n"),
              "none");
    EXPECT_EQ(warned(nineteen + "g a 0 0 1 1 0 0 0 0\n"), "counted over 19 ");
    // Given frequencies rest on no count.
    EXPECT_EQ(warned("f a 0 0 1 1 1 2 1 1\n", "M m1\nF 0.5 0.5\nM m2\nF 0.5 0.5\n"), "none");
}

// An allele no typed founder carries earns one warning, with the count of markers past the
// first.
TEST_F(Markers, UncarriedAllelesWarnedOnce) {
    readers::ReadOptions founders;
    founders.frequencies = readers::FrequencySource::kTypedFounders;
    const std::string got =
        merlin("M m1\nM m2\nM m3\n",
               "f a 0 0 1 1 1 1 1 1 1 1\nf b 0 0 2 1 1 1 1 1 1 1\nf c a b 1 1 1 1 2 1 3 1\n", "",
               "", founders);
    EXPECT_EQ(got.substr(0, got.find("warning: m.ped: the allele")),
              "warning: m.ped: marker m2: no typed founder carries allele 2, counted once each; "
              "so at 1 more marker\n");
}

}  // namespace

// The text layouts hold only the markers the subsets choose: a marker left out is never
// read, so a genotype of it that would be refused does not refuse the file, and the markers
// kept, in map order, keep their own genotypes.
TEST_F(Markers, TheMarkersLeftOutAreNotRead) {
    file("exclude", "m2\n");
    readers::ReadOptions options;
    options.subsets.exclude = path("exclude");
    const std::string ped = "f a 0 0 1 1  1 1  5 0  3 4\nf b 0 0 2 1  1 2  6 6  4 4\n";
    const auto kept = [](const std::string& file) {
        return "warning: " + file +
               ": the allele frequencies of 2 markers are counted over 2 independent persons, "
               "fewer than 20: true relatives may look unrelated (give the population's "
               "frequencies with -f FREQFILE)\nm3: 3=0.250 4=0.750\nm1: 1=0.750 2=0.250\n";
    };
    EXPECT_NE(plink("2 m1 0 5\n1 m2 0 1\n1 m3 0 9\n", ped).find("half typed"), std::string::npos);
    readers::Warnings warnings;
    EXPECT_EQ(read(readers::read_plink(path("p"), options, warnings), warnings), kept("p.ped"));
    EXPECT_EQ(merlin("M m1\nM m2\nM m3\n", ped, "2 m1 5\n1 m2 1\n1 m3 9\n", "", options),
              kept("m.ped"));
}

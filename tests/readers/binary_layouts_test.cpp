// The readers of PLINK's binary set and of VCF: what each must refuse, with the file, the line
// and the cause; and the calls a VCF writes (phased, haploid, many alleles, missing) read as
// the genotypes they stand for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "readers.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// A VCF header of the samples named, with GT.
std::string vcf_header(const std::string& samples, bool with_gt = true) {
    return std::string("##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=X>\n") +
           (with_gt ? "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n" : "") +
           "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
           "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" +
           samples + "\n";
}

// Person a is the father, b the mother and c their son, so sex 1 and 2 both occur. Tests that need
// another person append a line to this text.
const std::string kTrio = "F a 0 0 1 -9\nF b 0 0 2 -9\nF c a b 1 -9\n";
// The fifth and sixth columns give each marker's first and second allele, in the order the
// genotypes are expected to print: A before G, C before T.
const std::string kBim = "1 m1 0 100 A G\n1 m2 0 200 C T\n";

// Each test writes its x.* files into a scratch directory, reads them through bed() or vcf(), and
// compares the one string that outcome() makes of a study or of a refusal. A read that
// unexpectedly fails therefore shows its messages in the mismatch.
class BinaryLayouts : public ::testing::Test {
  protected:
    // The table tests write the same names again for each case, so a later write has to replace
    // what the earlier one left.
    void file(const std::string& name, const std::string& bytes) {
        test_support::write_file(dir_ / name, bytes);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The messages of a read, each without the directory, or the genotypes read as
    // "person:a/b,..." a line a marker.
    std::string outcome(const readers::ReadResult& result) const {
        // Genotypes and messages share one text, so a test needs a single comparison whether the
        // read succeeds or is refused.
        std::string text;
        if (const auto* error = std::get_if<readers::ReadError>(&result)) {
            // Each message is copied, because the result is const and the directory is cut out of
            // the text below.
            for (std::string message : error->messages) {
                // A message may name several files, so the search starts over after each cut until
                // no directory is left. The one character more than the directory's length is the
                // slash.
                for (std::size_t at;
                     (at = message.find(dir_.string() + "/")) != std::string::npos;) {
                    message.erase(at, dir_.string().size() + 1);
                }
                text += message + "\n";
            }
            return text;
        }
        // The error case has returned above, so the result must hold a study here; std::get would
        // throw otherwise.
        const readers::Study& study = std::get<readers::Study>(result);
        for (std::size_t m = 0; m < study.markers.size(); ++m) {
            text += study.markers[m].name + ":";
            for (const readers::StudyFamily& family : study.families) {
                for (std::size_t k = 0; k < family.persons.size(); ++k) {
                    // Genotypes are indexed by marker first, then by the person's place in the
                    // family. The two numbers count alleles from 1, with 0 for untyped: {1, 2} at
                    // a marker with labels A and G prints as A/G. Only the first number is tested
                    // for 0.
                    const readers::Genotype g = family.genotypes[m][k];
                    const auto& labels = study.markers[m].alleles;
                    text += " " + family.persons[k].id + "=" +
                            (g[0] == 0 ? "-" : labels[g[0] - 1] + "/" + labels[g[1] - 1]);
                }
            }
            text += "\n";
        }
        return text;
    }
    // The reader is given the prefix x, so x.bim, x.fam and x.bed must be written before the call.
    // Warnings are dropped.
    std::string bed(const readers::Subsets& subsets = {}) const {
        readers::ReadOptions options;
        options.subsets = subsets;
        readers::Warnings warnings;
        return outcome(readers::read_plink_bed(path("x"), options, warnings));
    }
    // The family file is x.fam whatever VCF is named, so it must be written first.
    std::string vcf(const std::string& name, std::vector<std::string>* said = nullptr) const {
        readers::Warnings warnings;
        std::string text = outcome(readers::read_vcf(path(name), path("x.fam"), {}, warnings));
        if (said != nullptr) {
            for (const std::string& warning : warnings) {
                // This cuts the text before the first "x.", which takes the leading directory off.
                // A second path further on stays whole, so expected warnings spell that one out
                // with path(). A warning without "x." would make substr throw and fail the test.
                said->push_back(warning.substr(warning.find("x.")));
            }
        }
        return text;
    }

    // Members are initialised in the order they are declared, and dir_ takes its value from
    // scratch_, so scratch_ must stay first.
    test_support::ScratchDirectory scratch_{"binary-layouts"};
    const fs::path dir_ = scratch_.path();
};

// The .bed's three magic bytes, then one byte a marker for three persons.
// m1: a 00 (both the first allele), b 01 (missing), c 10 (one of each); m2: a 11 (both the
// second), b 10, c 00.
const std::string kBed = std::string("\x6c\x1b\x01", 3) + "\x24" + "\x0b";

// The first half reads the whole set; the second reads it again with one chromosome and two of the
// three persons chosen, which must not shift the remaining genotypes.
TEST_F(BinaryLayouts, ReadsThePackedGenotypesInLabelOrder) {
    file("x.bim", kBim);
    file("x.fam", kTrio);
    file("x.bed", kBed);
    EXPECT_EQ(bed(), "m1: a=A/A b=- c=A/G\nm2: a=T/T b=C/T c=C/C\n");
    readers::Subsets two;
    // The chosen chromosomes are put into two, which the second read depends on, so a list that is
    // not accepted ends the test here.
    ASSERT_EQ(readers::take_chromosome_list("1", two), "");
    two.keep = path("keep");
    file("keep", "F a\nF c\n");
    // Marker m0 goes in front on chromosome 2, so the choice of chromosome 1 has to leave it out.
    file("x.bim", "2 m0 0 50 A G\n" + kBim);
    // m0's own byte goes between the three leading bytes and those of m1 and m2. The length 4 is
    // spelled out because a string built from the bare literal would end at the zero byte.
    file("x.bed", std::string("\x6c\x1b\x01\x00", 4) + kBed.substr(3));
    // m1 and m2 read as before, which shows that m0's byte was passed over and not taken for m1's.
    // Person b, not in the keep file, stays in the family but untyped: C/T at m2 has become "-".
    EXPECT_EQ(bed(two), "m1: a=A/A b=- c=A/G\nm2: a=T/T b=- c=C/C\n");
}

// More persons than the reader decodes at a time (and not a whole number of bytes a marker)
// read as the same study written as text.
TEST_F(BinaryLayouts, ManyPersonsReadAsTheSameStudyAsText) {
    // 150 persons at four a byte need 38 bytes a marker, and the last byte holds only two.
    constexpr int kPersons = 150;
    // Indexed by the two-bit code, so the text and the packed file are made from the same number.
    const char* const kText[] = {"A A", "0 0", "A G", "G G"};
    std::string fam, ped, packed("\x6c\x1b\x01", 3);
    std::vector<std::string> genotypes(kPersons);
    for (int m = 0; m < 3; ++m) {
        // The block starts as zeros because the codes are put in with OR, which can only set bits.
        std::string block((kPersons + 3) / 4, '\0');
        for (int i = 0; i < kPersons; ++i) {
            // The i / 5 term breaks the repeat after four persons that would make all bytes of a
            // marker alike, and m * 3 makes the markers differ. Person 6 at marker 1 gets (42 + 3
            // + 1) % 4 = 2, which is A G.
            const int code = (i * 7 + m * 3 + i / 5) % 4;
            // The first person of a byte takes its lowest two bits. Person 6 goes into byte 1,
            // shifted by 4.
            block[i / 4] = static_cast<char>(block[i / 4] | code << (2 * (i % 4)));
            genotypes[i] += std::string("  ") + kText[code];
        }
        packed += block;
    }
    for (int i = 0; i < kPersons; ++i) {
        // Three persons a family make 50 families, all founders, with the sexes alternating. The
        // same line opens both the .fam and the .ped, so the two studies can differ only in how
        // genotypes are stored.
        const std::string person = "F" + std::to_string(i / 3) + " p" + std::to_string(i) +
                                   " 0 0 " + std::to_string(1 + i % 2) + " -9";
        fam += person + "\n";
        ped += person + genotypes[i] + "\n";
    }
    const std::string bim = "1 m1 0 100 A G\n1 m2 0 200 A G\n1 m3 0 300 A G\n";
    file("x.bim", bim);
    file("x.fam", fam);
    file("x.bed", packed);
    file("t.map", "1 m1 0 100\n1 m2 0 200\n1 m3 0 300\n");
    file("t.ped", ped);
    readers::Warnings warnings;
    const std::string text = outcome(readers::read_plink(path("t"), {}, warnings));
    // The text study is the yardstick for the packed one, so it must first prove to be genotypes
    // and not an error message.
    ASSERT_EQ(text.substr(0, 3), "m1:") << text;
    EXPECT_EQ(bed(), text);
}

TEST_F(BinaryLayouts, RefusesWhatIsNotTheirLayout) {
    // One set of three files and the whole text that bed() must return for it.
    struct Case {
        const char* what;
        std::string bim;
        std::string fam;
        std::string bed;
        std::string message;
    };
    // The right size is 3 leading bytes plus 2 markers of one byte each, so 5; the first two cases
    // miss it by one either way. The "#!" file is also too short, yet its message is about the
    // leading bytes, so those must be checked before the size.
    const std::vector<Case> cases = {
        {"a .bed of another size", kBim, kTrio, kBed + std::string(1, '\0'),
         "x.bed: 6 bytes, where the 2 markers of x.bim and the 3 persons of x.fam make 5\n"},
        {"a .bed cut short", kBim, kTrio, kBed.substr(0, 4),
         "x.bed: 4 bytes, where the 2 markers of x.bim and the 3 persons of x.fam make 5\n"},
        {"an individual-major .bed", kBim, kTrio, std::string("\x6c\x1b\x00\x24\x0b", 5),
         "x.bed: individual-major, which is not read: write it SNP-major (plink --bfile " +
             path("x") + " --make-bed --out NEWPREFIX)\n"},
        {"no .bed", kBim, kTrio, "#!\n",
         "x.bed: not a PLINK 1 binary genotype file (it does not start with the bytes 6c 1b)\n"},
        {"a .bim line of five columns", "1 m1 0 100 A\n1 m2 0 200 C T\n", kTrio, kBed,
         "x.bim:1: expected chromosome, marker, centimorgans, base-pair position and two "
         "alleles\n"},
        {"a .fam line of five columns", kBim, "F a 0 0 1\nF b 0 0 2 -9\nF c a b 1 -9\n", kBed,
         "x.fam:1: 5 columns, where family, person, father, mother, sex and phenotype make 6\n"},
    };
    for (const Case& c : cases) {
        file("x.bim", c.bim);
        file("x.fam", c.fam);
        file("x.bed", c.bed);
        std::string expected = c.message;
        // The advice in the individual-major message holds a full path. outcome() strips the
        // directory from what was read, so it is stripped from the expected text as well.
        for (std::size_t at; (at = expected.find(dir_.string() + "/")) != std::string::npos;) {
            expected.erase(at, dir_.string().size() + 1);
        }
        EXPECT_EQ(bed(), expected) << c.what;
    }
}

TEST_F(BinaryLayouts, ReadsTheCallsOfAVcf) {
    file("x.fam", kTrio + "G d 0 0 2 -9\n");
    // The samples stand in another order than the family file, so they must be matched by label.
    // Allele 0 is REF and the ALT alleles count from 1: at m1, c's 1|2 is G/TT and a's 2/2 is
    // TT/TT. The second record has no ID and is named by its position, 1:200. On the X, c's
    // haploid 1 reads as T/T, while the heterozygous call of a, a man, is set missing.
    file("x.vcf", vcf_header("c\tzz\ta\tb\tyy") +
                      "1\t100\tm1\tA\tG,TT\t.\t.\t.\tGT\t1|2\t0/0\t2/2\t./.\t.\n"
                      "1\t200\t.\tC\tT\t.\t.\t.\tGT:DP\t0/1:3\t0/0\t.\t1/0:4\t0\n"
                      "X\t300\tx1\tC\tT\t.\t.\t.\tGT\t1\t0\t0/1\t0/1\t0/0\n");
    std::vector<std::string> said;
    EXPECT_EQ(vcf("x.vcf", &said),
              "m1: a=TT/TT b=- c=G/TT d=-\n1:200: a=- b=C/T c=C/T d=-\nx1: a=- b=C/T c=T/T d=-\n");
    EXPECT_EQ(said, (std::vector<std::string>{
                        "x.vcf: 2 samples not in " + path("x.fam") + " left out",
                        "x.fam: 1 person without a sample in " + path("x.vcf") + ", left untyped",
                        "x.vcf:9: marker x1: the heterozygous X call of 1 man set missing",
                        "x.vcf: the positions are POS in base pairs, 1 Mb counted as 1 cM (a map "
                        "in cM may be given with --map FILE)",
                        "x.fam: the allele frequencies of 3 markers are counted over 2 "
                        "independent persons, fewer than 20: true relatives may look unrelated "
                        "(give the population's frequencies with -f FREQFILE)",
                    }));
}

TEST_F(BinaryLayouts, RefusesAVcfItCannotRead) {
    struct Case {
        const char* what;
        std::string fam;
        std::string vcf;
        std::string message;
    };
    // The expected text has no directory, as outcome() removes it. In the allele case REF and one
    // ALT make two alleles, numbered 0 and 1, so 2 is past the end. The last case cuts ten
    // characters, the FORMAT and sample columns with their tabs and the line end, so the header
    // stops at INFO.
    const std::vector<Case> cases = {
        {"no GT in the header", kTrio,
         vcf_header("a\tb\tc", false) + "1\t1\tm\tA\tG\t.\t.\t.\tDP\t1\t2\t3\n",
         "x.vcf: no GT field: the header has no ##FORMAT=<ID=GT,...> line\n"},
        {"a record without GT", kTrio,
         vcf_header("a\tb\tc") + "1\t1\tm\tA\tG\t.\t.\t.\tDP\t1\t2\t3\n",
         "x.vcf:7: no GT field in the record\n"},
        {"a sample line cut short", kTrio,
         vcf_header("a\tb\tc") + "1\t1\tm\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\n",
         "x.vcf:7: a line cut short: fewer columns than the 3 samples of the header\n"},
        {"a person label twice in the .fam", kTrio + "G a 0 0 2 -9\n",
         vcf_header("a\tb\tc") + "1\t1\tm\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t0/0\n",
         "x.fam:4: person a is listed again (first on line 1): the samples of x.vcf are matched "
         "by person label\n"},
        {"a woman's haploid call", kTrio,
         vcf_header("a\tb\tc") + "X\t1\tm\tA\tG\t.\t.\t.\tGT\t0\t1\t0\n",
         "x.vcf:7: sample b: a haploid call, where two alleles are expected (only a man's call "
         "on the X may be haploid)\n"},
        {"an allele past the record's", kTrio,
         vcf_header("a\tb\tc") + "1\t1\tm\tA\tG\t.\t.\t.\tGT\t0/0\t0/2\t0/0\n",
         "x.vcf:7: sample b: allele 2, where the record has 2\n"},
        {"a marker twice", kTrio,
         vcf_header("a\tb\tc") + "1\t1\tm\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t0/0\n"
                                 "1\t2\tm\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t0/0\n",
         "x.vcf:8: marker m is listed again (first on line 7)\n"},
        {"a record cut short after POS, without an ID", kTrio, vcf_header("a\tb\tc") + "1\t100\n",
         "x.vcf:7: no GT field in the record\n"},
        {"a text file", kTrio, "F a 0 0 1 1 A A\n", "x.vcf: not a VCF or BCF file\n"},
        {"no sample columns", kTrio, vcf_header("a").substr(0, vcf_header("a").size() - 10) + "\n",
         "x.vcf: no sample columns\n"},
    };
    // Both files are rewritten for each case, so no case sees the family file of the one before.
    for (const Case& c : cases) {
        file("x.fam", c.fam);
        file("x.vcf", c.vcf);
        std::string message = vcf("x.vcf");
        for (std::size_t at; (at = message.find(dir_.string() + "/")) != std::string::npos;) {
            message.erase(at, dir_.string().size() + 1);
        }
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST_F(BinaryLayouts, AGenotypeFileGivenAsTextIsNamed) {
    // The file is called x.ped each time, so only its first bytes can tell the reader what it was
    // given. Literals with a length are built that way so that a zero byte stays in.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\x1f\x8b\x08\x04", 4),
         "a gzip-compressed file (a bgzipped VCF?), where text is expected: read it with --vcf "
         "FILE --fam FAMFILE"},
        {"BCF\x02\x02",
         "a BCF file, where text is expected: read it with --vcf FILE --fam FAMFILE"},
        {"##fileformat=VCFv4.2\n",
         "a VCF file, where a pedigree file is expected: read it with --vcf FILE --fam FAMFILE"},
        {std::string("\x6c\x1b\x01\x00", 4),
         "a PLINK binary .bed file, where text is expected: read PREFIX.bed, PREFIX.bim and "
         "PREFIX.fam with --bfile PREFIX"},
    };
    for (const auto& [bytes, message] : cases) {
        file("x.ped", bytes);
        readers::Warnings warnings;
        // No other file is written, so the refusal has to come from the pedigree file alone.
        EXPECT_EQ(outcome(readers::read_pre_makeped(path("x.ped"), {}, warnings)),
                  "x.ped: " + message + "\n");
    }
}

}  // namespace

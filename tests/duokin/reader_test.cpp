/*
 * Tests the way from a line of the pedigree file to a whole pedigree handed to the caller. A line
 * is scanned into ten integers and a remaining text, the text is cut down to the alleles, and
 * do_all_peds gathers neighbouring lines with the same pedigree number and passes each group to a
 * handler. A faulty line stops the reading with a fatal report that quotes it, after the pedigrees
 * completed before it have been handed over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree.h"
#include "support.h"

namespace duokin {
namespace {

using testing::fatal_report;
using testing::report_of;
using testing::text_stream;

// A ped of -1 stands for a line without a leading number. The rest is compared just when has_text
// is true.
struct ScanCase {
    const char* line;
    std::int32_t ped;
    bool has_text;
    const char* rest;
};

TEST(ScanPersonLine, ReadsTenIntegersAndTheRestOfTheLine) {
    // Scanning stops at the first thing that is no integer: "1.5" gives 1 as the tenth number and
    // leaves ".5 rest", and an x in third place leaves the pedigree number 4 but no text. Blanks
    // before the text and the newline are dropped, a carriage return is kept. A written -1 gives
    // the same ped as an empty line.
    const ScanCase cases[] = {
        {" 1  2  0  0  3  0  0  1  0  1  1 2  Ped: 1 Per: 2\n", 1, true, "1 2  Ped: 1 Per: 2"},
        {"7 1 0 0 0 0 0 2 0 1\t a b\r\n", 7, true, "a b\r"},
        {"+3 -1 0 0 0 0 0 2 0 1 x", 3, true, "x"},
        {"1 2 3 4 5 6 7 8 9 1.5 rest\n", 1, true, ".5 rest"},
        {"1 2 3 4 5 6 7 8 9 10\n", 1, false, ""},
        {"1 2 3 4 5 6 7 8 9 10   \n", 1, false, ""},
        {"4 2 3 4 5 6 7 8 9\n", 4, false, ""},
        {"4 2 x 4 5 6 7 8 9 10 a\n", 4, false, ""},
        {"\n", -1, false, ""},
        {"   \t\n", -1, false, ""},
        {"", -1, false, ""},
        {"Ped 1 2 3\n", -1, false, ""},
        {"-1 2 0 0 0 0 0 1 0 1 1 1\n", -1, true, "1 1"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.line);
        const ScannedLine scanned = scan_person_line(c.line);
        EXPECT_EQ(scanned.person.ped, c.ped);
        EXPECT_EQ(scanned.has_text, c.has_text);
        if (c.has_text) {
            EXPECT_EQ(scanned.person.alleles, c.rest);
        }
        EXPECT_FALSE(scanned.out_of_range);
    }
}

TEST(ScanPersonLine, KeepsEveryColumn) {
    const Person p = scan_person_line("1 2 3 4 5 6 7 8 9 10 a\n").person;
    // Ten different values, so that two swapped columns cannot go unnoticed.
    EXPECT_EQ(std::vector<int>({p.ped, p.id, p.father, p.mother, p.first_child, p.next_patsib,
                                p.next_matsib, p.sex, p.proband, p.affection}),
              std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ScanPersonLine, FlagsIntegersBeyond32Bits) {
    // Both ends of the 32-bit range still fit; one above the upper end does not. The last line
    // puts the oversized number in the tenth column, so the check must reach beyond the first.
    EXPECT_FALSE(scan_person_line("2147483647 -2147483648 0 0 0 0 0 1 0 1 a").out_of_range);
    EXPECT_TRUE(scan_person_line("2147483648 1 0 0 0 0 0 1 0 1 a").out_of_range);
    EXPECT_TRUE(scan_person_line("1 1 0 0 0 0 0 1 0 -99999999999 a").out_of_range);
}

TEST(CutAlleleText, CutsAtTheFirstPedTail) {
    // The tail starts at a blank followed by "Ped:", and just that one blank goes with it, so two
    // blanks leave "1 2 " with one. A tab before it, or no gap at all, does not make a tail.
    // Without a tail, white space at the end is trimmed, the carriage return included.
    const std::pair<const char*, const char*> cases[] = {
        {"1 2 Ped: 1 Per: 2", "1 2"},
        {"1 2  Ped: 1 Per: 2", "1 2 "},
        {"1 2 Ped: 1 Ped: 2", "1 2"},
        {"1 2\tPed: 1", "1 2\tPed: 1"},
        {"1 2", "1 2"},
        {"1 2  \r", "1 2"},
        {"1 2Ped: x", "1 2Ped: x"},
    };
    for (const auto& [rest, alleles] : cases) {
        EXPECT_EQ(cut_allele_text(rest), std::optional<std::string>(alleles)) << rest;
    }
    // Nothing stands before the tail, so there are no alleles, which is different from an empty
    // text.
    EXPECT_EQ(cut_allele_text("Ped: 1 Per: 2"), std::nullopt);
}

// Records the pedigrees handed over: their sizes, first persons and allele texts.
struct Recorder {
    std::vector<std::vector<Person>> pedigrees;
    PedigreeHandler handler() {
        // Copies the persons, so the record does not depend on how long the span stays valid after
        // the call.
        return [this](std::span<const Person> persons) {
            pedigrees.emplace_back(persons.begin(), persons.end());
        };
    }
    std::vector<std::size_t> sizes() const {
        std::vector<std::size_t> out;
        for (const auto& p : pedigrees) out.push_back(p.size());
        return out;
    }
};

// The two blanks before "Ped:" are the reason why allele texts read back from these lines end in
// one blank.
std::string person(int ped, int id, const std::string& alleles = "1 2") {
    return std::to_string(ped) + " " + std::to_string(id) + " 0 0 0 0 0 1 0 1 " + alleles +
           "  Ped: " + std::to_string(ped) + " Per: " + std::to_string(id) + "\n";
}

TEST(DoAllPeds, GroupsRunsOfEqualPedigreeNumbers) {
    // Groups are runs of neighbouring lines: pedigree 1 coming back after pedigree 2 forms a new
    // group, giving 2, 1, 1. A blank line, a -1 or a line of words ends the reading, so the
    // persons after it are not counted, but the group gathered so far is still handed over. A last
    // line without a newline counts in full.
    const struct {
        std::string file;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"", {}},
        {person(1, 1) + person(1, 2) + person(1, 3) + person(2, 1) + person(2, 2), {3, 2}},
        {person(1, 1) + person(1, 2) + person(2, 1) + person(1, 3), {2, 1, 1}},
        {person(5, 1), {1}},
        {person(1, 1) + person(1, 2).substr(0, person(1, 2).size() - 1), {2}},
        {person(1, 1) + "\n" + person(1, 2) + person(2, 1), {1}},
        {person(1, 1) + "-1 2 0 0 0 0 0 1 0 1 a\n" + person(1, 2), {1}},
        {person(1, 1) + "end of the family list\n" + "this is not read", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Recorder recorder;
        const File in = text_stream(c.file);
        // The result is 1 even for an empty file.
        EXPECT_EQ(do_all_peds(in.get(), recorder.handler()), 1);
        EXPECT_EQ(recorder.sizes(), c.sizes);
    }
}

TEST(DoAllPeds, HandsOverPersonsWithTheirAlleleTexts) {
    Recorder recorder;
    const File in = text_stream(person(1, 11, "1 3") + person(1, 12, "2 4") + person(2, 13, "4 4"));
    do_all_peds(in.get(), recorder.handler());
    ASSERT_EQ(recorder.pedigrees.size(), 2u);
    EXPECT_EQ(recorder.pedigrees[0][1].id, 12);
    EXPECT_EQ(recorder.pedigrees[0][0].alleles, "1 3 ");
    EXPECT_EQ(recorder.pedigrees[0][1].alleles, "2 4 ");
    EXPECT_EQ(recorder.pedigrees[1][0].ped, 2);
    EXPECT_EQ(recorder.pedigrees[1][0].id, 13);
    EXPECT_EQ(recorder.pedigrees[1][0].alleles, "4 4 ");
}

TEST(DoAllPeds, ReportsTheLineWithoutAllelesAfterThePedigreeBefore) {
    // Nine integers, one short of the ten columns; the loop adds a line with a tail but no
    // alleles, and one that ends right after the tenth number.
    const std::string bad = "2 1 0 0 0 0 0 1 0\n";
    for (const std::string& line : {bad, std::string("2 1 0 0 0 0 0 1 0 1 Ped: 2 Per: 1\n"),
                                    std::string("2 1 0 0 0 0 0 1 0 1\r\n")}) {
        Recorder recorder;
        const File in = text_stream(person(1, 1) + person(1, 2) + line + person(3, 1));
        EXPECT_EQ(fatal_report([&] { do_all_peds(in.get(), recorder.handler()); }),
                  report_of("Could not read alleles from this line:\n", line));
        // Pedigree 1 is complete once the faulty line is reached and gets handed over; pedigree 3
        // behind it is not read.
        EXPECT_EQ(recorder.sizes(), std::vector<std::size_t>({2}));
    }
}

TEST(DoAllPeds, RefusesMoreThan999PersonsInOnePedigree) {
    std::string file;
    for (int id = 1; id <= 999; ++id) file += person(1, id);
    // The same 999 persons are followed once by a new pedigree, which is accepted, and once by a
    // thousandth person, which is not.
    for (const bool one_more : {false, true}) {
        Recorder recorder;
        const std::string extra = person(1, 1000);
        const File in = text_stream(file + (one_more ? extra : person(2, 1)));
        if (!one_more) {
            do_all_peds(in.get(), recorder.handler());
            EXPECT_EQ(recorder.sizes(), std::vector<std::size_t>({999, 1}));
            continue;
        }
        EXPECT_EQ(
            fatal_report([&] { do_all_peds(in.get(), recorder.handler()); }),
            report_of("A pedigree may hold at most 999 persons; this line is one more:\n", extra));
        // The overfull pedigree is not handed over in part.
        EXPECT_TRUE(recorder.pedigrees.empty());
    }
}

TEST(DoAllPeds, RefusesLinesLongerThanTheBuffer) {
    const auto line_of = [](std::size_t length) {
        std::string line = "2 1 0 0 0 0 0 1 0 1 1 2";
        // The 13 is the length of the closing " Ped: 2 Per:" with its newline, so blanks fill the
        // line to exactly the length asked for.
        line += std::string(length - line.size() - 13, ' ') + " Ped: 2 Per:\n";
        EXPECT_EQ(line.size(), length);
        return line;
    };
    Recorder fits;
    const File in = text_stream(person(1, 1) + line_of(1999) + person(3, 1));
    do_all_peds(in.get(), fits.handler());
    EXPECT_EQ(fits.sizes(), std::vector<std::size_t>({1, 1, 1}));
    // The ten one-digit columns and their blanks take 20 characters, so the alleles run from there
    // to the tail: 1986 - 20 = 1966.
    EXPECT_EQ(fits.pedigrees[1][0].alleles.size(), line_of(1999).find(" Ped:") - 20);

    // The newline counts, so 2000 is the first length refused. The report quotes the first 80
    // characters.
    for (const std::size_t length : {2000, 5000}) {
        Recorder recorder;
        const std::string line = line_of(length);
        const File too_long = text_stream(person(1, 1) + line + person(3, 1));
        EXPECT_EQ(fatal_report([&] { do_all_peds(too_long.get(), recorder.handler()); }),
                  report_of("Line longer than 1999 characters:\n", line.substr(0, 80) + "...\n"));
        EXPECT_EQ(recorder.sizes(), std::vector<std::size_t>({1}));
    }
}

TEST(DoAllPeds, RefusesAZeroByte) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the string. The report quotes the line up to that
    // byte.
    const std::string line = "2 1 0 0 0 0 0 1 0 1 1\0 2 Ped: 2\n"s;
    Recorder recorder;
    const File in = text_stream(person(1, 1) + line);
    EXPECT_EQ(fatal_report([&] { do_all_peds(in.get(), recorder.handler()); }),
              report_of("A zero byte stands in this line:\n", "2 1 0 0 0 0 0 1 0 1 1"));
    EXPECT_EQ(recorder.sizes(), std::vector<std::size_t>({1}));
}

TEST(DoAllPeds, RefusesNumbersBeyond32Bits) {
    // 4294967297 is 2^32 + 1, which would turn into a harmless-looking 1 if it were cut to 32
    // bits.
    const std::string line = "1 1 0 0 0 0 0 1 0 4294967297 1 2 Ped: 1\n";
    Recorder recorder;
    const File in = text_stream(line);
    EXPECT_EQ(fatal_report([&] { do_all_peds(in.get(), recorder.handler()); }),
              report_of("A number does not fit 32 bits in this line:\n", line));
}

}  // namespace
}  // namespace duokin

/*
 * Checks how pedigrees are split into connected parts, warned about, limited in size and linked by
 * position. Two helpers run text through read_text and check_structure: one returns the faults or
 * warnings as a single string, the other the names in the pedigrees to be written. Both results
 * depend on file order, which decides how parts are numbered and which person stands for a part.
 * The last test passes a pedigree straight to link_pedigree and compares the pointers of each
 * person.
 */
#include "structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace preduokin {

// Shows a person's pointers when a comparison fails.
void PrintTo(const Links& l, std::ostream* out) {
    *out << '{' << l.father << ' ' << l.mother << ' ' << l.first_child << ' ' << l.next_patsib
         << ' ' << l.next_matsib << '}';
}

}  // namespace preduokin

namespace {

using preduokin::Links;
using preduokin_test::joined;
using preduokin_test::read_text;

// The faults found, or when there are none the warnings, each line "warning: ...".
std::string structure_faults(const char* text) {
    std::vector<std::string> messages;
    const std::vector<preduokin::Pedigree> pedigrees = read_text(text, messages);
    // A fault in reading would leave no pedigrees to check, so it is reported here and not
    // mistaken for a sound structure.
    EXPECT_EQ(joined(messages), "") << text;
    preduokin::Faults faults("ped.txt");
    const preduokin::Structure structure = preduokin::check_structure(pedigrees, faults);
    // Faults hide the warnings; the prefix added below keeps the two kinds apart in the expected
    // texts.
    if (!faults.none()) return joined(faults.messages());
    std::vector<std::string> warnings;
    for (const std::string& warning : structure.warnings) warnings.push_back("warning: " + warning);
    return joined(warnings);
}

// The pedigrees written, one line each: its name and its persons.
std::string written(const char* text) {
    std::vector<std::string> messages;
    const std::vector<preduokin::Pedigree> pedigrees = read_text(text, messages);
    preduokin::Faults faults("ped.txt");
    std::string out;
    // The parts of a split pedigree keep its name, so one name can begin several lines.
    for (const preduokin::Pedigree& p : preduokin::check_structure(pedigrees, faults).pedigrees) {
        out += p.name + ":";
        for (const preduokin::PersonLine& person : p.persons) out += " " + person.name;
        out += "\n";
    }
    return out;
}

struct StructureCase {
    // Names the case in a failure report.
    const char* what;
    const char* text;
    // Empty when the text must give neither a fault nor a warning.
    const char* messages;
};

// Two brothers s1, s2 married to two sisters t1, t2, each couple with a child.
constexpr const char* kDoubleFirstCousins =
    "f a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\nf c 0 0 1 1 0 0\nf d 0 0 2 1 0 0\n"
    "f s1 a b 1 1 0 0\nf s2 a b 1 1 0 0\nf t1 c d 2 1 0 0\nf t2 c d 2 1 0 0\n"
    "f k1 s1 t1 1 1 0 0\nf k2 s2 t2 1 1 0 0\n";

TEST(Structure, WarnsOfEachSplitAndLoop) {
    // Persons are joined through parenthood alone. In the case of two parts, e seems separate
    // until g, the child of e and b, ties him to the family of a, which leaves d by himself. In
    // the last case pedigree g comes first and takes number 1, so the parts of f become 2 and 3.
    const StructureCase cases[] = {
        {"a sound family, a lone person and a parent listed after the child",
         "f c a b 1 1 0 0\nf a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\ng x 0 0 1 1 0 0\n", ""},
        {"two parts",
         "f a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\nf c a b 1 1 0 0\nf d 0 0 1 1 0 0\n"
         "f e 0 0 1 1 0 0\nf g e b 2 1 0 0\n",
         "warning: pedigree f falls into 2 parts that no parenthood joins, written as pedigrees 1 "
         "to 2 of duokin.ped; the first person of each: a (line 1), d (line 4)"},
        {"a marriage loop", kDoubleFirstCousins,
         "warning: pedigree f has a marriage or consanguinity loop through persons t2, s2, s1, "
         "t1; only duokin --engine builtin analyses it"},
        {"a consanguinity loop",
         "f a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\nf s a b 1 1 0 0\nf d a b 2 1 0 0\n"
         "f x s d 1 1 0 0\n",
         "warning: pedigree f has a marriage or consanguinity loop through persons d, s; only "
         "duokin --engine builtin analyses it"},
        {"two loops: a sib mating and, below it, a marriage of the child with his cousin",
         "f a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\nf s a b 1 1 0 0\nf d a b 2 1 0 0\n"
         "f x s d 1 1 0 0\nf y a b 2 1 0 0\nf z 0 0 1 1 0 0\nf q z y 2 1 0 0\n"
         "f r x q 1 1 0 0\n",
         "warning: pedigree f has 2 marriage or consanguinity loops, through persons d, s; q, y, "
         "s, x; only duokin --engine builtin analyses it"},
        {"a part with a loop after a lone person; the split is noted before the loop",
         "g u 0 0 1 1 0 0\nf a 0 0 1 1 0 0\nf b 0 0 2 1 0 0\nf w 0 0 2 1 0 0\n"
         "f s a b 1 1 0 0\nf d a b 2 1 0 0\nf x s d 1 1 0 0\n",
         "warning: pedigree f falls into 2 parts that no parenthood joins, written as pedigrees 2 "
         "to 3 of duokin.ped; the first person of each: a (line 2), w (line 4)\n"
         "warning: pedigree f has a marriage or consanguinity loop through persons d, s; only "
         "duokin --engine builtin analyses it"},
    };
    for (const StructureCase& c : cases) {
        EXPECT_EQ(structure_faults(c.text), c.messages) << c.what;
    }
}

TEST(Structure, WritesEachPartAsAPedigreeInTheOrderOfItsFirstPerson) {
    EXPECT_EQ(written("f c a b 1 1 0 0\ng x 0 0 1 1 0 0\nf w 0 0 2 1 0 0\nf a 0 0 1 1 0 0\n"
                      "f b 0 0 2 1 0 0\nf k v w 1 1 0 0\nf v 0 0 1 1 0 0\nf l 0 0 1 1 0 0\n"),
              "f: c a b\nf: w k v\nf: l\ng: x\n");
}

TEST(Structure, TakesNineHundredNinetyNinePersonsAPedigree) {
    std::string text = "f p0 0 0 1 1 0 0\nf q0 0 0 2 1 0 0\n";
    // Two parents and the children 3 to 999 make 2 + 997 = 999 persons, the most that is accepted.
    for (int k = 3; k <= 999; ++k) text += "f c" + std::to_string(k) + " p0 q0 1 1 0 0\n";
    EXPECT_EQ(structure_faults(text.c_str()), "");
    // Kept before the 1000th person is added, so that the second half can start again from a full
    // pedigree.
    const std::string full = text;
    text += "f last p0 q0 2 1 0 0\n";
    EXPECT_EQ(structure_faults(text.c_str()),
              "ped.txt:1000: person last is the 1000th of pedigree f; duokin takes at most 999 a "
              "pedigree");
    // The limit holds for each pedigree written: a part of its own leaves room.
    text = full + "f lone 0 0 2 1 0 0\n";
    EXPECT_EQ(structure_faults(text.c_str()),
              "warning: pedigree f falls into 2 parts that no parenthood joins, written as "
              "pedigrees 1 to 2 of duokin.ped; the first person of each: p0 (line 1), lone (line "
              "1000)");
    text += "f last p0 q0 2 1 0 0\n";
    EXPECT_EQ(structure_faults(text.c_str()),
              "ped.txt:1001: person last is the 1000th of the part of pedigree f that p0 (line 1) "
              "is in; duokin takes at most 999 a pedigree");
}

// Children before parents; the father has children with two mothers, so paternal and maternal
// sib chains differ.
TEST(Structure, LinksPersonsByFilePosition) {
    std::vector<std::string> messages;
    const std::vector<preduokin::Pedigree> pedigrees = read_text(
        "f k1 a b 1 1 0 0\nf k2 a c 2 1 0 0\nf k3 a b 1 1 0 0\nf a 0 0 1 1 0 0\n"
        "f b 0 0 2 1 0 0\nf c 0 0 2 1 0 0\nf k4 a c 2 1 0 0\n",
        messages);
    ASSERT_EQ(joined(messages), "");
    // Each entry holds father, mother, first child, next child of the same father and next child
    // of the same mother, as positions counted from 1, with 0 for none. The father's chain runs 1,
    // 2, 3, 7 through all four children. The chain of b runs 1, 3 and that of c 2, 7, so k1 points
    // to 2 on the father's side but to 3 on the mother's. Both a and b have 1 as first child, and
    // c has 2.
    const std::vector<Links> expected = {
        {4, 5, 0, 2, 3}, {4, 6, 0, 3, 7}, {4, 5, 0, 7, 0}, {0, 0, 1, 0, 0},
        {0, 0, 1, 0, 0}, {0, 0, 2, 0, 0}, {4, 6, 0, 0, 0},
    };
    EXPECT_EQ(preduokin::link_pedigree(pedigrees[0]), expected);
}

}  // namespace

/*
 * Checks that genotypes are judged over a whole family, where parents and children taken three at
 * a time would raise no objection. The text of a case is read into a pedigree, check_genotypes
 * runs on it, and the joined messages are compared with the expected text, empty where the data
 * can be true.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker.h"
#include "support.h"

namespace {

using preduokin_test::joined;
using preduokin_test::read_text;

struct EliminationCase {
    const char* what;
    bool x_linked;
    const char* text;
    const char* messages;
};

TEST(Elimination, FindsWhatNoTrioShowsAlone) {
    // An untyped parent can supply at most two alleles. In the first case parents 1 3 and 2 4
    // explain the four children; with a mother 1 1, children 1 2, 1 3 and 1 4 would need 2, 3 and
    // 4 from the father. The untyped son of two 1 1 parents must himself be 1 1, so he cannot give
    // a 3. On the X, a father 1 1 gives his daughters the 1, so the mother must supply their other
    // alleles and the son's: 2 and 3 fit, while 2, 3 and 4 do not.
    const EliminationCase cases[] = {
        {"untyped parents of four alleles", false,
         "f d 0 0 1 1 0 0\nf m 0 0 2 1 0 0\n"
         "f a d m 1 1 1 2\nf b d m 2 1 3 4\nf c d m 1 1 1 4\nf e d m 2 1 3 2\n",
         ""},
        {"an untyped father of a sibship of four alleles", false,
         "f d 0 0 1 1 0 0\nf m 0 0 2 1 1 2\nf a d m 1 1 1 3\nf b d m 2 1 2 4\n", ""},
        {"an untyped grandparent generation", false,
         "f g1 0 0 1 1 0 0\nf g2 0 0 2 1 0 0\nf g3 0 0 1 1 0 0\nf g4 0 0 2 1 0 0\n"
         "f d g1 g2 1 1 0 0\nf m g3 g4 2 1 1 2\nf a d m 1 1 1 3\nf b d m 2 1 2 3\n"
         "f u g1 g2 1 1 4 5\n",
         ""},
        {"a sibship needing four alleles of the untyped father", false,
         "f d 0 0 1 1 0 0\nf m 0 0 2 1 1 1\n"
         "f a d m 1 1 1 2\nf b d m 2 1 1 3\nf c d m 1 1 1 4\n",
         "ped.txt: pedigree f: the genotypes of father d (0 0), mother m (1 1) and their "
         "children a (1 2), b (1 3), c (1 4) cannot all be true: no genotypes of the "
         "pedigree's untyped persons give them by Mendel's rules"},
        {"an untyped son of two homozygotes", false,
         "f g 0 0 1 1 1 1\nf h 0 0 2 1 1 1\nf s g h 1 1 0 0\nf w 0 0 2 1 2 2\n"
         "f c s w 2 1 3 2\n",
         "ped.txt: pedigree f: the genotypes of father s (0 0), mother w (2 2) and their "
         "child c (3 2) cannot all be true: no genotypes of the pedigree's untyped persons "
         "give them by Mendel's rules"},
        {"on the X, daughters and a son of an untyped mother", true,
         "f d 0 0 1 1 1 1\nf m 0 0 2 1 0 0\n"
         "f a d m 2 1 1 2\nf b d m 2 1 3 1\nf s d m 1 1 3 3\n",
         ""},
        {"on the X, three alleles from an untyped mother", true,
         "f d 0 0 1 1 1 1\nf m 0 0 2 1 0 0\n"
         "f a d m 2 1 1 2\nf b d m 2 1 3 1\nf s d m 1 1 4 4\n",
         "ped.txt: pedigree f: the genotypes of father d (1 1), mother m (0 0) and their "
         "children a (1 2), b (3 1), s (4 4) cannot all be true: no genotypes of the "
         "pedigree's untyped persons give them by Mendel's rules"},
    };
    for (const EliminationCase& c : cases) {
        std::vector<std::string> messages;
        readers::ReadOptions options;
        options.x_linked = c.x_linked;
        const std::vector<preduokin::Pedigree> pedigrees = read_text(c.text, messages, options);
        // The reader must accept the text without a message, so that a complaint can only come
        // from the check below. A failure here ends the test, and the later cases do not run.
        ASSERT_EQ(joined(messages), "") << c.what;
        preduokin::Faults faults("ped.txt");
        preduokin::check_genotypes(pedigrees.at(0), c.x_linked, faults);
        EXPECT_EQ(joined(faults.messages()), c.messages) << c.what;
    }
}

}  // namespace

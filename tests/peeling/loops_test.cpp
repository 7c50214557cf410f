// The builtin engine's core on looped and inbred pedigrees against the brute-force oracle,
// the published inbreeding coefficients, weights that would underflow, and the peels of a
// loopless pedigree one after another, which take the messages that the peel before left.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "ibd_engine.h"
#include "ibd_loops.h"
#include "oracle.h"

namespace {

using pedigree::IbdModel;
using pedigree::IbdPerson;
using pedigree::IbdSharing;

IbdPerson man(int father, int mother, std::array<int, 2> alleles = {0, 0}) {
    return {father, mother, true, alleles};
}

IbdPerson woman(int father, int mother, std::array<int, 2> alleles = {0, 0}) {
    return {father, mother, false, alleles};
}

IbdModel model_of(const std::vector<IbdPerson>& persons, std::span<const double> frequencies,
                  bool x_linked) {
    auto prepared = pedigree::prepare_model(persons, frequencies, x_linked);
    EXPECT_TRUE(std::holds_alternative<IbdModel>(prepared));
    return std::get<IbdModel>(std::move(prepared));
}

// The same pedigree with nobody typed and a marker of one allele: the expected case.
std::vector<IbdPerson> untyped(std::vector<IbdPerson> persons) {
    for (IbdPerson& p : persons) p.alleles = {1, 1};
    return persons;
}

// Grandparents 0 x 1; their son 2 and daughter 3 marry 4 and 5; the cousins 6 (of 2 x 4) and
// 7 (of 5 x 3) have the children 8 and 9.
const std::vector<IbdPerson> kCousinMarriage = {
    man(-1, -1),         woman(-1, -1), man(0, 1, {1, 2}), woman(0, 1),
    woman(-1, -1, {2, 3}), man(-1, -1),  man(2, 4),         woman(5, 3, {1, 3}),
    man(6, 7, {1, 1}),   woman(6, 7, {2, 3}),
};

// Brothers 4 and 5 (of 0 x 1) marry sisters 6 and 7 (of 2 x 3); their children 8 (of 4 x 6)
// and 9 (of 5 x 7) have the child 10.
const std::vector<IbdPerson> kDoubleFirstCousins = {
    man(-1, -1),      woman(-1, -1),       man(-1, -1),      woman(-1, -1),
    man(0, 1, {1, 2}), man(0, 1),          woman(2, 3),      woman(2, 3, {1, 1}),
    man(4, 6, {1, 2}), woman(5, 7),        woman(8, 9, {2, 2}),
};

// Three generations: the son 2 and daughter 3 of 0 x 1 have the son 4 and daughter 5.
const std::vector<IbdPerson> kSibMating = {
    man(-1, -1, {1, 2}), woman(-1, -1), man(0, 1), woman(0, 1, {1, 3}), man(2, 3, {1, 1}),
    woman(2, 3),
};

// The sib mating with a branch: 2 also has the child 7 by the founder 6. Of five alleles 5
// shows none (all are one allele for it) and 2 and its descendants not 3 and 5: the loop runs
// through lumped alleles.
const std::vector<IbdPerson> kSibMatingWithABranch = {
    man(-1, -1, {1, 2}), woman(-1, -1),     man(0, 1), woman(0, 1, {1, 3}), man(2, 3, {1, 1}),
    woman(2, 3),         woman(-1, -1, {4, 4}), woman(2, 6, {2, 4}),
};

// A cousin marriage on the X through two sisters, men written as homozygotes: the sisters 2
// and 3 (of 0 x 1) marry 4 and 5; the cousins 6 (of 4 x 2) and 7 (of 5 x 3) have 8 and 9,
// whose X genes may both come from 0 or from 1.
const std::vector<IbdPerson> kCousinMarriageOnX = {
    man(-1, -1),       woman(-1, -1),     woman(0, 1),       woman(0, 1, {1, 2}),
    man(-1, -1),       man(-1, -1),       man(4, 2, {1, 1}), woman(5, 3),
    man(6, 7, {2, 2}), woman(6, 7, {1, 2}),
};

void expect_oracle(const std::vector<IbdPerson>& persons, std::span<const double> frequencies,
                   bool x_linked, const char* name) {
    const auto truth = oracle::brute_force_sharing(persons, frequencies, x_linked);
    const IbdModel model = model_of(persons, frequencies, x_linked);
    const int n = static_cast<int>(persons.size());
    for (int second = 0; second < n; ++second) {
        const std::vector<IbdSharing> sharing = pedigree::sharing_with(model, second);
        for (int first = 0; first < n; ++first) {
            if (first == second) continue;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(sharing[first][k], truth[first][second][k], 1e-9)
                    << name << ": first " << first << ", second " << second << ", p[" << k
                    << "]";
            }
        }
    }
}

// The identity by descent counted gene by gene is the oracle's for every ordered pair, self
// pairs too, and the sharing given with it is the plain peel's to the last bit.
void expect_gene_oracle(const std::vector<IbdPerson>& persons, std::span<const double> frequencies,
                        bool x_linked, const char* name) {
    const auto truth = oracle::brute_force_gene_sharing(persons, frequencies, x_linked);
    const IbdModel model = model_of(persons, frequencies, x_linked);
    const int n = static_cast<int>(persons.size());
    for (int second = 0; second < n; ++second) {
        std::vector<pedigree::IbdGeneSharing> genes;
        const std::vector<IbdSharing> sharing = pedigree::sharing_with(model, second, {}, genes);
        EXPECT_EQ(sharing, pedigree::sharing_with(model, second)) << name << ", second " << second;
        for (int first = 0; first < n; ++first) {
            const pedigree::IbdGeneSharing& want = truth[first][second];
            const std::string where = std::string(name) + ": first " + std::to_string(first) +
                                      ", second " + std::to_string(second);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(genes[first].counts[k], want.counts[k], 1e-9)
                    << where << ", [" << k << "]";
            }
            EXPECT_NEAR(genes[first].kinship, want.kinship, 1e-9) << where << ", kinship";
        }
    }
}

// The branch of the sib mating is there for its lumped alleles: the oracle's case must have them.
TEST(LoopsAgreeWithTheOracle, RunThroughLumpedAlleles) {
    const std::vector<double> five = {0.1, 0.2, 0.3, 0.15, 0.25};
    const IbdModel model = model_of(kSibMatingWithABranch, five, false);
    EXPECT_TRUE(model.looped);
    EXPECT_EQ(model.stand_ins[5], (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(model.stand_ins[2], (std::vector<int>{0, 1, 2, 3, 2}));
}

TEST(LoopsAgreeWithTheOracle, ExpectedAndObserved) {
    const struct {
        const char* name;
        const std::vector<IbdPerson>& persons;
        std::vector<double> frequencies;
        bool x_linked;
    } cases[] = {
        {"first-cousin marriage", kCousinMarriage, {0.2, 0.3, 0.5}, false},
        {"double first cousins", kDoubleFirstCousins, {0.4, 0.6}, false},
        {"sib mating", kSibMating, {0.2, 0.3, 0.5}, false},
        {"sib mating with a branch", kSibMatingWithABranch, {0.1, 0.2, 0.3, 0.15, 0.25}, false},
        {"cousin marriage on the X", kCousinMarriageOnX, {0.4, 0.6}, true},
    };
    const std::vector<double> one_allele = {1.0};
    for (const auto& c : cases) {
        expect_oracle(untyped(c.persons), one_allele, c.x_linked, c.name);
        expect_oracle(c.persons, c.frequencies, c.x_linked, c.name);
        expect_gene_oracle(untyped(c.persons), one_allele, c.x_linked, c.name);
        expect_gene_oracle(c.persons, c.frequencies, c.x_linked, c.name);
    }
}

// The inbreeding coefficient F of a child: half the chance that its maternal gene is a copy
// of its father's, which is the child's p[2] with its father as second member, and half the
// kinship column of its parents.
TEST(InbreedingCoefficients, ThroughTheExpectedCase) {
    // Founders 0 x 1 have 2 and 3; 3 x 4 have 5; half sibs 2 (of 0 x 1) and 6 (of 0 x 7).
    const std::vector<IbdPerson> full_sibs = {man(-1, -1), woman(-1, -1), man(0, 1),
                                              woman(0, 1), man(2, 3)};
    const std::vector<IbdPerson> half_sibs = {man(-1, -1), woman(-1, -1), man(0, 1),
                                              woman(-1, -1), woman(0, 3), man(2, 4)};
    const struct {
        const char* name;
        std::vector<IbdPerson> persons;
        int child;
        double f;
    } cases[] = {
        {"child of first cousins", kCousinMarriage, 8, 1.0 / 16},
        {"child of double first cousins", kDoubleFirstCousins, 10, 1.0 / 8},
        {"child of half sibs", half_sibs, 5, 1.0 / 8},
        {"child of full sibs", full_sibs, 4, 1.0 / 4},
    };
    const std::vector<double> one_allele = {1.0};
    for (const auto& c : cases) {
        const IbdModel model = model_of(untyped(c.persons), one_allele, false);
        const int father = c.persons[c.child].father;
        const int mother = c.persons[c.child].mother;
        EXPECT_NEAR(pedigree::sharing_with(model, father)[c.child][2] / 2, c.f, 1e-12) << c.name;
        const IbdSharing parents = pedigree::sharing_with(model, mother)[father];
        EXPECT_NEAR((parents[1] / 2 + parents[2]) / 2, c.f, 1e-12) << c.name;
    }
    // A father first with his child by his sister: 0.625, where twice their kinship is 0.75.
    const IbdModel model = model_of(untyped(full_sibs), one_allele, false);
    const IbdSharing father_and_child = pedigree::sharing_with(model, 4)[2];
    EXPECT_NEAR(father_and_child[0], 0.0, 1e-12);
    EXPECT_NEAR(father_and_child[1], 0.75, 1e-12);
    EXPECT_NEAR(father_and_child[2], 0.25, 1e-12);
}

// Named pairs counted gene by gene, in both orders: the child of full sibs with his
// grandfather, his father and himself; the child of first cousins who is surely autozygous
// (homozygous for the allele that only founder 0 carries) with his untyped sister, who has his
// gene twice, once or not at all, 1/4, 1/2 and 1/4, where counting his genes that are copies of
// hers gives 3/4 for both; and on the X a man with himself, father and daughter, mother and son,
// and brothers, untyped and known to share their X.
TEST(GeneCounts, OfNamedPairs) {
    std::vector<IbdPerson> cousins_child = kCousinMarriage;
    for (IbdPerson& p : cousins_child) p.alleles = {0, 0};
    cousins_child[0].alleles = {1, 2};
    for (const int founder : {1, 4, 5}) cousins_child[founder].alleles = {2, 2};
    cousins_child[8].alleles = {1, 1};
    // Founders 0 x 1 have the daughter 2 and the sons 3 and 4.
    const std::vector<IbdPerson> on_x = {man(-1, -1), woman(-1, -1), woman(0, 1), man(0, 1),
                                         man(0, 1)};
    std::vector<IbdPerson> sharing_brothers = on_x;
    sharing_brothers[1].alleles = {1, 2};
    sharing_brothers[3].alleles = {1, 1};
    sharing_brothers[4].alleles = {1, 1};
    const struct {
        const char* name;
        std::vector<IbdPerson> persons;
        bool x_linked;
        int first, second;
        IbdSharing counts;
        double kinship;
    } cases[] = {
        {"sibs' child, grandfather", untyped(kSibMating), false, 4, 0, {0.25, 0.625, 0.125}, 0.25},
        {"sibs' child, father", untyped(kSibMating), false, 4, 2, {0.0, 0.75, 0.25}, 0.375},
        {"sibs' child, himself", untyped(kSibMating), false, 4, 4, {0.0, 0.0, 1.0}, 0.625},
        {"child of first cousins, his sister", cousins_child, false, 8, 9, {0.25, 0.5, 0.25}, 0.5},
        {"man on the X, himself", untyped(on_x), true, 0, 0, {0.0, 0.0, 1.0}, 1.0},
        {"father and daughter on the X", untyped(on_x), true, 0, 2, {0.0, 1.0, 0.0}, 0.5},
        {"mother and son on the X", untyped(on_x), true, 1, 3, {0.0, 1.0, 0.0}, 0.5},
        {"father and son on the X", untyped(on_x), true, 0, 3, {1.0, 0.0, 0.0}, 0.0},
        {"brothers on the X", untyped(on_x), true, 3, 4, {0.5, 0.0, 0.5}, 0.5},
        {"brothers sharing their X", sharing_brothers, true, 3, 4, {0.0, 0.0, 1.0}, 1.0},
    };
    const std::vector<double> two = {0.3, 0.7};
    for (const auto& c : cases) {
        const IbdModel model = model_of(c.persons, two, c.x_linked);
        for (const auto& [first, second] :
             {std::pair(c.first, c.second), std::pair(c.second, c.first)}) {
            std::vector<pedigree::IbdGeneSharing> genes;
            pedigree::sharing_with(model, second, {}, genes);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(genes[first].counts[k], c.counts[k], 1e-12)
                    << c.name << ", [" << k << "]";
            }
            EXPECT_NEAR(genes[first].kinship, c.kinship, 1e-12) << c.name;
        }
    }
    // The sharing of the cousins' child counts his genes that are copies of his sister's.
    const IbdModel model = model_of(cousins_child, two, false);
    const IbdSharing his = pedigree::sharing_with(model, 9)[8];
    EXPECT_NEAR(his[0], 0.25, 1e-12);
    EXPECT_NEAR(his[1], 0.0, 1e-12);
    EXPECT_NEAR(his[2], 0.75, 1e-12);
    expect_gene_oracle(cousins_child, two, false, "child of first cousins");
    expect_gene_oracle(sharing_brothers, two, true, "brothers on the X");
}

// The peel of two kinds that gene counts take besides a second member's own peel counts in the
// loops' budget: for the grandfather of the child of full sibs, not for the child, whose own
// peel has two kinds already.
TEST(GeneCounts, CountInTheLoopBudget) {
    const std::vector<double> three = {0.2, 0.3, 0.5};
    const IbdModel model = model_of(kSibMating, three, false);
    EXPECT_GT(pedigree::loop_state_bits(model, 0, true), pedigree::loop_state_bits(model, 0));
    EXPECT_EQ(pedigree::loop_state_bits(model, 4, true), pedigree::loop_state_bits(model, 4));
}

// Weights that fall below the range of a double: the product over hundreds of children in
// one family, and a founder homozygous for an allele of frequency 1e-200.
TEST(Underflow, LeavesTheSharing) {
    std::vector<IbdPerson> sibship = {man(-1, -1, {1, 2}), woman(-1, -1, {3, 4})};
    const std::array<std::array<int, 2>, 4> kinds = {{{1, 3}, {1, 4}, {2, 3}, {2, 4}}};
    for (int k = 0; k < 600; ++k) sibship.push_back(man(0, 1, kinds[k % 4]));
    const std::vector<double> four = {0.25, 0.25, 0.25, 0.25};
    const IbdModel large = model_of(sibship, four, false);
    const std::vector<IbdSharing> with_child = pedigree::sharing_with(large, 6);
    EXPECT_EQ(with_child[0], (IbdSharing{0.0, 1.0, 0.0}));
    EXPECT_EQ(with_child[2], (IbdSharing{0.0, 0.0, 1.0}));
    EXPECT_EQ(with_child[3], (IbdSharing{0.0, 1.0, 0.0}));
    EXPECT_EQ(with_child[5], (IbdSharing{1.0, 0.0, 0.0}));

    const std::vector<IbdPerson> rare = {man(-1, -1, {1, 1}), woman(-1, -1), man(0, 1, {1, 2})};
    const std::vector<double> tiny = {1e-200, 1.0 - 1e-200};
    const IbdModel model = model_of(rare, tiny, false);
    EXPECT_EQ(pedigree::sharing_with(model, 2)[0], (IbdSharing{0.0, 1.0, 0.0}));
    EXPECT_EQ(pedigree::sharing_with(model, 0)[2], (IbdSharing{0.0, 1.0, 0.0}));
}

// Half sibs 3 (of 0 x 1) and 4 (of 0 x 2) have the child 5; genotype elimination, family by
// family, keeps 0 as 1 3 or 2 3, but then 3 and 4 both carry 1 or both 2, and 5 cannot be 1 2.
TEST(ZeroLikelihood, ThatEliminationLeavesIsRefused) {
    const std::vector<IbdPerson> persons = {
        man(-1, -1), woman(-1, -1, {3, 3}), woman(-1, -1, {4, 4}), man(0, 1),
        woman(0, 2), man(3, 4, {1, 2}),     man(0, 1, {3, 3}),
    };
    const std::vector<double> four = {0.25, 0.25, 0.25, 0.25};
    const IbdModel model = model_of(persons, four, false);
    try {
        pedigree::sharing_with(model, 5);
        ADD_FAILURE() << "no fault";
    } catch (const pedigree::IbdPeelFault& fault) {
        EXPECT_EQ(fault.kind, pedigree::IbdPeelFaultKind::kZeroLikelihood);
    }
}

// Three generations without a loop: 0 x 1 have 2, 3 and 4; 2 x 5 have 6 and 7, 3 x 8 have 9
// and 10.
const std::vector<IbdPerson> kThreeGenerations = {
    man(-1, -1),         woman(-1, -1, {1, 2}), man(0, 1),         woman(0, 1, {2, 3}),
    man(0, 1, {1, 3}),   woman(-1, -1),         man(2, 5, {3, 3}), woman(2, 5),
    man(-1, -1, {2, 2}), woman(3, 8, {2, 3}),   man(3, 8),
};

// Asked for the persons before it only, a peel gives them the sharing of the whole peel,
// whatever the peel before it left.
void expect_wanted_as_all(const IbdModel& model, const char* name) {
    const int n = static_cast<int>(model.persons.size());
    std::vector<std::vector<IbdSharing>> all;
    for (int second = 0; second < n; ++second) all.push_back(pedigree::sharing_with(model, second));
    for (int second = n; second-- > 0;) {
        std::vector<char> wanted(model.persons.size(), 0);
        for (int first = 0; first < second; ++first) wanted[first] = 1;
        const std::vector<IbdSharing> some = pedigree::sharing_with(model, second, wanted);
        for (int first = 0; first < second; ++first) {
            EXPECT_EQ(some[first], all[second][first])
                << name << ": first " << first << ", second " << second;
        }
    }
}

// A peel's sharing is the oracle's and, to the last bit, that of a peel after a peel of another
// model, whichever peels of the model came before it and whichever persons it is asked for.
TEST(KeptMessages, LeaveEveryPeelAsAFreshOne) {
    const std::vector<double> three = {0.2, 0.3, 0.5};
    expect_oracle(kThreeGenerations, three, false, "three generations");
    const IbdModel model = model_of(kThreeGenerations, three, false);
    const IbdModel other = model_of(kSibMating, three, false);
    const int n = static_cast<int>(kThreeGenerations.size());
    std::vector<std::vector<IbdSharing>> fresh;
    for (int second = 0; second < n; ++second) {
        pedigree::sharing_with(other, 0);
        fresh.push_back(pedigree::sharing_with(model, second));
    }
    for (const int second : {6, 7, 7, 9, 10, 0, 4, 3, 2, 1, 5, 8, 6}) {
        EXPECT_EQ(pedigree::sharing_with(model, second), fresh[second]) << "second " << second;
    }
    expect_wanted_as_all(model, "three generations");
    expect_wanted_as_all(model_of(kCousinMarriage, three, false), "first-cousin marriage");
}

}  // namespace

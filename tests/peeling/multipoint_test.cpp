// The multipoint engine against a brute force written plainly: every inheritance vector of
// every meiosis (no founder's phase fixed), every assignment of alleles to the founder genes,
// and forward-backward over the dense transition matrix; and, at one marker, against the
// single-point peel.
#include "multipoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "map_function.h"

namespace {

using pedigree::IbdGeneSharing;
using pedigree::IbdPerson;
using pedigree::IbdSharing;
using pedigree::MultipointLocus;
using pedigree::MultipointMarker;

using Genes = std::array<int, 2>;

// Every person's genes under meiosis vector v: founder genes labelled in turn, -1 for the
// paternal gene a man on the X lacks (his X is in [0]).
std::vector<Genes> brute_genes(const std::vector<IbdPerson>& persons, bool x, long v) {
    // A person not yet reached holds -2, unlike the -1 of a missing gene. A child listed before a
    // parent would copy those -2s instead of founder labels, so the order of the persons is a
    // precondition.
    std::vector<Genes> genes(persons.size(), Genes{-2, -2});
    int label = 0;
    int bit = 0;
    // Each call takes the next bit of v, lowest first, so a bit keeps its meiosis from one vector
    // to the next. The transition between loci compares vectors bit by bit and rests on this.
    const auto read = [&] { return static_cast<int>((v >> bit++) & 1); };
    // Persons are listed with parents first in every case.
    for (std::size_t i = 0; i < persons.size(); ++i) {
        const IbdPerson& p = persons[i];
        const bool man = x && p.male;
        if (p.father == -1) {
            genes[i] = {label++, man ? -1 : label++};
        } else if (!x) {
            // The father's meiosis takes the lower bit, the mother's the next. For a trio the
            // founders hold 0 1 and 2 3; v = 2 gives a = 0 and b = 1, so the child gets genes 0
            // and 3.
            const int a = read();
            const int b = read();
            genes[i] = {genes[p.father][a], genes[p.mother][b]};
        } else if (man) {
            genes[i] = {genes[p.mother][read()], -1};
        } else {
            // A father has one X and gives it to every daughter, so only the mother's meiosis
            // costs a bit.
            const int from_father = genes[p.father][0];
            genes[i] = {from_father, genes[p.mother][read()]};
        }
    }
    return genes;
}

// Counts the bits that brute_genes reads: two for a non-founder, one on the X. The two must stay
// in step, since 2 to this power is the number of vectors that brute_force walks.
int meioses(const std::vector<IbdPerson>& persons, bool x) {
    int count = 0;
    for (const IbdPerson& p : persons) count += p.father == -1 ? 0 : (x ? 1 : 2);
    return count;
}

// Counts the founder genes that brute_genes labels, two a founder and one for a man on the X.
// Labels run from 0 to this count less 1 and index the allele assignment in brute_emission.
int labels(const std::vector<IbdPerson>& persons, bool x) {
    int count = 0;
    for (const IbdPerson& p : persons) count += p.father != -1 ? 0 : (x && p.male ? 1 : 2);
    return count;
}

// The chance of a marker's data given the genes: a sum over every allele of every founder gene.
double brute_emission(const std::vector<IbdPerson>& persons, bool x,
                      const std::vector<Genes>& genes, const MultipointMarker& marker,
                      int founder_genes) {
    const int alleles = static_cast<int>(marker.frequencies.size());
    // allele[g] is the allele of founder gene g counted from 0, as the frequencies are indexed;
    // the marker's data count from 1, with 0 for untyped, hence the + 1 in the comparisons below.
    std::vector<int> allele(founder_genes, 0);
    double sum = 0.0;
    while (true) {
        double weight = 1.0;
        // Founder genes are drawn independently, so the weight of an assignment is the product of
        // its frequencies.
        for (const int a : allele) weight *= marker.frequencies[a];
        for (std::size_t i = 0; i < persons.size() && weight > 0.0; ++i) {
            const auto [a, b] = marker.alleles[i];
            // An untyped person rules out no assignment. Only the first allele is looked at, so a
            // genotype is either 0 0 or has both alleles given.
            if (a == 0) continue;
            if (x && persons[i].male) {
                // A man's single X gene must show the allele, and his data must be written as a
                // homozygote: with a != b every assignment gets weight 0. His second label is -1
                // and must not be used as an index.
                if (allele[genes[i][0]] + 1 != a || a != b) weight = 0.0;
                continue;
            }
            const int g = allele[genes[i][0]] + 1;
            const int h = allele[genes[i][1]] + 1;
            // The genotype has no phase, so either order of the two genes fits it.
            if (!((g == a && h == b) || (g == b && h == a))) weight = 0.0;
        }
        sum += weight;
        // Steps to the next assignment like an odometer with gene 0 turning fastest. With two
        // alleles, 1 1 0 becomes 0 0 1 and k stops at 2; from 1 1 1 all of them wrap to 0, k
        // reaches 3 and the sum is complete.
        int k = 0;
        while (k < founder_genes && ++allele[k] == alleles) allele[k++] = 0;
        if (k == founder_genes) break;
    }
    return sum;
}

// What vector genes give a pair counted gene by gene: a man on the X has his one gene twice;
// counts [2] when the genes match in one of the two pairings, [1] when some gene of the one
// is one of the other's, and the kinship a quarter of the genes matching of the four pairings.
void add_brute_genes(Genes a, Genes b, double w, IbdGeneSharing& to) {
    // The genes come by value, so doubling a man's X here leaves the caller's -1 in place. Without
    // it two men would match on their missing genes.
    if (a[1] < 0) a[1] = a[0];
    if (b[1] < 0) b[1] = b[0];
    int matches = 0;
    for (const int i : a) {
        for (const int j : b) matches += i == j;
    }
    // The number of matches cannot tell the classes apart: 0 1 with 0 1 and 0 0 with 0 1 both have
    // two, and kinship 0.5, but only the first pair matches gene for gene and goes to counts[2];
    // the second goes to counts[1].
    const bool paired = (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
    to.counts[paired ? 2 : matches > 0 ? 1 : 0] += w;
    to.kinship += w * matches / 4.0;
}

// The plain forward-backward: by reported locus, by pair second(second+1)/2 + first; and in
// genes, the same counted gene by gene.
std::vector<std::vector<IbdSharing>> brute_force(
    const std::vector<IbdPerson>& persons, bool x, const std::vector<MultipointMarker>& markers,
    const std::vector<MultipointLocus>& loci,
    std::vector<std::vector<IbdGeneSharing>>* genes_of = nullptr) {
    // All the meioses are walked, so the cost of a locus grows with the square of 2^m. The largest
    // case, the first-cousin marriage, has m = 10: 1024 vectors and about a million transitions a
    // locus.
    const int m = meioses(persons, x);
    const long states = 1L << m;
    const int g = labels(persons, x);
    const std::size_t count = loci.size();
    // A locus without a marker keeps the emission 1 for every vector, so it tells nothing itself
    // and takes its sharing from its neighbours.
    std::vector<std::vector<double>> e(count, std::vector<double>(states, 1.0));
    for (std::size_t k = 0; k < count; ++k) {
        if (loci[k].marker < 0) continue;
        for (long v = 0; v < states; ++v) {
            e[k][v] =
                brute_emission(persons, x, brute_genes(persons, x, v), markers[loci[k].marker], g);
        }
    }
    // The chance of going from v at locus k - 1 to w at locus k: theta for each meiosis whose bit
    // differs, 1 - theta for each that stays. With m = 2 and theta 0.1, one changed bit gives 0.1
    // * 0.9 = 0.09. It is asked for k >= 1 only, so the theta of the first locus has no effect.
    const auto t = [&](std::size_t k, long v, long w) {
        double p = 1.0;
        for (int b = 0; b < m; ++b) {
            p *= ((v ^ w) >> b & 1) ? loci[k].theta : 1.0 - loci[k].theta;
        }
        return p;
    };
    std::vector<std::vector<double>> alpha(count, std::vector<double>(states, 0.0));
    // The last locus has no data after it, so its backward weights stay 1.
    std::vector<std::vector<double>> beta(count, std::vector<double>(states, 1.0));
    // Before any data all vectors are equally likely. At least one locus is needed here and in the
    // backward loop, whose count - 1 is unsigned.
    for (long v = 0; v < states; ++v) alpha[0][v] = e[0][v] / static_cast<double>(states);
    for (std::size_t k = 1; k < count; ++k) {
        for (long w = 0; w < states; ++w) {
            double sum = 0.0;
            for (long v = 0; v < states; ++v) sum += alpha[k - 1][v] * t(k, v, w);
            alpha[k][w] = sum * e[k][w];
        }
    }
    // Goes from the last locus down, since beta[k - 1] is built from the finished beta[k]. The
    // emission of locus k enters here and that of k - 1 does not, so that alpha times beta counts
    // each locus once.
    for (std::size_t k = count - 1; k > 0; --k) {
        for (long v = 0; v < states; ++v) {
            double sum = 0.0;
            for (long w = 0; w < states; ++w) sum += t(k, v, w) * e[k][w] * beta[k][w];
            beta[k - 1][v] = sum;
        }
    }
    const std::size_t n = persons.size();
    std::vector<std::vector<IbdSharing>> out;
    for (std::size_t k = 0; k < count; ++k) {
        // A locus that is not reported has already had its part in alpha and beta; it is only left
        // out of the output, whose index therefore counts reported loci and not all loci.
        if (!loci[k].reported) continue;
        std::vector<IbdSharing> sums(n * (n + 1) / 2, IbdSharing{});
        std::vector<IbdGeneSharing> gene_sums(n * (n + 1) / 2, IbdGeneSharing{{0.0, 0.0, 0.0}});
        double total = 0.0;
        for (long v = 0; v < states; ++v) {
            // Proportional to the chance of v given the data at all loci. The total over v is the
            // likelihood, which divides the sums below and so must not be 0: the data have to be
            // possible.
            const double w = alpha[k][v] * beta[k][v];
            total += w;
            const std::vector<Genes> genes = brute_genes(persons, x, v);
            std::size_t pair = 0;
            for (std::size_t second = 0; second < n; ++second) {
                // With first running up to second, pair follows second(second+1)/2 + first: (0,0),
                // (0,1), (1,1), (0,2) are 0, 1, 2, 3. A person's pair with themself is included.
                for (std::size_t first = 0; first <= second; ++first, ++pair) {
                    int shared = 0;
                    // Counts the genes of first that are found in second, which is not symmetric
                    // under inbreeding: 0 0 against 0 1 gives 2, but 0 1 against 0 0 gives 1. The
                    // test for gene >= 0 keeps the missing genes of two men on the X from matching
                    // each other.
                    for (const int gene : genes[first]) {
                        shared +=
                            gene >= 0 && (gene == genes[second][0] || gene == genes[second][1]);
                    }
                    sums[pair][shared] += w;
                    add_brute_genes(genes[first], genes[second], w, gene_sums[pair]);
                }
            }
        }
        for (IbdSharing& s : sums) {
            for (double& p : s) p /= total;
        }
        out.push_back(sums);
        for (IbdGeneSharing& g : gene_sums) {
            for (double& p : g.counts) p /= total;
            g.kinship /= total;
        }
        // Appended in step with out; nothing is cleared, so the caller passes an empty vector.
        if (genes_of != nullptr) genes_of->push_back(gene_sums);
    }
    return out;
}

// Persons are made untyped, because the multipoint cases carry their genotypes in the markers. The
// tests against the peel copy one marker's genotypes into the persons.
IbdPerson founder(bool male) { return {-1, -1, male, {}}; }
IbdPerson child(int father, int mother, bool male) { return {father, mother, male, {}}; }

// One pedigree with its data. Each marker lists a genotype for every person, in the order of
// persons, and a locus names its marker by index into markers, or -1 for none. Parents stand
// before their children, as brute_genes needs.
struct Case {
    std::string name;
    std::vector<IbdPerson> persons;
    bool x = false;
    std::vector<MultipointMarker> markers;
    std::vector<MultipointLocus> loci;
};

// Puts marker k at locus k, each one reported. thetas[k] is the recombination fraction between
// loci k - 1 and k, so the first entry has nothing before it and is given as 0.
std::vector<MultipointLocus> at_markers(std::vector<double> thetas) {
    std::vector<MultipointLocus> loci;
    for (std::size_t k = 0; k < thetas.size(); ++k) {
        loci.push_back({thetas[k], static_cast<int>(k), true});
    }
    return loci;
}

// Cases small enough for the brute force, each with data that some vector can explain. The order
// matters: the last two are copies of all[0], and the checkpoint test takes the case at index 1
// for its long map.
std::vector<Case> cases() {
    const std::vector<double> three = {0.3, 0.5, 0.2};
    const std::vector<double> two = {0.35, 0.65};
    std::vector<Case> all;
    all.push_back({"sib pair, parents untyped",
                   {founder(true), founder(false), child(0, 1, true), child(0, 1, false)},
                   false,
                   {{{{0, 0}, {0, 0}, {1, 2}, {1, 2}}, three},
                    {{{0, 0}, {0, 0}, {1, 1}, {1, 3}}, three},
                    {{{0, 0}, {0, 0}, {2, 3}, {2, 3}}, three}},
                   at_markers({0.0, 0.1, 0.25})});
    all.push_back(
        {"nuclear family, missing data",
         {founder(true), founder(false), child(0, 1, true), child(0, 1, false), child(0, 1, false)},
         false,
         {{{{1, 2}, {0, 0}, {1, 3}, {0, 0}, {2, 3}}, three},
          {{{0, 0}, {2, 2}, {1, 2}, {2, 2}, {0, 0}}, three},
          {{{1, 3}, {0, 0}, {0, 0}, {3, 3}, {1, 2}}, three}},
         at_markers({0.0, 0.05, 0.3})});
    all.push_back({"three generations, half sibs",
                   {founder(true), founder(false), founder(false), child(0, 1, false),
                    child(0, 2, true), founder(true), child(5, 3, true)},
                   false,
                   {{{{0, 0}, {1, 1}, {0, 0}, {1, 2}, {2, 2}, {0, 0}, {1, 2}}, two},
                    {{{1, 2}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 1}, {1, 2}}, two}},
                   at_markers({0.0, 0.15})});
    all.push_back(
        {"first-cousin marriage",
         {founder(true), founder(false), child(0, 1, true), child(0, 1, false), founder(false),
          founder(true), child(2, 4, true), child(5, 3, false), child(6, 7, false)},
         false,
         {{{{0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 1}, {1, 1}}, two},
          {{{0, 0}, {0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}, {2, 2}, {1, 2}, {2, 2}}, two}},
         at_markers({0.0, 0.2})});
    // Men are typed as homozygotes here, as brute_emission demands on the X. The last daughter's 2
    // 1 at the second marker has its alleles in falling order, so the order within a genotype must
    // not matter.
    all.push_back({"X-linked family",
                   {founder(true), founder(false), child(0, 1, false), child(0, 1, true),
                    founder(true), child(4, 2, true), child(4, 2, false)},
                   true,
                   {{{{1, 1}, {0, 0}, {1, 2}, {2, 2}, {3, 3}, {1, 1}, {0, 0}}, three},
                    {{{0, 0}, {1, 2}, {0, 0}, {1, 1}, {2, 2}, {2, 2}, {2, 1}}, three},
                    {{{2, 2}, {0, 0}, {1, 2}, {0, 0}, {0, 0}, {1, 1}, {1, 2}}, three}},
                   at_markers({0.0, 0.1, 0.12})});
    // Father with daughter: their son is inbred through a loop, his sister too is his half-sib.
    all.push_back(
        {"parent-offspring loop",
         {founder(true), founder(false), child(0, 1, false), child(0, 2, true), child(0, 2, false)},
         false,
         {{{{1, 2}, {0, 0}, {2, 3}, {2, 2}, {0, 0}}, three},
          {{{0, 0}, {1, 1}, {1, 2}, {0, 0}, {1, 1}}, three},
          {{{2, 3}, {0, 0}, {0, 0}, {3, 3}, {2, 3}}, three}},
         at_markers({0.0, 0.1, 0.2})});
    // A son of one sister and a daughter of the other: their daughter may carry one X twice.
    all.push_back(
        {"cousins through sisters on the X",
         {founder(true), founder(false), child(0, 1, false), child(0, 1, false), founder(true),
          founder(true), child(4, 2, true), child(5, 3, false), child(6, 7, false)},
         true,
         {{{{1, 1}, {0, 0}, {1, 2}, {0, 0}, {2, 2}, {0, 0}, {1, 1}, {1, 2}, {1, 1}}, two},
          {{{0, 0}, {1, 2}, {0, 0}, {1, 2}, {0, 0}, {2, 2}, {2, 2}, {1, 2}, {2, 2}}, two}},
         at_markers({0.0, 0.2})});
    // With theta 0 the transition is 1 from a vector to itself and 0 to any other, so the three
    // markers act on one vector together and every locus must give the same sharing.
    Case same = all[0];
    same.name = "markers at one position";
    same.loci = at_markers({0.0, 0.0, 0.0});
    all.push_back(same);
    Case grid = all[0];
    grid.name = "grid points between and past the markers";
    // Seven loci with six reported: marker 1 is left out of the output but still informs its
    // neighbours. The first point lies at theta 0 from marker 0 and so has the same sharing as it;
    // the last one has data on one side only.
    grid.loci = {{0.0, -1, true}, {0.0, 0, true},  {0.04, -1, true}, {0.06, 1, false},
                 {0.1, -1, true}, {0.15, 2, true}, {0.05, -1, true}};
    all.push_back(grid);
    return all;
}

// Compares by reported locus, pair and number of shared genes. A failed ASSERT leaves only this
// helper, which is enough to keep the loops from indexing past the shorter result; the calling
// test goes on.
void expect_near(const std::vector<std::vector<IbdSharing>>& got,
                 const std::vector<std::vector<IbdSharing>>& want, const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << name;
        for (std::size_t p = 0; p < got[k].size(); ++p) {
            for (int s = 0; s < 3; ++s) {
                EXPECT_NEAR(got[k][p][s], want[k][p][s], 1e-9)
                    << name << ", locus " << k << ", pair " << p << ", p" << s;
            }
        }
    }
}

// The same comparison for the gene counts, with the kinship besides, which the three counts do not
// determine: a pair in class 2 may have kinship 0.5 or 1.
void expect_genes_near(const std::vector<std::vector<IbdGeneSharing>>& got,
                       const std::vector<std::vector<IbdGeneSharing>>& want,
                       const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << name;
        for (std::size_t p = 0; p < got[k].size(); ++p) {
            for (int s = 0; s < 3; ++s) {
                EXPECT_NEAR(got[k][p].counts[s], want[k][p].counts[s], 1e-9)
                    << name << ", locus " << k << ", pair " << p << ", genes " << s;
            }
            EXPECT_NEAR(got[k][p].kinship, want[k][p].kinship, 1e-9)
                << name << ", locus " << k << ", pair " << p << ", kinship";
        }
    }
}

TEST(Multipoint, AgreesWithTheBruteForce) {
    for (const Case& c : cases()) {
        const pedigree::MultipointResult result =
            pedigree::multipoint_sharing(c.persons, c.x, c.markers, c.loci);
        // -1 says that no locus had probability zero. It is checked first because the brute force
        // divides by that probability.
        ASSERT_EQ(result.inconsistent, -1) << c.name;
        std::vector<std::vector<IbdGeneSharing>> genes;
        // This call also fills genes, which the next line compares, so the two cannot change
        // places.
        expect_near(result.sharing, brute_force(c.persons, c.x, c.markers, c.loci, &genes), c.name);
        expect_genes_near(result.genes, genes, c.name);
    }
}

TEST(Multipoint, OneMarkerGivesTheSinglePointPeel) {
    for (const Case& c : cases()) {
        // Only the last marker is used, as the genotypes of the persons for the peel and as the
        // single locus for the multipoint engine.
        const MultipointMarker& marker = c.markers.back();
        std::vector<IbdPerson> typed = c.persons;
        for (std::size_t i = 0; i < typed.size(); ++i) typed[i].alleles = marker.alleles[i];
        const auto model = pedigree::prepare_model(typed, marker.frequencies, c.x);
        ASSERT_TRUE(std::holds_alternative<pedigree::IbdModel>(model)) << c.name;
        const std::vector<MultipointLocus> one = {{0.0, 0, true}};
        const std::vector<MultipointMarker> markers = {marker};
        const pedigree::MultipointResult result =
            pedigree::multipoint_sharing(c.persons, c.x, markers, one);
        ASSERT_EQ(result.sharing.size(), 1u) << c.name;
        const std::size_t n = c.persons.size();
        std::vector<std::vector<IbdSharing>> peeled(1);
        std::vector<std::vector<IbdGeneSharing>> peeled_genes(1);
        for (std::size_t second = 0; second < n; ++second) {
            std::vector<IbdGeneSharing> genes;
            const std::vector<IbdSharing> with = pedigree::sharing_with(
                std::get<pedigree::IbdModel>(model), static_cast<int>(second), {}, genes);
            // The peel gives every first for one second. Keeping those up to second, with second
            // rising, appends them in the pair order of the multipoint result.
            for (std::size_t first = 0; first <= second; ++first) {
                peeled[0].push_back(with[first]);
                peeled_genes[0].push_back(genes[first]);
            }
        }
        // The peel writes a person with themself as sharing everything.
        for (std::size_t i = 0; i < n; ++i) {
            // Pair (i, i) lies at i(i+1)/2 + i, 5 for i = 2. Copying the engine's own value takes
            // these pairs out of the comparison of sharing; the gene counts of a person with
            // themself are still compared below.
            peeled[0][i * (i + 1) / 2 + i] = result.sharing[0][i * (i + 1) / 2 + i];
        }
        expect_near(result.sharing, peeled, c.name);
        expect_genes_near(result.genes, peeled_genes, c.name);
    }
}

// All three are 1 1 at locus 0, which fits. At locus 1 the child is 2 2 with both parents 1 1,
// which no vector can explain, so the answer is index 1.
TEST(Multipoint, NamesTheFirstLocusOfProbabilityZero) {
    std::vector<IbdPerson> trio = {founder(true), founder(false), child(0, 1, true)};
    const std::vector<double> two = {0.5, 0.5};
    const std::vector<MultipointMarker> markers = {{{{1, 1}, {1, 1}, {1, 1}}, two},
                                                   {{{1, 1}, {1, 1}, {2, 2}}, two}};
    EXPECT_EQ(
        pedigree::multipoint_sharing(trio, false, markers, at_markers({0.0, 0.1})).inconsistent, 1);
}

TEST(MapFunction, HaldaneAndKosambi) {
    using pedigree::MapFunction;
    EXPECT_DOUBLE_EQ(pedigree::recombination_fraction(0.0, MapFunction::kHaldane), 0.0);
    // The distance is in centimorgans: 10 is 0.1 morgan, and twice that is the 0.2 in both
    // formulas. Haldane gives about 0.0906 and Kosambi about 0.0987.
    EXPECT_NEAR(pedigree::recombination_fraction(10.0, MapFunction::kHaldane),
                0.5 * (1 - std::exp(-0.2)), 1e-15);
    EXPECT_NEAR(pedigree::recombination_fraction(10.0, MapFunction::kKosambi), 0.5 * std::tanh(0.2),
                1e-15);
}

}  // namespace

// A sibship of ten (18 free bits, four chunks of vectors) takes the chunked sums; run on
// threads, every bit of the values is the same, and at one marker they are the peel's.
TEST(Multipoint, ChunksOnThreadsChangeNoBit) {
    std::vector<IbdPerson> persons = {founder(true), founder(false)};
    for (int k = 0; k < 10; ++k) persons.push_back(child(0, 1, k % 2 == 0));
    const std::vector<double> three = {0.2, 0.3, 0.5};
    std::vector<MultipointMarker> markers(2);
    for (int m = 0; m < 2; ++m) {
        markers[m].frequencies = three;
        markers[m].alleles.push_back({0, 0});
        // The father is untyped at both markers and the mother at the second only. At the first,
        // the children are 1 3 or 2 3 and she is 1 2, so the 3 must come from him.
        markers[m].alleles.push_back(m == 0 ? std::array<int, 2>{1, 2} : std::array<int, 2>{0, 0});
        for (int k = 0; k < 10; ++k) {
            markers[m].alleles.push_back(m == 1 && k % 3 == 0 ? std::array<int, 2>{0, 0}
                                                              : std::array<int, 2>{1 + k % 2, 3});
        }
    }
    const std::vector<MultipointLocus> loci = at_markers({0.0, 0.08});
    // Task k runs on thread k mod 3, so of four tasks thread 0 takes 0 and 3. The threads are
    // joined before returning, because the caller reads the results then and task is held by
    // reference. t is captured by value, as the loop goes on changing it.
    const pedigree::Spread on_threads = [](std::size_t count,
                                           const std::function<void(std::size_t)>& task) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t k = t; k < count; k += 3) task(k);
            });
        }
        for (std::thread& t : threads) t.join();
    };
    const pedigree::MultipointResult one =
        pedigree::multipoint_sharing(persons, false, markers, loci);
    const pedigree::MultipointResult many =
        pedigree::multipoint_sharing(persons, false, markers, loci, on_threads);
    ASSERT_EQ(one.inconsistent, -1);
    // Compared exactly and not within a tolerance: floating-point sums depend on the order of
    // adding, so that order must not depend on which thread ends first.
    EXPECT_EQ(one.sharing, many.sharing);

    std::vector<IbdPerson> typed = persons;
    for (std::size_t i = 0; i < typed.size(); ++i) typed[i].alleles = markers[0].alleles[i];
    const auto model = pedigree::prepare_model(typed, three, false);
    ASSERT_TRUE(std::holds_alternative<pedigree::IbdModel>(model));
    const pedigree::MultipointResult single = pedigree::multipoint_sharing(
        persons, false, std::vector<MultipointMarker>{markers[0]}, at_markers({0.0}), on_threads);
    for (std::size_t second = 0; second < persons.size(); ++second) {
        const std::vector<IbdSharing> with =
            pedigree::sharing_with(std::get<pedigree::IbdModel>(model), static_cast<int>(second));
        // Stops before second, since the peel writes a person's sharing with themself in its own
        // way.
        for (std::size_t first = 0; first < second; ++first) {
            for (int s = 0; s < 3; ++s) {
                EXPECT_NEAR(single.sharing[0][second * (second + 1) / 2 + first][s], with[first][s],
                            1e-9);
            }
        }
    }
}

// The size is counted as the bits of the space, 2 a non-founder (1 on the X) less 1 a founder
// with children, even far past what the engine walks.
TEST(Multipoint, SizeCountsTheBits) {
    std::vector<IbdPerson> persons = {founder(true), founder(false), founder(true)};
    for (int k = 0; k < 40; ++k) persons.push_back(child(0, 1, k % 2 == 0));
    persons.push_back(child(2, 4, false));
    // Swapping the two genes of a founder changes no sharing, which saves one bit for each of the
    // three founders: 82 - 3 = 79.
    EXPECT_EQ(pedigree::multipoint_size(persons, false, 10).bits, 2 * 41 - 3);
    // On the X each of the 41 children has one meiosis, and only the mother among the founders has
    // two genes to swap; the two men save nothing.
    EXPECT_EQ(pedigree::multipoint_size(persons, true, 10).bits, 41 - 1);
    const pedigree::MultipointSize small = pedigree::multipoint_size(
        std::vector<IbdPerson>{founder(true), founder(false), child(0, 1, true)}, false, 1);
    // Two meioses less two founders leave no free bit, so a single vector remains, and it still
    // needs memory.
    EXPECT_EQ(small.bits, 0);
    EXPECT_GT(small.bytes, 0.0);
}

// A sibship of eleven (20 bits) is past the labels the walk keeps: decoded vector by vector,
// the values are still the peel's.
TEST(Multipoint, LabelsDecodedWhenNotKept) {
    std::vector<IbdPerson> persons = {founder(true), founder(false)};
    for (int k = 0; k < 11; ++k) persons.push_back(child(0, 1, k % 2 == 0));
    const std::vector<double> three = {0.2, 0.3, 0.5};
    MultipointMarker marker{{{1, 2}, {0, 0}}, three};
    for (int k = 0; k < 11; ++k) {
        // The data fit together: the father is 1 2, and the untyped mother must be 1 3, since
        // child 0 is 1 1 and child 1 is 2 3. Children 3 and 7 are untyped.
        marker.alleles.push_back(k % 4 == 3 ? std::array<int, 2>{0, 0}
                                            : std::array<int, 2>{1 + k % 2, k % 3 == 0 ? 1 : 3});
    }
    std::vector<IbdPerson> typed = persons;
    for (std::size_t i = 0; i < typed.size(); ++i) typed[i].alleles = marker.alleles[i];
    const auto model = pedigree::prepare_model(typed, three, false);
    ASSERT_TRUE(std::holds_alternative<pedigree::IbdModel>(model));
    const pedigree::MultipointResult result = pedigree::multipoint_sharing(
        persons, false, std::vector<MultipointMarker>{marker}, at_markers({0.0}));
    ASSERT_EQ(result.inconsistent, -1);
    for (std::size_t second = 0; second < persons.size(); ++second) {
        const std::vector<IbdSharing> with =
            pedigree::sharing_with(std::get<pedigree::IbdModel>(model), static_cast<int>(second));
        for (std::size_t first = 0; first < second; ++first) {
            for (int s = 0; s < 3; ++s) {
                EXPECT_NEAR(result.sharing[0][second * (second + 1) / 2 + first][s], with[first][s],
                            1e-9);
            }
        }
    }
}

// The backward weights held at levels of checkpoints are computed again by the same steps:
// every level gives the same values, bit for bit.
TEST(Multipoint, CheckpointLevelsChangeNoBit) {
    for (const Case& c : cases()) {
        // Level 0 is the reference that the other levels must match exactly; the empty argument
        // before it is the spread.
        const pedigree::MultipointResult all =
            pedigree::multipoint_sharing(c.persons, c.x, c.markers, c.loci, {}, 0);
        for (int levels = 1; levels <= 4; ++levels) {
            EXPECT_EQ(
                pedigree::multipoint_sharing(c.persons, c.x, c.markers, c.loci, {}, levels).sharing,
                all.sharing)
                << c.name << ", " << levels << " levels";
        }
    }
    std::vector<MultipointLocus> many;
    // Thirty loci reuse the three markers in turn, which gives a much longer chain than the cases
    // have, with their seven loci at most.
    for (int k = 0; k < 30; ++k) many.push_back({k == 0 ? 0.0 : 0.02, k % 3, true});
    // Held in a variable because c refers into it; a reference into the temporary that cases()
    // returns would dangle.
    const std::vector<Case> all_cases = cases();
    const Case& c = all_cases[1];
    const pedigree::MultipointResult all =
        pedigree::multipoint_sharing(c.persons, c.x, c.markers, many, {}, 0);
    ASSERT_EQ(all.sharing.size(), 30u);
    for (int levels = 1; levels <= 4; ++levels) {
        EXPECT_EQ(pedigree::multipoint_sharing(c.persons, c.x, c.markers, many, {}, levels).sharing,
                  all.sharing)
            << levels << " levels";
    }
}

/*
 * Finds how pairs of relatives share genes by going through the whole space of possibilities. The
 * shared routine enumerate walks the inheritance vectors, traces founder labels down the pedigree,
 * sums the chance of the typed alleles over the allele assignments, and hands the genes with that
 * likelihood to a callback. The two public functions supply callbacks that add the likelihood to a
 * person-by-person table, then divide by the total that enumerate returns. The work grows as a
 * power of two in the meioses and, at worst, as a power of the allele count in the founder genes,
 * so pedigrees must stay small.
 */
#include "oracle.h"

#include <algorithm>
#include <array>
#include <functional>

namespace oracle {

using pedigree::IbdGeneSharing;
using pedigree::IbdPerson;
using pedigree::IbdSharing;

namespace {

// Genes as founder-gene labels; -1 for the missing paternal gene of a man on the X.
struct Genes {
    int paternal = -1;
    int maternal = -1;
};

// Persons in an order with parents first.
std::vector<int> parents_first(std::span<const IbdPerson> persons) {
    std::vector<int> order;
    std::vector<char> placed(persons.size(), 0);
    // Sweeps the list until everybody is placed, so persons may be listed in any order. The loop
    // ends only if nobody is their own ancestor.
    while (order.size() < persons.size()) {
        for (std::size_t i = 0; i < persons.size(); ++i) {
            const IbdPerson& p = persons[i];
            // A father of -1 marks a founder. The mother's index is read only when there is a
            // father, so a person must have both parents or neither.
            if (placed[i] || (p.father != -1 && (!placed[p.father] || !placed[p.mother]))) {
                continue;
            }
            placed[i] = 1;
            order.push_back(static_cast<int>(i));
        }
    }
    return order;
}

// Calls count(genes, likelihood) for every inheritance vector of positive likelihood, genes
// by position; gives the sum of the likelihoods.
double enumerate(std::span<const IbdPerson> persons, std::span<const double> frequencies,
                 bool x_linked,
                 const std::function<void(const std::vector<Genes>&, double)>& count) {
    const int n = static_cast<int>(persons.size());
    const std::vector<int> order = parents_first(persons);
    const auto hemizygous = [&](int i) { return x_linked && persons[i].male; };
    int labels = 0;
    int meioses = 0;
    for (int i = 0; i < n; ++i) {
        if (persons[i].father == -1) {
            labels += hemizygous(i) ? 1 : 2;
        } else {
            // On the X a son draws on his mother alone and a daughter's paternal gene is certain,
            // so either costs one bit. Father, mother, son and daughter on the X give 1 + 2 = 3
            // labels and 2 meioses, hence 4 vectors; off the X they give 4 labels and 4 meioses,
            // hence 16.
            meioses += hemizygous(persons[i].father) || hemizygous(i) ? 1 : 2;
        }
    }
    double total = 0.0;
    std::vector<Genes> genes(n);
    std::vector<int> allele_of(labels, 0);
    // The vectors are equally likely beforehand, so that common factor is left out; it cancels
    // when the callers divide by the total. With founders only, the loop runs once. The number of
    // meioses must stay below the bits of a long.
    for (long vector = 0; vector < (1L << meioses); ++vector) {
        // The founders' genes take labels in turn; each meiosis reads one bit of the vector.
        int next_label = 0;
        int bit = 0;
        const auto choose = [&](const Genes& parent, bool parent_hemizygous) {
            // A hemizygous parent has one gene to give and uses up no bit, which keeps the bits
            // read here equal to the meioses counted above.
            if (parent_hemizygous) return parent.maternal;
            return (vector >> bit++ & 1) ? parent.maternal : parent.paternal;
        };
        // Parents come first, so their genes already belong to the present vector when a child
        // copies them; the array still holds the previous vector's genes for those not yet
        // reached.
        for (int i : order) {
            const IbdPerson& p = persons[i];
            if (p.father == -1) {
                genes[i].paternal = hemizygous(i) ? -1 : next_label++;
                genes[i].maternal = next_label++;
            } else {
                genes[i].paternal = hemizygous(i) ? -1 : choose(genes[p.father], hemizygous(p.father));
                genes[i].maternal = choose(genes[p.mother], false);
            }
        }
        // The chance of the data: every allele of every label, each typed person checked as
        // soon as both its labels have alleles.
        std::vector<std::vector<int>> checks_at(labels);
        for (int i = 0; i < n; ++i) {
            if (persons[i].alleles[0] != 0) {
                // Labels get their alleles in rising order, so a person with genes 1 and 4 can be
                // checked at label 4. A missing paternal gene is -1 and leaves the maternal label
                // as the maximum.
                checks_at[std::max(genes[i].paternal, genes[i].maternal)].push_back(i);
            }
        }
        const auto fits = [&](int i) {
            const auto [a, b] = persons[i].alleles;
            const int y = allele_of[genes[i].maternal];
            // A man on the X is compared as if he had his one allele twice, so he fits only a
            // genotype written as a homozygote, such as {3, 3}.
            const int x = genes[i].paternal == -1 ? y : allele_of[genes[i].paternal];
            return (x == a && y == b) || (x == b && y == a);
        };
        double likelihood = 0.0;
        // Goes depth first, the weight being the product of the frequencies chosen so far; a
        // failed check cuts off the whole branch. A lone founder typed {1, 2} with frequencies
        // 0.75 and 0.25 fits as 1, 2 and as 2, 1, giving 2 x 0.1875 = 0.375. Alleles need no
        // resetting on return, since a check at a label reads no later label.
        const std::function<void(int, double)> assign = [&](int label, double weight) {
            if (label == labels) {
                likelihood += weight;
                return;
            }
            for (int a = 1; a <= static_cast<int>(frequencies.size()); ++a) {
                allele_of[label] = a;
                if (std::all_of(checks_at[label].begin(), checks_at[label].end(), fits)) {
                    assign(label + 1, weight * frequencies[a - 1]);
                }
            }
        };
        assign(0, 1.0);
        if (likelihood == 0.0) continue;
        total += likelihood;
        count(genes, likelihood);
    }
    return total;
}

}  // namespace

std::vector<std::vector<IbdSharing>> brute_force_sharing(std::span<const IbdPerson> persons,
                                                         std::span<const double> frequencies,
                                                         bool x_linked) {
    const std::size_t n = persons.size();
    std::vector<std::vector<IbdSharing>> sums(n, std::vector<IbdSharing>(n, IbdSharing{}));
    const double total = enumerate(
        persons, frequencies, x_linked, [&](const std::vector<Genes>& genes, double likelihood) {
            for (std::size_t first = 0; first < n; ++first) {
                for (std::size_t second = 0; second < n; ++second) {
                    const Genes& s = genes[second];
                    // Without the test for -1, the missing paternal genes of two men would count
                    // as shared.
                    const auto copy = [&](int label) {
                        return label != -1 && (label == s.paternal || label == s.maternal);
                    };
                    // The count depends on the order of the pair: genes {3, 3} against {3, 5} give
                    // 2, but {3, 5} against {3, 3} give 1.
                    const int k = copy(genes[first].paternal) + copy(genes[first].maternal);
                    sums[first][second][k] += likelihood;
                }
            }
        });
    for (auto& row : sums) {
        for (IbdSharing& s : row) {
            // Turns the sums into chances given the data. Some vector must be able to explain the
            // genotypes, or the total is 0.
            for (double& v : s) v /= total;
        }
    }
    return sums;
}

std::vector<std::vector<IbdGeneSharing>> brute_force_gene_sharing(
    std::span<const IbdPerson> persons, std::span<const double> frequencies, bool x_linked) {
    const std::size_t n = persons.size();
    std::vector<std::vector<IbdGeneSharing>> sums(
        n, std::vector<IbdGeneSharing>(n, IbdGeneSharing{{0.0, 0.0, 0.0}, 0.0}));
    // A man's one X gene stands twice.
    const auto both_genes = [](const Genes& g) {
        return std::array<int, 2>{g.paternal == -1 ? g.maternal : g.paternal, g.maternal};
    };
    const double total = enumerate(
        persons, frequencies, x_linked, [&](const std::vector<Genes>& genes, double likelihood) {
            for (std::size_t first = 0; first < n; ++first) {
                const auto [a1, a2] = both_genes(genes[first]);
                for (std::size_t second = 0; second < n; ++second) {
                    const auto [b1, b2] = both_genes(genes[second]);
                    // Counts the equal ones among the four gene pairs. On the X, a father {3, 3}
                    // and his daughter {3, 7} have 2, so the kinship term is 2/4, yet no pairing
                    // matches both genes and the likelihood goes to counts[1].
                    const int pairs = (a1 == b1) + (a1 == b2) + (a2 == b1) + (a2 == b2);
                    const bool paired = (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
                    IbdGeneSharing& s = sums[first][second];
                    s.counts[paired ? 2 : pairs > 0 ? 1 : 0] += likelihood;
                    s.kinship += likelihood * pairs / 4.0;
                }
            }
        });
    for (auto& row : sums) {
        for (IbdGeneSharing& s : row) {
            for (double& v : s.counts) v /= total;
            s.kinship /= total;
        }
    }
    return sums;
}

}  // namespace oracle

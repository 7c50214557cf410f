// Genotypes dropped down a simulated pedigree, which the simulation tests of duocheck share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "ibd_engine.h"
#include "marker_ratios.h"

namespace duocheck_tests {

/// Fills frequencies with markers of 5 to 10 alleles of unequal frequencies, and genotypes
/// ([person][marker]) with the founders' alleles drawn from them and every child's a gene of
/// each parent at random; persons lists parents before their children.
inline void drop_genes(const std::vector<pedigree::IbdPerson>& persons, int markers,
                       std::mt19937& random, std::vector<std::vector<double>>& frequencies,
                       std::vector<std::vector<duocheck::Genotype>>& genotypes) {
    std::uniform_int_distribution<int> allele_count(5, 10);
    std::uniform_real_distribution<double> weight(0.2, 1.0);
    genotypes.assign(persons.size(), std::vector<duocheck::Genotype>(markers));
    for (int m = 0; m < markers; ++m) {
        std::vector<double>& freq = frequencies.emplace_back(allele_count(random));
        double sum = 0.0;
        for (double& p : freq) sum += p = weight(random);
        for (double& p : freq) p /= sum;
        std::discrete_distribution<int> draw(freq.begin(), freq.end());
        for (std::size_t i = 0; i < persons.size(); ++i) {
            const pedigree::IbdPerson& p = persons[i];
            duocheck::Genotype& g = genotypes[i][m];
            if (p.father < 0) {
                g = {static_cast<std::uint8_t>(draw(random) + 1),
                     static_cast<std::uint8_t>(draw(random) + 1)};
            } else {
                g = {genotypes[p.father][m][random() % 2], genotypes[p.mother][m][random() % 2]};
            }
        }
    }
}

}  // namespace duocheck_tests

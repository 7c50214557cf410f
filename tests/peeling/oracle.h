// An independent check of the builtin engine for small pedigrees: every founder gene gets a
// label of its own, every meiosis is enumerated, and the sharing of two persons is counted on
// the labels, each configuration weighted by the chance of the marker data. It knows nothing
// of loops, marks or peeling.
#pragma once

#include <span>
#include <vector>

#include "ibd_engine.h"

namespace oracle {

/// The sharing of every ordered pair: [first][second] the chances that exactly 0, 1 or 2 of
/// the first's genes are copies of a gene of the second, given the marker data. Alleles are
/// numbered from 1, {0, 0} untyped.
std::vector<std::vector<pedigree::IbdSharing>> brute_force_sharing(
    std::span<const pedigree::IbdPerson> persons, std::span<const double> frequencies,
    bool x_linked);

/// The same pairs counted gene by gene, as MERLIN's files count them: [first][second] the
/// chances that the two genes of the first are IBD with the two of the second in one of the
/// two pairings (counts[2]), that some gene of the one is IBD with one of the other's and they
/// are not so (counts[1]), that none is (counts[0]), and the kinship coefficient, the chance
/// that a gene drawn at random from each is IBD; a man's one X gene counts as both of his.
std::vector<std::vector<pedigree::IbdGeneSharing>> brute_force_gene_sharing(
    std::span<const pedigree::IbdPerson> persons, std::span<const double> frequencies,
    bool x_linked);

}  // namespace oracle

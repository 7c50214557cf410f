// A study without markers (a pedigree file alone): every pair of every family written with
// the sharing its pedigree implies, from Jacquard's condensed identity coefficients (Karigl's
// recursion over the pedigree, in the pedigree core, the one duocheck takes for its inbred
// pairs), exact with any loops and any inbreeding and bounded by no budget of loop states.
#pragma once

#include <cstddef>
#include <vector>

#include "format.h"
#include "model.h"
#include "outputs.h"
#include "scan.h"

namespace duoscan {

/// Every row of family, row k as FamilyValues holds it; the parents a repair added, though not
/// written, are in the pedigree.
std::vector<PedigreePair> pedigree_sharing(const readers::StudyFamily& family,
                                           const FamilyPlan& plan);

/// Writes every family of study, which has no markers, to outputs in file order; the rows
/// written.
std::size_t write_pedigree_sharing(const readers::Study& study, OutputSet& outputs);

}  // namespace duoscan

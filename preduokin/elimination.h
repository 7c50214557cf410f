// Genotype elimination (Lange and Goradia, 1987): the check that some genotypes of the untyped
// persons make a whole pedigree follow Mendel's rules, where the check of each child against
// its parents sees one trio at a time.
#pragma once

#include "pedfile.h"

namespace preduokin {

/// Adds a fault when no genotypes, each allowed by its person's typing (on the X a male has
/// one allele), follow Mendel's rules through the whole pedigree (on the X a son has his
/// mother's allele only, a daughter her father's one and one of her mother's). Names the
/// nuclear family in which elimination leaves no genotype. The pedigree has passed
/// check_structure, so it has no loop, and elimination then finds every inconsistency.
void check_genotypes(const Pedigree& pedigree, bool x_linked, Faults& faults);

}  // namespace preduokin

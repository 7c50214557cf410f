// Lumping of alleles person by person: what cannot be told apart below a person is one allele
// for that person, which leaves every probability of the peel as it is and spares the untyped
// persons of a pedigree their full genotype counts.
#pragma once

#include "ibd_engine.h"

namespace pedigree {

/// Sets the stand-ins of every person of a model whose order and alleles are in place: the
/// alleles that the person and its typed descendants show keep their number, and all others
/// become the lowest of them. Genotypes are then written in the person's stand-ins, a parent's
/// allele reaches a child as the child's stand-in of it, and a founder's lumped allele weighs
/// the frequencies of all it stands for.
void lump_alleles(IbdModel& model);

/// Writes every person's genotypes left by elimination in the person's stand-ins, each once, in
/// increasing order. Elimination on the alleles themselves keeps every genotype that some
/// consistent whole allows, so the stand-ins of what it keeps hold every state the peel needs.
void write_in_stand_ins(IbdModel& model);

}  // namespace pedigree

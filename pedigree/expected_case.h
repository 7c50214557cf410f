// The expected case of a pedigree: its model at a marker of one allele that everybody carries,
// where the sharing the engine computes is the pedigree's expectation, with no evidence from
// genotypes. It reads no file and writes none.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "ibd_engine.h"

namespace pedigree {

/// The persons of the expected case: everybody typed 1/1, the sexes kept on the X only (off it
/// they count for nothing, and dropping them lets pedigrees of one shape share the case).
std::vector<IbdPerson> expected_case_persons(std::span<const IbdPerson> persons, bool x_linked);

/// The model of the expected case of persons (their alleles and, off the X, sexes ignored);
/// faults only in the pedigree's structure.
std::variant<IbdModel, IbdFault> prepare_expected_model(std::span<const IbdPerson> persons,
                                                        bool x_linked);

}  // namespace pedigree

// The relationship a pedigree states for each pair of its members, as the kappa it expects.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "ibd_engine.h"
#include "relationships.h"

namespace duocheck {

/// Why the pedigree core computes no expected kappas for a family.
struct StatedFault {
    std::string cause;  ///< what is wrong
    int person = -1;    ///< the position of the person concerned; -1 for the whole family
};

/// The expected kappa of every pair of a family's persons, [first * size + second], from the
/// parents alone (the alleles of persons are not read), exact with loops; or why the pedigree
/// core cannot compute it (a person their own ancestor, loops past the engine's budget).
std::variant<std::vector<Kappa>, StatedFault> expected_kappas(
    std::span<const pedigree::IbdPerson> persons);

}  // namespace duocheck

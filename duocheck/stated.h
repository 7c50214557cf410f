// The relationship a pedigree states for each pair of its members, as the kappa it expects.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "ibd_engine.h"
#include "relationships.h"

namespace duocheck {

/// The expected kappa of every pair of a family's persons, [first * size + second], from the
/// parents alone (the alleles of persons are not read); or why the pedigree core cannot
/// compute it.
std::variant<std::vector<Kappa>, pedigree::IbdFault> expected_kappas(
    std::span<const pedigree::IbdPerson> persons);

}  // namespace duocheck

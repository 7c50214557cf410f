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

/// What inbreeding adds to a family's stated relationships.
struct StatedInbreeding {
    std::vector<double> inbreeding;  ///< by person; empty when nobody is inbred
    std::vector<pedigree::CondensedIdentity> identities;  ///< [first * size + second], set for
                                                          ///< the pairs with an inbred member
};

/// The inbreeding of a family whose expected_kappas were computed (so its parents are sound),
/// exact with any loops.
StatedInbreeding stated_inbreeding(std::span<const pedigree::IbdPerson> persons);

}  // namespace duocheck

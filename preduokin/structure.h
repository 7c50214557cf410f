// The checks of each pedigree's size against duokin's limit, its parts and loops on the pedigree
// core (the readers checked persons, parents and ancestry), the split of a pedigree into the parts
// that no parenthood joins, and its linked layout: persons numbered by file position, with parent,
// first-child and next-sib pointers.
#pragma once

#include <string>
#include <vector>

#include "family.h"
#include "pedigrees.h"

namespace preduokin {

/// Most persons one pedigree may hold: duokin's limit.
inline constexpr std::size_t kMaxPersons = 999;

/// One person's pointers in the LINKAGE linked-pedigree layout, as positions from 1 in the
/// pedigree's file order; 0 where there is none.
struct Links {
    int father = 0;       ///< the father's position
    int mother = 0;       ///< the mother's position
    int first_child = 0;  ///< the person's first child in file order
    int next_patsib = 0;  ///< the next child of the same father in file order
    int next_matsib = 0;  ///< the next child of the same mother in file order

    /// Equal when every pointer is.
    bool operator==(const Links&) const = default;
};

/// The pedigrees to write once the structure is sound, and what to warn of when they are.
struct Structure {
    std::vector<Pedigree> pedigrees;    ///< the file's, each split into its parts
    std::vector<std::string> warnings;  ///< "pedigree NAME ...", in pedigree order
};

/// Checks every pedigree of a sound study for at most kMaxPersons persons in each part, adding
/// each fault's message to faults. A pedigree whose persons fall into parts that no parenthood
/// joins becomes one pedigree a part, of the same name, in the order of their first persons; each
/// split and each pedigree with a marriage or consanguinity loop gets a warning.
Structure check_structure(const std::vector<Pedigree>& pedigrees, Faults& faults);

/// The parents of a pedigree that passed check_structure, by position.
std::vector<pedigree::Parents> parents_of(const Pedigree& pedigree);

/// The linked layout of a pedigree that passed check_structure, one entry a person.
std::vector<Links> link_pedigree(const Pedigree& pedigree);

}  // namespace preduokin

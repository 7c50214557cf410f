// The checks of a pedigree's shape that need only its parents: a person who is their own
// ancestor, the parts that no parenthood joins, and the marriage and consanguinity loops.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "family.h"

namespace pedigree {

/// A person who is their own ancestor, found by walking up the parents: the chain of
/// positions child first, each a child of the next, ending with the first again. Empty when
/// nobody is.
std::vector<int> ancestry_cycle(std::span<const Parents> parents);

/// Every cycle that walk closes, as ancestry_cycle gives the first, in the order found: each
/// of a person met again on the way up from themselves.
std::vector<std::vector<int>> ancestry_cycles(std::span<const Parents> parents);

/// The groups of the items 0 to count - 1 that links (pairs of items) join: each group's items
/// in increasing order, the groups in the order of their first item.
std::vector<std::vector<int>> joined_groups(int count, std::span<const std::array<int, 2>> links);

/// The parts of the pedigree that parenthood joins: each part's positions in pedigree order,
/// the parts in the order of their first person. A pedigree in one piece is one part.
std::vector<std::vector<int>> connected_parts(std::span<const Parents> parents);

/// The loops of the graph of persons and nuclear families (each family joins its father, its
/// mother and its children): one loop for each edge that closes a cycle in a breadth-first
/// walk from the first person of each part, as the persons on it in the order walked. A pedigree
/// without a marriage or consanguinity loop has none; one with k independent loops has k.
std::vector<std::vector<int>> find_loops(const Families& families);

}  // namespace pedigree

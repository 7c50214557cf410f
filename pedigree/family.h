// The pedigree as every program of the suite sees it: persons at positions, their parents, and
// the nuclear families that parenthood makes of them.
#pragma once

#include <span>
#include <vector>

namespace pedigree {

/// A person's parents as positions in the pedigree; -1 for both of a founder.
struct Parents {
    int father = -1;  ///< the father's position
    int mother = -1;  ///< the mother's position

    /// True for a person without parents in the pedigree.
    bool founder() const { return father == -1; }
};

/// A nuclear family: both parents and their children, positions in the pedigree.
struct Family {
    int father = -1;            ///< the father's position
    int mother = -1;            ///< the mother's position
    std::vector<int> children;  ///< the children's positions, in pedigree order

    bool operator==(const Family&) const = default;
};

/// A family a person belongs to and the person's place in it.
struct Membership {
    int family = 0;  ///< index into Families::families
    int slot = 0;    ///< 0 father, 1 mother, 2 and on the children in order

    bool operator==(const Membership&) const = default;
};

/// The nuclear families of a pedigree and each person's places in them.
struct Families {
    std::vector<Family> families;                      ///< in the order of their first child
    std::vector<std::vector<Membership>> memberships;  ///< by position, in family order
};

/// The nuclear families that the parents make, one for each couple with a child; every
/// non-founder's parents must be positions of the pedigree.
Families nuclear_families(std::span<const Parents> parents);

/// The members of a family in slot order: father, mother, then the children.
std::vector<int> members_of(const Family& family);

/// Every position with parents before children: the founders in pedigree order, then each
/// child once both parents are placed. A person who is their own ancestor, and those below,
/// are never placed.
std::vector<int> parents_first(std::span<const Parents> parents, const Families& families);

}  // namespace pedigree

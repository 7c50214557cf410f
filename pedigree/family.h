// The pedigree as every program of the suite sees it: persons at positions, their parents and
// sexes, found from the names of a pedigree file, and the nuclear families that parenthood
// makes of them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace pedigree {

/// A person's sex, as the pedigree layouts code it (1 male, 2 female).
enum class Sex { kUnknown = 0, kMale = 1, kFemale = 2 };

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

/// One person as a pedigree file names them.
struct NamedPerson {
    std::string_view name;    ///< the person's name
    std::string_view father;  ///< the father's name; empty for a founder
    std::string_view mother;  ///< the mother's name; empty for a founder
    Sex sex = Sex::kUnknown;  ///< the person's sex
};

/// What is wrong with the names of a pedigree.
enum class NameFaultKind {
    kListedAgain,    ///< a name that an earlier person has
    kParentMissing,  ///< a parent named who is not in the pedigree
    kParentsSex,     ///< a father who is female or a mother who is male
};

/// One fault of the names, with the persons concerned.
struct NameFault {
    NameFaultKind kind;   ///< what is wrong
    int person = 0;       ///< the position of the person listed again, or of the child
    int other = -1;       ///< the first listing of that name, or the parent; -1 when missing
    bool mother = false;  ///< the fault is the child's mother's, not the father's
};

/// The persons' parents as positions, and what kept them from being found.
struct ResolvedNames {
    std::vector<Parents> parents;   ///< by position; sound only when faults is empty
    std::vector<NameFault> faults;  ///< the listings again in pedigree order, then the parents'
                                    ///< faults in the order of the children, father first
};

/// Finds each person's parents by name. A name listed again keeps its first listing; a parent
/// of unknown sex fits either role.
ResolvedNames resolve_names(std::span<const NamedPerson> persons);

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

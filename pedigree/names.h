// From the names of a pedigree file to positions: every person listed once, every parent a
// person of the pedigree and of the sex of their role.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "family.h"

namespace pedigree {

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

}  // namespace pedigree

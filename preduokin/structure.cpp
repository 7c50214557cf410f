/*
 * Splits each pedigree into its connected parts, holds every part to the size limit, and works out
 * the pointers of the linked layout. Names are first resolved to positions by parents_of, on which
 * both the checks and link_pedigree build. Positions count from 0 inside the vectors and from 1 in
 * Links, where 0 means none. Size faults go to the caller's Faults, while splits and loops only
 * add warnings to the result.
 */
#include "structure.h"

#include <map>
#include <string_view>

#include "topology.h"

namespace preduokin {

namespace {

std::string named_list(const std::vector<std::string>& names, const char* separator = ", ") {
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) out += (k > 0 ? separator : "") + names[k];
    return out;
}

std::string size_fault(const PersonLine& person, const std::string& of) {
    return "person " + person.name + " is the " + std::to_string(kMaxPersons + 1) + "th of " + of +
           "; duokin takes at most " + std::to_string(kMaxPersons) + " a pedigree";
}

// One part's persons in file order, their parents renumbered to positions in the part.
std::vector<pedigree::Parents> parents_in_part(const std::vector<pedigree::Parents>& parents,
                                               const std::vector<int>& part) {
    // Maps a position in the whole pedigree to one in the part, with -1 for persons outside it.
    // For part {2, 5, 7}, a person 7 with parents 2 and 5 gets parents {0, 1}. Parenthood joins a
    // child to both parents, so neither lookup should meet a -1.
    std::vector<int> local(parents.size(), -1);
    for (std::size_t k = 0; k < part.size(); ++k) local[part[k]] = static_cast<int>(k);
    std::vector<pedigree::Parents> out;
    for (const int k : part) {
        const pedigree::Parents& p = parents[k];
        out.push_back(p.founder() ? pedigree::Parents{}
                                  : pedigree::Parents{local[p.father], local[p.mother]});
    }
    return out;
}

std::string split_warning(const Pedigree& pedigree, const std::vector<std::vector<int>>& parts,
                          std::size_t first_number) {
    std::vector<std::string> heads;
    for (const std::vector<int>& part : parts) {
        const PersonLine& head = pedigree.persons[part.front()];
        heads.push_back(head.name + " (line " + std::to_string(head.line) + ")");
    }
    // The numbers are places in the output, from 1: with four pedigrees already there and three
    // parts, the text says 5 to 7.
    return "pedigree " + pedigree.name + " falls into " + std::to_string(parts.size()) +
           " parts that no parenthood joins, written as pedigrees " + std::to_string(first_number) +
           " to " + std::to_string(first_number + parts.size() - 1) +
           " of duokin.ped; the first person of each: " + named_list(heads);
}

// The loops hold positions within the part, so the names must be looked up in the part and not in
// the pedigree it came from.
std::string loop_warning(const Pedigree& part, const std::vector<std::vector<int>>& loops) {
    std::vector<std::string> each;
    for (const std::vector<int>& loop : loops) {
        std::vector<std::string> names;
        for (const int k : loop) names.push_back(part.persons[k].name);
        each.push_back(named_list(names));
    }
    const std::string what =
        loops.size() == 1
            ? "a marriage or consanguinity loop through persons "
            : std::to_string(loops.size()) + " marriage or consanguinity loops, through persons ";
    return "pedigree " + part.name + " has " + what + named_list(each, "; ") +
           "; only duokin --engine builtin analyses it";
}

void check_pedigree(const Pedigree& pedigree, Faults& faults, Structure& out) {
    const std::vector<pedigree::Parents> parents = parents_of(pedigree);
    const std::vector<std::vector<int>> parts = pedigree::connected_parts(parents);
    bool sound = true;
    // Every part is measured before anything is written, so a pedigree with one oversized part
    // adds its faults but no pedigrees and no warnings.
    for (const std::vector<int>& part : parts) {
        if (part.size() <= kMaxPersons) continue;
        const PersonLine& head = pedigree.persons[part.front()];
        const std::string of = parts.size() == 1 ? "pedigree " + pedigree.name
                                                 : "the part of pedigree " + pedigree.name +
                                                       " that " + head.name + " (line " +
                                                       std::to_string(head.line) + ") is in";
        // Index kMaxPersons is the first person over the limit: 999 persons pass, and with 1000
        // the fault names the one at index 999.
        const PersonLine& person = pedigree.persons[part[kMaxPersons]];
        faults.at_line(person.line, size_fault(person, of));
        sound = false;
    }
    if (!sound) return;
    if (parts.size() > 1) {
        // This has to come before the loop below, since the first number is taken from the
        // pedigrees written so far.
        out.warnings.push_back(split_warning(pedigree, parts, out.pedigrees.size() + 1));
    }
    for (const std::vector<int>& part : parts) {
        Pedigree& written = out.pedigrees.emplace_back();
        written.name = pedigree.name;
        for (const int k : part) written.persons.push_back(pedigree.persons[k]);
        // Loops are sought on the renumbered parents, so that the positions found fit the persons
        // of the pedigree just written.
        const std::vector<pedigree::Parents> part_parents = parents_in_part(parents, part);
        const auto loops = pedigree::find_loops(pedigree::nuclear_families(part_parents));
        if (!loops.empty()) out.warnings.push_back(loop_warning(written, loops));
    }
}

}  // namespace

// One pedigree at fault does not stop the others from being checked, so a single run reports them
// all; the result then lacks the faulty ones.
Structure check_structure(const std::vector<Pedigree>& pedigrees, Faults& faults) {
    Structure out;
    for (const Pedigree& pedigree : pedigrees) check_pedigree(pedigree, faults, out);
    return out;
}

std::vector<pedigree::Parents> parents_of(const Pedigree& pedigree) {
    // The readers found every parent in the pedigree, and gave every person a label of their own.
    std::map<std::string_view, int> position;
    // All names are entered before any parent is looked up, because a parent may stand after the
    // child in the file. The keys are views into the pedigree's own strings, and at() throws for a
    // parent name that is not among them.
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        position.emplace(pedigree.persons[k].name, static_cast<int>(k));
    }
    std::vector<pedigree::Parents> parents(pedigree.persons.size());
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& person = pedigree.persons[k];
        if (person.has_parents()) {
            parents[k] = {position.at(person.father), position.at(person.mother)};
        }
    }
    return parents;
}

std::vector<Links> link_pedigree(const Pedigree& pedigree) {
    const std::vector<pedigree::Parents> parents = parents_of(pedigree);
    std::vector<Links> links(parents.size());
    // Walking the file backwards, each child is the first child and the next sib seen so far.
    std::vector<int> later_of_father(parents.size(), 0);
    // Fathers and mothers are tracked apart because half-sibs share only one chain. Let 4 and 6 be
    // children of 1 and 2, and 5 a child of 1 and 3: then 4 has next_patsib 5 and next_matsib 6,
    // while 5 has next_patsib 6 and next_matsib 0.
    std::vector<int> later_of_mother(parents.size(), 0);
    // The test runs before the decrement, so the unsigned index goes from the last person down to
    // 0 and an empty pedigree is never entered.
    for (std::size_t k = parents.size(); k-- > 0;) {
        const int position = static_cast<int>(k) + 1;
        if (parents[k].founder()) continue;
        const auto father = static_cast<std::size_t>(parents[k].father);
        const auto mother = static_cast<std::size_t>(parents[k].mother);
        links[k].father = parents[k].father + 1;
        links[k].mother = parents[k].mother + 1;
        // The sib pointers must be read before the later_of entries are overwritten with this
        // child, or the child would point to itself.
        links[k].next_patsib = later_of_father[father];
        links[k].next_matsib = later_of_mother[mother];
        later_of_father[father] = position;
        later_of_mother[mother] = position;
        // Overwritten at each earlier child, so the value left at the end is the child that comes
        // first in the file.
        links[father].first_child = position;
        links[mother].first_child = position;
    }
    return links;
}

}  // namespace preduokin

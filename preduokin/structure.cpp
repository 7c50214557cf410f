#include "structure.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <string>

namespace preduokin {

namespace {

// A pedigree's persons by name; positions are indexes into its person list.
using NameIndex = std::map<std::string, std::size_t, std::less<>>;

// Every person's father and mother positions (kNone when the person has no parents in the
// file), once the names have been checked.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Parents {
    std::size_t father = kNone;
    std::size_t mother = kNone;
};

std::string named_list(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) out += (k > 0 ? ", " : "") + names[k];
    return out;
}

// Duplicates, missing parents, parents of the wrong sex and the size limit; false when any
// was found, since the later checks need every parent found.
bool check_persons(const Pedigree& pedigree, NameIndex& index, Faults& faults) {
    bool sound = true;
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& person = pedigree.persons[k];
        if (k == kMaxPersons) {
            faults.at_line(person.line, "person " + person.name + " is the " +
                                            std::to_string(kMaxPersons + 1) + "th of pedigree " +
                                            pedigree.name + "; duokin takes at most " +
                                            std::to_string(kMaxPersons) + " a pedigree");
            sound = false;
        }
        const auto [entry, added] = index.try_emplace(person.name, k);
        if (!added) {
            faults.at_line(person.line, "person " + person.name + " of pedigree " + pedigree.name +
                                            " is listed again (first on line " +
                                            std::to_string(pedigree.persons[entry->second].line) +
                                            ")");
            sound = false;
        }
    }
    for (const PersonLine& person : pedigree.persons) {
        if (!person.has_parents()) continue;
        const auto check_parent = [&](const std::string& parent, const char* role, int sex) {
            const auto found = index.find(parent);
            if (found == index.end()) {
                faults.at_line(person.line, std::string(role) + " " + parent + " of " +
                                                person.name + " is not in pedigree " +
                                                pedigree.name);
                sound = false;
                return;
            }
            const PersonLine& other = pedigree.persons[found->second];
            if (other.sex != sex && other.sex != 0) {
                faults.at_line(person.line, std::string(role) + " " + parent + " of " +
                                                person.name + " is " +
                                                (other.sex == kMale ? "male" : "female") +
                                                " (line " + std::to_string(other.line) + ")");
                sound = false;
            }
        };
        check_parent(person.father, "father", kMale);
        check_parent(person.mother, "mother", kFemale);
    }
    return sound;
}

std::vector<Parents> parents_of(const Pedigree& pedigree, const NameIndex& index) {
    std::vector<Parents> parents(pedigree.persons.size());
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        const PersonLine& person = pedigree.persons[k];
        if (!person.has_parents()) continue;
        parents[k] = {index.find(person.father)->second, index.find(person.mother)->second};
    }
    return parents;
}

// A person who is their own ancestor, found by a depth-first walk up the parent links; the
// cycle's persons child first. Empty when there is none.
std::vector<std::size_t> ancestry_cycle(const std::vector<Parents>& parents) {
    enum class Mark { kNew, kOnPath, kDone };
    std::vector<Mark> marks(parents.size(), Mark::kNew);
    std::vector<std::size_t> path;
    std::vector<std::size_t> cycle;
    const std::function<bool(std::size_t)> walk = [&](std::size_t k) {
        marks[k] = Mark::kOnPath;
        path.push_back(k);
        for (const std::size_t up : {parents[k].father, parents[k].mother}) {
            if (up == kNone || marks[up] == Mark::kDone) continue;
            if (marks[up] == Mark::kOnPath) {
                cycle.assign(std::find(path.begin(), path.end(), up), path.end());
                cycle.push_back(up);
                return true;
            }
            if (walk(up)) return true;
        }
        path.pop_back();
        marks[k] = Mark::kDone;
        return false;
    };
    for (std::size_t k = 0; k < parents.size(); ++k) {
        if (marks[k] == Mark::kNew && walk(k)) break;
    }
    return cycle;
}

std::size_t root_of(std::vector<std::size_t>& up, std::size_t k) {
    while (up[k] != k) k = up[k] = up[up[k]];
    return k;
}

// The first person (in file order) of each part that parenthood joins.
std::vector<std::size_t> part_heads(const std::vector<Parents>& parents) {
    std::vector<std::size_t> up(parents.size());
    std::iota(up.begin(), up.end(), 0);
    for (std::size_t k = 0; k < parents.size(); ++k) {
        for (const std::size_t parent : {parents[k].father, parents[k].mother}) {
            if (parent != kNone) up[root_of(up, parent)] = root_of(up, k);
        }
    }
    std::vector<std::size_t> heads;
    std::vector<bool> seen(parents.size(), false);
    for (std::size_t k = 0; k < parents.size(); ++k) {
        const std::size_t root = root_of(up, k);
        if (!seen[root]) heads.push_back(k);
        seen[root] = true;
    }
    return heads;
}

// A loop of a connected pedigree: a cycle in the graph of persons and matings, where each
// mating joins the father, the mother and their children. Returns the persons on it in the
// order walked; empty when the pedigree is a tree.
std::vector<std::size_t> loop_of(const std::vector<Parents>& parents) {
    const std::size_t persons = parents.size();
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> matings;
    std::vector<std::vector<std::size_t>> next(persons);
    const auto join = [&](std::size_t a, std::size_t b) {
        next[a].push_back(b);
        next[b].push_back(a);
    };
    for (std::size_t k = 0; k < persons; ++k) {
        if (parents[k].father == kNone) continue;
        const auto [entry, added] =
            matings.try_emplace({parents[k].father, parents[k].mother}, next.size());
        if (added) {
            next.emplace_back();
            join(parents[k].father, entry->second);
            join(parents[k].mother, entry->second);
        }
        join(k, entry->second);
    }
    std::vector<std::size_t> from(next.size(), kNone);
    std::vector<bool> seen(next.size(), false);
    std::vector<std::size_t> stack{0};
    seen[0] = true;
    from[0] = 0;
    while (!stack.empty()) {
        const std::size_t node = stack.back();
        stack.pop_back();
        for (const std::size_t other : next[node]) {
            if (other == from[node]) continue;
            if (!seen[other]) {
                seen[other] = true;
                from[other] = node;
                stack.push_back(other);
                continue;
            }
            // A node reached a second way: the two paths up the walk's tree meet in a loop.
            std::vector<std::size_t> left{node};
            std::vector<std::size_t> right{other};
            while (left.back() != 0) left.push_back(from[left.back()]);
            while (right.back() != 0) right.push_back(from[right.back()]);
            while (left.size() > 1 && right.size() > 1 &&
                   left[left.size() - 2] == right[right.size() - 2]) {
                left.pop_back();
                right.pop_back();
            }
            right.pop_back();
            left.insert(left.end(), right.rbegin(), right.rend());
            std::vector<std::size_t> on_loop;
            for (const std::size_t k : left) {
                if (k < persons) on_loop.push_back(k);
            }
            return on_loop;
        }
    }
    return {};
}

void check_pedigree(const Pedigree& pedigree, Faults& faults) {
    NameIndex index;
    if (!check_persons(pedigree, index, faults)) return;
    const std::vector<Parents> parents = parents_of(pedigree, index);
    const auto name = [&](std::size_t k) { return pedigree.persons[k].name; };

    const std::vector<std::size_t> cycle = ancestry_cycle(parents);
    if (!cycle.empty()) {
        std::string chain = name(cycle[0]) + " is a child of " + name(cycle[1]);
        for (std::size_t k = 2; k < cycle.size(); ++k) {
            chain += ", " + name(cycle[k - 1]) + " of " + name(cycle[k]);
        }
        faults.at_line(pedigree.persons[cycle.front()].line,
                       "person " + name(cycle.front()) + " of pedigree " + pedigree.name +
                           " is their own ancestor: " + chain);
        return;
    }
    const std::vector<std::size_t> heads = part_heads(parents);
    if (heads.size() > 1) {
        std::vector<std::string> names;
        for (const std::size_t k : heads) {
            names.push_back(name(k) + " (line " + std::to_string(pedigree.persons[k].line) + ")");
        }
        faults.in_file("pedigree " + pedigree.name + " falls into " + std::to_string(heads.size()) +
                       " parts that no parenthood joins; a person of each: " + named_list(names));
        return;
    }
    const std::vector<std::size_t> loop = loop_of(parents);
    if (!loop.empty()) {
        std::vector<std::string> names;
        for (const std::size_t k : loop) names.push_back(name(k));
        faults.in_file("pedigree " + pedigree.name +
                       " has a marriage or consanguinity loop through persons " +
                       named_list(names) + "; duokin cannot analyse pedigrees with loops");
    }
}

}  // namespace

void check_structure(const std::vector<Pedigree>& pedigrees, Faults& faults) {
    for (const Pedigree& pedigree : pedigrees) check_pedigree(pedigree, faults);
}

std::vector<Links> link_pedigree(const Pedigree& pedigree) {
    NameIndex index;
    for (std::size_t k = 0; k < pedigree.persons.size(); ++k) {
        index.try_emplace(pedigree.persons[k].name, k);
    }
    const std::vector<Parents> parents = parents_of(pedigree, index);
    std::vector<Links> links(parents.size());
    // Walking the file backwards, each child is the first child and the next sib seen so far.
    std::vector<int> later_of_father(parents.size(), 0);
    std::vector<int> later_of_mother(parents.size(), 0);
    for (std::size_t k = parents.size(); k-- > 0;) {
        const int position = static_cast<int>(k) + 1;
        if (parents[k].father == kNone) continue;
        const std::size_t father = parents[k].father;
        const std::size_t mother = parents[k].mother;
        links[k].father = static_cast<int>(father) + 1;
        links[k].mother = static_cast<int>(mother) + 1;
        links[k].next_patsib = later_of_father[father];
        links[k].next_matsib = later_of_mother[mother];
        later_of_father[father] = position;
        later_of_mother[mother] = position;
        links[father].first_child = position;
        links[mother].first_child = position;
    }
    return links;
}

}  // namespace preduokin

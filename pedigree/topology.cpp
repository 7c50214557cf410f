// Walks over the parents and the families of a pedigree: up the parents for ancestry, by
// union-find for the parts, and breadth first through the graph of persons and families for
// the loops, which keeps each loop found as short as the walk allows.
#include "topology.h"

#include <algorithm>
#include <deque>
#include <numeric>

namespace pedigree {

namespace {

int root_of(std::vector<int>& up, int k) {
    while (up[k] != k) k = up[k] = up[up[k]];
    return k;
}

// The persons and families as one graph: persons at their positions, family f at persons + f.
std::vector<std::vector<int>> graph_of(const Families& families) {
    const int persons = static_cast<int>(families.memberships.size());
    std::vector<std::vector<int>> next(persons + families.families.size());
    for (int k = 0; k < persons; ++k) {
        for (const Membership& m : families.memberships[k]) next[k].push_back(persons + m.family);
    }
    for (std::size_t f = 0; f < families.families.size(); ++f) {
        next[persons + f] = members_of(families.families[f]);
    }
    return next;
}

// The cycle that the edge from node to other closes in the walk's tree: the tree paths of
// both ends up to where they meet, joined; its persons in that order.
std::vector<int> loop_through(const std::vector<int>& from, int node, int other, int persons) {
    std::vector<int> left{node};
    std::vector<int> right{other};
    while (from[left.back()] != left.back()) left.push_back(from[left.back()]);
    while (from[right.back()] != right.back()) right.push_back(from[right.back()]);
    while (left.size() > 1 && right.size() > 1 &&
           left[left.size() - 2] == right[right.size() - 2]) {
        left.pop_back();
        right.pop_back();
    }
    right.pop_back();
    left.insert(left.end(), right.rbegin(), right.rend());
    std::vector<int> on_loop;
    for (const int k : left) {
        if (k < persons) on_loop.push_back(k);
    }
    return on_loop;
}

// The walk up the parents, keeping the cycles it closes; stops at the first unless all.
std::vector<std::vector<int>> walk_ancestry(std::span<const Parents> parents, bool all) {
    enum class Mark { kNew, kOnPath, kDone };
    const int n = static_cast<int>(parents.size());
    std::vector<Mark> marks(n, Mark::kNew);
    // An explicit stack of (person, parents tried): a long line of descent must not exhaust
    // the call stack.
    std::vector<std::pair<int, int>> path;
    std::vector<std::vector<int>> cycles;
    for (int start = 0; start < n; ++start) {
        if (marks[start] != Mark::kNew) continue;
        marks[start] = Mark::kOnPath;
        path.push_back({start, 0});
        while (!path.empty()) {
            auto& [k, tried] = path.back();
            if (tried == 2) {
                marks[k] = Mark::kDone;
                path.pop_back();
                continue;
            }
            const int up = tried++ == 0 ? parents[k].father : parents[k].mother;
            if (up == -1 || marks[up] == Mark::kDone) continue;
            if (marks[up] == Mark::kNew) {
                marks[up] = Mark::kOnPath;
                path.push_back({up, 0});
                continue;
            }
            std::vector<int>& cycle = cycles.emplace_back();
            auto at = std::find_if(path.begin(), path.end(), [&](const std::pair<int, int>& step) {
                return step.first == up;
            });
            for (; at != path.end(); ++at) cycle.push_back(at->first);
            cycle.push_back(up);
            if (!all) return cycles;
        }
    }
    return cycles;
}

}  // namespace

std::vector<int> ancestry_cycle(std::span<const Parents> parents) {
    std::vector<std::vector<int>> cycles = walk_ancestry(parents, false);
    return cycles.empty() ? std::vector<int>{} : std::move(cycles.front());
}

std::vector<std::vector<int>> ancestry_cycles(std::span<const Parents> parents) {
    return walk_ancestry(parents, true);
}

std::vector<std::vector<int>> joined_groups(int count, std::span<const std::array<int, 2>> links) {
    std::vector<int> up(static_cast<std::size_t>(count));
    std::iota(up.begin(), up.end(), 0);
    for (const auto& [a, b] : links) up[root_of(up, a)] = root_of(up, b);
    std::vector<std::vector<int>> groups;
    std::vector<int> group_of_root(static_cast<std::size_t>(count), -1);
    for (int k = 0; k < count; ++k) {
        int& group = group_of_root[root_of(up, k)];
        if (group == -1) {
            group = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        groups[group].push_back(k);
    }
    return groups;
}

std::vector<std::vector<int>> connected_parts(std::span<const Parents> parents) {
    std::vector<std::array<int, 2>> links;
    for (int k = 0; k < static_cast<int>(parents.size()); ++k) {
        for (const int parent : {parents[k].father, parents[k].mother}) {
            if (parent != -1) links.push_back({parent, k});
        }
    }
    return joined_groups(static_cast<int>(parents.size()), links);
}

std::vector<std::vector<int>> find_loops(const Families& families) {
    const int persons = static_cast<int>(families.memberships.size());
    const std::vector<std::vector<int>> next = graph_of(families);
    const int nodes = static_cast<int>(next.size());
    // from[node]: the node the walk came from, the node itself for where a walk starts.
    std::vector<int> from(nodes, -1);
    std::vector<char> done(nodes, 0);
    std::vector<std::vector<int>> loops;
    for (int start = 0; start < persons; ++start) {
        if (from[start] != -1) continue;
        from[start] = start;
        std::deque<int> waiting{start};
        while (!waiting.empty()) {
            const int node = waiting.front();
            waiting.pop_front();
            for (const int other : next[node]) {
                if (other == from[node]) continue;
                if (from[other] == -1) {
                    from[other] = node;
                    waiting.push_back(other);
                } else if (!done[other]) {
                    // Reached a second way; the edge is taken from the end left first.
                    loops.push_back(loop_through(from, node, other, persons));
                }
            }
            done[node] = 1;
        }
    }
    return loops;
}

}  // namespace pedigree

// Loops by conditioning on loop breakers (Lange and Elston 1975): some persons are cut from
// some of their families, each cut standing as a copy of its person, until persons and
// families form a tree; the peel then runs once for every joint state of the cut persons,
// each held with its copies at one state, and the persons' sharing is the sum of the peels'
// weighted by their likelihoods. The cuts are those that leave the persons with the most
// states whole.
#include "ibd_loops.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "ibd_peel.h"

namespace pedigree {

namespace {

using peeling::OneKind;
using peeling::Peel;
using peeling::TwoKinds;

// A person's membership in a family that the peel stands a copy in.
struct Cut {
    int person;
    int family;
};

std::vector<char> ancestors_of(const IbdModel& model, int person) {
    std::vector<char> ancestor(model.persons.size(), 0);
    std::vector<int> stack = {person};
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        if (ancestor[p]) continue;
        ancestor[p] = 1;
        if (model.persons[p].father != -1) {
            stack.push_back(model.persons[p].father);
            stack.push_back(model.persons[p].mother);
        }
    }
    return ancestor;
}

// The cuts that make persons and families a forest, by Kruskal's method: the memberships of
// the persons with most states are kept first, and a membership that would close a loop is
// cut, so the persons held are those of fewest states (a person of one state costs nothing).
template <class Poly>
std::vector<Cut> choose_cuts(const IbdModel& model, const Peel<Poly>& peel) {
    const int n = static_cast<int>(model.persons.size());
    std::vector<Cut> memberships;
    for (int p = 0; p < n; ++p) {
        for (const IbdMembership& m : model.memberships[p]) memberships.push_back({p, m.family});
    }
    std::stable_sort(memberships.begin(), memberships.end(), [&](const Cut& a, const Cut& b) {
        return peel.state_count(a.person) > peel.state_count(b.person);
    });
    std::vector<int> root(n + model.families.size());
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&](int node) {
        while (root[node] != node) node = root[node] = root[root[node]];
        return node;
    };
    std::vector<Cut> cuts;
    for (const Cut& m : memberships) {
        const int a = find(m.person);
        const int b = find(n + m.family);
        if (a == b) {
            cuts.push_back(m);
        } else {
            root[a] = b;
        }
    }
    return cuts;
}

// The persons held, each once, in the order of their first cut.
std::vector<int> held_persons(std::span<const Cut> cuts) {
    std::vector<int> persons;
    for (const Cut& c : cuts) {
        if (std::find(persons.begin(), persons.end(), c.person) == persons.end()) {
            persons.push_back(c.person);
        }
    }
    return persons;
}

template <class Poly>
double state_bits(const Peel<Poly>& peel, std::span<const Cut> cuts) {
    double bits = 0.0;
    for (int p : held_persons(cuts)) bits += std::log2(static_cast<double>(peel.state_count(p)));
    return bits;
}

// A thread's peels one after another share one Peel and its buffers.
template <class Poly>
std::vector<IbdSharing> sharing_on(const IbdModel& model, int second, bool looped,
                                   std::span<const char> wanted,
                                   std::vector<IbdGeneSharing>* genes = nullptr) {
    thread_local Peel<Poly> peel;
    peel.start(model, second);
    if (looped) {
        for (const Cut& c : choose_cuts(model, peel)) peel.cut(c.person, c.family);
    }
    return peel.run(wanted, genes);
}

template <class Poly>
double peel_state_bits(const IbdModel& model, int second) {
    const Peel<Poly> peel(model, second);
    return state_bits(peel, choose_cuts(model, peel));
}

bool hemizygous(const IbdModel& model, int person) {
    return model.x_linked && model.persons[person].male;
}

// By position: whether the person may be autozygous, of those wanted (all when empty).
std::vector<char> autozygous_of(const IbdModel& model, std::span<const char> wanted) {
    std::vector<char> autozygous(model.persons.size(), 0);
    for (std::size_t p = 0; p < autozygous.size(); ++p) {
        autozygous[p] =
            (wanted.empty() || wanted[p]) && may_be_autozygous(model, static_cast<int>(p));
    }
    return autozygous;
}

// Whether gene counts with this second member take a peel of two kinds besides its sharing's:
// it is not autozygous itself, but a person whose two genes may be copies of one of its genes
// is, and only two kinds tell such a person's genes from a pair matching the second member's.
// A man's one X gene never pairs with two genes of the other's apart from one, so a man as the
// second member needs no such peel.
bool genes_need_two_kinds(const IbdModel& model, int second, std::span<const char> autozygous) {
    return model.looped && !hemizygous(model, second) && !may_be_autozygous(model, second) &&
           std::find(autozygous.begin(), autozygous.end(), 1) != autozygous.end();
}

}  // namespace

// Where neither may be autozygous no gene of the one is IBD with both of the other's, so
// the sharing says it all; on the X a man's gene counts twice.
IbdGeneSharing genes_of_sharing(const IbdSharing& s, bool first_hemizygous,
                                bool second_hemizygous) {
    if (first_hemizygous && second_hemizygous) return {{s[0], 0.0, s[1]}, s[1]};
    if (first_hemizygous || second_hemizygous) return {s, s[1] / 2 + s[2]};
    return {s, s[1] / 4 + s[2] / 2};
}

// A person's two genes may be copies of one gene when the parents have an ancestor in common,
// one of them counted among its own ancestors.
bool may_be_autozygous(const IbdModel& model, int person) {
    const IbdPerson& p = model.persons[person];
    if (p.father == -1 || hemizygous(model, person)) return false;
    const std::vector<char> of_father = ancestors_of(model, p.father);
    const std::vector<char> of_mother = ancestors_of(model, p.mother);
    for (std::size_t k = 0; k < of_father.size(); ++k) {
        if (of_father[k] && of_mother[k]) return true;
    }
    return false;
}

double loop_state_bits(const IbdModel& model, int second, bool by_genes) {
    if (!model.looped) return 0.0;
    if (may_be_autozygous(model, second)) return peel_state_bits<TwoKinds>(model, second);
    const double bits = peel_state_bits<OneKind>(model, second);
    if (!by_genes || !genes_need_two_kinds(model, second, autozygous_of(model, {}))) return bits;
    return std::log2(std::exp2(bits) + std::exp2(peel_state_bits<TwoKinds>(model, second)));
}

double joint_loop_states(std::span<const IbdModel* const> models, std::span<const int> seconds,
                         bool by_genes) {
    double states = 0.0;
    for (const IbdModel* model : models) {
        for (const int second : seconds) {
            const double bits = loop_state_bits(*model, second, by_genes);
            if (bits > 0.0) states += std::exp2(bits);
        }
    }
    return states;
}

std::optional<LoopBudgetFault> loop_budget_fault(double joint_states) {
    const double bits = joint_states > 0.0 ? std::log2(joint_states) : 0.0;
    if (bits <= kMaxLoopStateBits) return std::nullopt;
    return LoopBudgetFault{static_cast<int>(std::ceil(bits - 1e-9))};
}

std::vector<IbdSharing> sharing_with(const IbdModel& model, int second,
                                     std::span<const char> wanted) {
    // Only a loop can make a person inbred.
    if (!model.looped) return sharing_on<OneKind>(model, second, false, wanted);
    return may_be_autozygous(model, second) ? sharing_on<TwoKinds>(model, second, true, wanted)
                                            : sharing_on<OneKind>(model, second, true, wanted);
}

std::vector<IbdSharing> sharing_with(const IbdModel& model, int second,
                                     std::span<const char> wanted,
                                     std::vector<IbdGeneSharing>& genes) {
    const int n = static_cast<int>(model.persons.size());
    // Only a loop can make a person inbred.
    const bool autozygous_second = model.looped && may_be_autozygous(model, second);
    std::vector<IbdGeneSharing> exact;
    std::vector<IbdSharing> sharing =
        autozygous_second ? sharing_on<TwoKinds>(model, second, true, wanted, &exact)
                          : sharing_with(model, second, wanted);
    genes.resize(n);
    const bool second_hemizygous = hemizygous(model, second);
    for (int p = 0; p < n; ++p) {
        genes[p] = genes_of_sharing(sharing[p], hemizygous(model, p), second_hemizygous);
    }
    if (!model.looped || hemizygous(model, second)) return sharing;
    // The sharing gives the kinship of every person with a second member who is not
    // autozygous, and the gene counts of every person who is not, a man on the X being so
    // with an autozygous second member, his one gene pairing with both of hers.
    const std::vector<char> autozygous = autozygous_of(model, wanted);
    if (autozygous_second) {
        for (int p = 0; p < n; ++p) {
            if (!wanted.empty() && !wanted[p]) continue;
            genes[p].kinship = exact[p].kinship;
            if (autozygous[p] || hemizygous(model, p)) genes[p].counts = exact[p].counts;
        }
        return sharing;
    }
    if (!genes_need_two_kinds(model, second, autozygous)) return sharing;
    sharing_on<TwoKinds>(model, second, true, autozygous, &exact);
    for (int p = 0; p < n; ++p) {
        if (autozygous[p]) genes[p].counts = exact[p].counts;
    }
    return sharing;
}

}  // namespace pedigree

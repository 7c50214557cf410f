// The sum over the joint states of the cut persons of a looped pedigree, and the single peel
// of a loopless one: the tree from the second member, its messages in and out, and each
// person's sharing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "ibd_loops.h"
#include "ibd_peel.h"
#include "ibd_poly.h"

namespace pedigree::peeling {

namespace {

// Adds a state of weight w to a person's identity by descent counted gene by gene: with two
// kinds a gene's mark holds x (bit 0) when it is IBD with the second member's paternal gene and
// y (bit 1) with its maternal one, and a man's one X gene stands for both of his.
void add_gene_counts(State st, bool hemizygous, double w, IbdGeneSharing& to) {
    const int maternal = st.maternal & 3;
    const int paternal = hemizygous ? maternal : st.paternal & 3;
    const bool paired = ((paternal & 1) != 0 && (maternal & 2) != 0) ||
                        ((paternal & 2) != 0 && (maternal & 1) != 0);
    to.counts[paired ? 2 : (paternal | maternal) != 0 ? 1 : 0] += w;
    to.kinship += w * (std::popcount(static_cast<unsigned>(paternal)) +
                       std::popcount(static_cast<unsigned>(maternal)));
}

// Gene counts summed with weights of a total, as chances.
IbdGeneSharing gene_chances(IbdGeneSharing sums, double total) {
    for (double& v : sums.counts) v /= total;
    sums.kinship /= total;
    return sums;
}

}  // namespace

// The tree breadth first from the second member, and the nodes with a cut person or copy in
// their part away from it.
template <class Poly>
void Peel<Poly>::tree_from_second() {
    const int n = static_cast<int>(origin_.size());
    order_ = {second_};
    up_.assign(n + model_->families.size(), -2);
    slot_.assign(up_.size(), -1);
    up_[second_] = -1;
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const int node = order_[k];
        const auto visit = [&](int next, int slot) {
            if (up_[next] != -2) return;
            up_[next] = node;
            slot_[next] = slot;
            order_.push_back(next);
        };
        if (node < n) {
            for (const IbdMembership& m : memberships_of(node)) visit(n + m.family, m.slot);
        } else {
            const IbdFamily& fam = family_at(node - n);
            const int slots = static_cast<int>(fam.children.size()) + 2;
            for (int slot = 0; slot < slots; ++slot) visit(member_at(node - n, slot), slot);
        }
    }
    core_.assign(up_.size(), 0);
    for (int person : held_) {
        core_[person] = 1;
        for (int copy : copies_[person]) core_[copy] = 1;
    }
    core_[second_] = 1;
    for (std::size_t k = order_.size(); k-- > 1;) {
        if (core_[order_[k]]) core_[up_[order_[k]]] = 1;
    }
    // The families of a cut person are peeled with it at every joint state: their messages to
    // it and from it run over the one state it is held at.
    for (int node = 0; node < n; ++node) {
        if (copies_[origin_[node]].empty()) continue;
        for (const IbdMembership& m : memberships_of(node)) core_[n + m.family] = 1;
    }
    // The cut persons whose states a node's message in depends on, a bit each (past 64, all
    // share the last): those below it and, for a family, its members.
    held_bits_.assign(up_.size(), 0);
    for (std::size_t h = 0; h < held_.size(); ++h) {
        const std::uint64_t bit = std::uint64_t{1} << std::min<std::size_t>(h, 63);
        std::vector<int> nodes = copies_[held_[h]];
        nodes.push_back(held_[h]);
        for (int node : nodes) {
            held_bits_[node] |= bit;
            for (const IbdMembership& m : memberships_of(node)) held_bits_[n + m.family] |= bit;
        }
    }
    for (std::size_t k = order_.size(); k-- > 1;) held_bits_[up_[order_[k]]] |= held_bits_[order_[k]];
}

// The message of a node towards the second member; returns the log of the factor divided out.
template <class Poly>
double Peel<Poly>::inward(int node) {
    const int n = static_cast<int>(origin_.size());
    if (node < n) {
        const int family = up_[node] - n;
        return person_message(node, family, to_family_[family][slot_[node]]);
    }
    return family_messages(node - n, slot_[node], false);
}

// The messages of a node away from the second member.
template <class Poly>
void Peel<Poly>::outward(int node) {
    const int n = static_cast<int>(origin_.size());
    if (node >= n) {
        family_messages(node - n, slot_[node], true);
        return;
    }
    for (const IbdMembership& m : memberships_of(node)) {
        if (n + m.family != up_[node] && needed_[n + m.family]) {
            person_message(node, m.family, to_family_[m.family][m.slot]);
        }
    }
}

template <class Poly>
void Peel<Poly>::mark_needed(std::span<const char> wanted) {
    needed_.assign(up_.size(), wanted.empty() ? 1 : 0);
    if (wanted.empty()) return;
    for (int p = 0; p < persons_; ++p) needed_[p] = wanted[p];
    for (std::size_t k = order_.size(); k-- > 1;) needed_[up_[order_[k]]] |= needed_[order_[k]];
}

// A person's chances of carrying 0, 1 or 2 marked genes; the log of its likelihood term too
// when asked, the same for every person of one peel.
template <class Poly>
IbdSharing Peel<Poly>::sharing_of(int node, double* likelihood_log, IbdGeneSharing* genes) {
    std::vector<Poly>& marginal = marginal_;
    const double scale = person_message(node, -1, marginal);
    const int degree = kTwoKinds<Poly> ? 3 : hemizygous(second_) ? 1 : 2;
    const auto marked = [&](int gene) { return gene != genes_ && (gene & (marks_ - 1)) != 0; };
    IbdSharing sums = {};
    double total = 0.0;
    for (std::size_t s = 0; s < marginal.size(); ++s) {
        const State st = states_[node][s];
        sums[marked(st.paternal) + marked(st.maternal)] += marginal[s][degree];
        total += marginal[s][degree];
    }
    if (likelihood_log != nullptr) {
        *likelihood_log = total == 0.0 ? -HUGE_VAL : scale + std::log(total);
        if (total == 0.0) return sums;
    }
    if (total == 0.0) throw IbdPeelFault{IbdPeelFaultKind::kVanished, origin_[node]};
    for (double& v : sums) v /= total;
    if constexpr (kTwoKinds<Poly>) {
        if (genes == nullptr) return sums;
        IbdGeneSharing by_genes{{0.0, 0.0, 0.0}, 0.0};
        for (std::size_t s = 0; s < marginal.size(); ++s) {
            add_gene_counts(states_[node][s], hemizygous(node), marginal[s][degree], by_genes);
        }
        // The kinship counted the four pairs of genes.
        by_genes.kinship /= 4.0;
        *genes = gene_chances(by_genes, total);
    }
    return sums;
}

// A person's message reads its own states; a family's, those of the person it goes to.
template <class Poly>
bool Peel<Poly>::kept_message(int node) const {
    const int up = up_[node];
    const int person = node < persons_ ? node : up;
    return kept_up_[node] == up && kept_keys_[person] == keys_[person];
}

// The parts of the tree without cut persons are peeled once: their messages in do not depend
// on the states held, and their persons' sharing is linear in the message that comes into the
// part, so those messages are summed over the joint states, each scaled to the likelihood of
// its state, and the part is peeled outward once with the sums.
template <class Poly>
std::vector<IbdSharing> Peel<Poly>::run(std::span<const char> wanted,
                                        std::vector<IbdGeneSharing>* genes) {
    tree_from_second();
    // The parts with cut persons are peeled whole.
    mark_needed({});
    // With one joint state its likelihood weighs nothing against another: no logs are taken.
    track_scale_ = !held_.empty();
    const int n = static_cast<int>(origin_.size());
    std::vector<Edge>& edges = run_buffers_.edges;
    edges.clear();
    for (std::size_t k = 1; k < order_.size(); ++k) {
        const int node = order_[k];
        if (core_[node] || !core_[up_[node]]) continue;
        edges.push_back(node < n ? Edge{up_[node] - n, slot_[node], true}
                                 : Edge{node - n, slot_[node], false});
    }
    const auto message_in = [&](const Edge& e) -> std::vector<Poly>& {
        return e.into_person ? to_person_[e.family][e.slot] : to_family_[e.family][e.slot];
    };
    const auto message_out = [&](const Edge& e) -> std::vector<Poly>& {
        return e.into_person ? to_family_[e.family][e.slot] : to_person_[e.family][e.slot];
    };
    const int degree = kTwoKinds<Poly> ? 3 : hemizygous(second_) ? 1 : 2;

    // A message towards the second member is peeled again when it or one below it differs
    // from the one the last peel left.
    double fixed_scale = 0.0;
    same_.assign(up_.size(), 1);
    for (std::size_t k = order_.size(); k-- > 1;) {
        const int node = order_[k];
        if (core_[node] || (reuse_ && same_[node] && kept_message(node))) continue;
        same_[up_[node]] = 0;
        fixed_scale += inward(node);
    }
    std::vector<std::vector<Poly>>& sums_in = run_buffers_.sums_in;
    sums_in.resize(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        sums_in[e].assign(message_out(edges[e]).size(), Poly{});
    }
    std::vector<IbdSharing>& sums = run_buffers_.sums;
    sums.assign(persons_, IbdSharing{});
    std::vector<IbdGeneSharing>& gene_sums = run_buffers_.gene_sums;
    gene_sums.assign(genes != nullptr ? persons_ : 0, IbdGeneSharing{{0.0, 0.0, 0.0}, 0.0});
    double total = 0.0;
    double top = 0.0;
    // From one joint state to the next only the messages in that depend on a cut person whose
    // state changed are peeled again.
    std::vector<std::size_t>& at = run_buffers_.at;
    at.assign(held_.size(), 0);
    std::vector<double>& factor_of = run_buffers_.factor_of;
    factor_of.assign(up_.size(), 0.0);
    std::uint64_t changed = ~std::uint64_t{0};
    while (true) {
        for (std::size_t h = 0; h < held_.size(); ++h) hold(held_[h], at[h]);
        double log_scale = fixed_scale;
        for (std::size_t k = order_.size(); k-- > 1;) {
            const int node = order_[k];
            if (!core_[node]) continue;
            if (held_bits_[node] & changed) factor_of[node] = inward(node);
            log_scale += factor_of[node];
        }
        double log_likelihood = 0.0;
        IbdGeneSharing second_genes;
        const IbdSharing of_second =
            sharing_of(second_, &log_likelihood, genes != nullptr ? &second_genes : nullptr);
        if (std::isfinite(log_likelihood)) {
            log_likelihood += log_scale;
            // Weights relative to the largest likelihood so far.
            if (total == 0.0 || log_likelihood > top) {
                const double shrink = total == 0.0 ? 0.0 : std::exp(top - log_likelihood);
                for (IbdSharing& s : sums) {
                    for (double& v : s) v *= shrink;
                }
                for (IbdGeneSharing& g : gene_sums) {
                    for (double& v : g.counts) v *= shrink;
                    g.kinship *= shrink;
                }
                for (std::vector<Poly>& message : sums_in) {
                    for (Poly& p : message) {
                        for (double& c : p) c *= shrink;
                    }
                }
                total *= shrink;
                top = log_likelihood;
            }
            const double weight = std::exp(log_likelihood - top);
            total += weight;
            for (const int node : order_) {
                if (core_[node]) outward(node);
            }
            for (std::size_t e = 0; e < edges.size(); ++e) {
                const std::vector<Poly>& in = message_in(edges[e]);
                const std::vector<Poly>& out = message_out(edges[e]);
                double z = 0.0;
                for (std::size_t s = 0; s < in.size(); ++s) z += times(in[s], out[s])[degree];
                if (z == 0.0) continue;
                for (std::size_t s = 0; s < in.size(); ++s) {
                    add_times(sums_in[e][s], in[s], weight / z);
                }
            }
            for (const int node : order_) {
                if (!core_[node] || node >= persons_) continue;
                if (genes == nullptr) {
                    const IbdSharing s = node == second_ ? of_second : sharing_of(node, nullptr);
                    for (int k = 0; k < 3; ++k) sums[node][k] += weight * s[k];
                    continue;
                }
                IbdGeneSharing g = second_genes;
                const IbdSharing s = node == second_ ? of_second : sharing_of(node, nullptr, &g);
                for (int k = 0; k < 3; ++k) sums[node][k] += weight * s[k];
                for (int k = 0; k < 3; ++k) gene_sums[node].counts[k] += weight * g.counts[k];
                gene_sums[node].kinship += weight * g.kinship;
            }
        }
        std::size_t h = 0;
        while (h < held_.size() && ++at[h] == state_count(held_[h])) at[h++] = 0;
        if (h == held_.size()) break;
        changed = h >= 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << h) - 1;
    }
    if (total == 0.0) {
        throw IbdPeelFault{held_.empty() ? IbdPeelFaultKind::kVanished
                                         : IbdPeelFaultKind::kZeroLikelihood,
                           second_};
    }
    for (std::size_t e = 0; e < edges.size(); ++e) message_in(edges[e]).swap(sums_in[e]);
    std::vector<IbdSharing> sharing(persons_, IbdSharing{1.0, 0.0, 0.0});
    if (genes != nullptr) genes->assign(persons_, IbdGeneSharing{});
    mark_needed(wanted);
    for (const int node : order_) {
        if (!core_[node] && !needed_[node]) continue;
        if (!core_[node]) outward(node);
        if (node >= persons_ || (!wanted.empty() && !wanted[node])) continue;
        IbdGeneSharing* of_genes = genes != nullptr ? &(*genes)[node] : nullptr;
        if (core_[node]) {
            for (int k = 0; k < 3; ++k) sharing[node][k] = sums[node][k] / total;
            if (of_genes != nullptr) *of_genes = gene_chances(gene_sums[node], total);
        } else {
            sharing[node] = sharing_of(node, nullptr, of_genes);
        }
    }
    if (held_.empty()) {
        if (!reuse_) kept_model_ = *model_;
        kept_keys_ = keys_;
        kept_up_ = up_;
        kept_ = true;
    }
    return sharing;
}

template std::vector<IbdSharing> Peel<OneKind>::run(std::span<const char>,
                                                    std::vector<IbdGeneSharing>*);
template std::vector<IbdSharing> Peel<TwoKinds>::run(std::span<const char>,
                                                     std::vector<IbdGeneSharing>*);

}  // namespace pedigree::peeling

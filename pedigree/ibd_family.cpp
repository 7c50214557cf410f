// The messages of one nuclear family in the peel of ibd_peeling.cpp. A child's weight for
// parents' states f and m is the sum over the genes it may get, 1/2 each, of its message at
// those genes; a family's message multiplies the weights of all its children.
#include <algorithm>
#include <numbers>

#include "ibd_peel.h"
#include "ibd_poly.h"

namespace pedigree::peeling {

namespace {

// Keeps the states at which a weight is not zero.
template <class Poly>
void keep_nonzero(std::vector<std::size_t>& states, const std::vector<Poly>& weights) {
    std::size_t kept = 0;
    for (const std::size_t s : states) {
        if (largest_of(weights[s]) > 0.0) states[kept++] = s;
    }
    states.resize(kept);
}

}  // namespace

// The messages of a family to its members: to the member at up_slot alone on the way in, to
// all members but that one on the way out. Products over many children are kept as a value
// and a power of 2, each sum at the largest power of its terms; returns the log of the factor
// divided out of the message to up_slot.
template <class Poly>
double Peel<Poly>::family_messages(int family, int up_slot, bool outward) {
    const IbdFamily& fam = family_at(family);
    const int slots = static_cast<int>(fam.children.size()) + 2;
    const auto has_input = [&](int slot) { return outward || slot != up_slot; };
    const auto is_target = [&](int slot) { return outward ? slot != up_slot : slot == up_slot; };
    const std::vector<State>& of_father = states_[fam.father];
    const std::vector<State>& of_mother = states_[fam.mother];
    const std::size_t mothers = of_mother.size();

    // The buffers outlive the peel: a thread peels many pedigrees one after another.
    thread_local Scratch buffers;
    for (auto* tables : {&buffers.dense, &buffers.out, &buffers.row, &buffers.before}) {
        if (tables->size() < static_cast<std::size_t>(slots)) tables->resize(slots);
    }
    if (buffers.from_mother.size() < static_cast<std::size_t>(slots)) {
        buffers.from_mother.resize(slots);
    }
    if (buffers.from_father.size() < static_cast<std::size_t>(slots)) {
        buffers.from_father.resize(slots);
    }
    if (buffers.genes.size() < static_cast<std::size_t>(slots)) buffers.genes.resize(slots);
    auto& dense = buffers.dense;
    auto& out = buffers.out;
    auto& row = buffers.row;
    auto& before = buffers.before;
    auto& all = buffers.all;
    auto& after = buffers.after;
    auto& by_gene = buffers.by_gene;
    auto& to_genes = buffers.to_genes;
    auto& parents = buffers.parents;
    auto& from_mother = buffers.from_mother;
    auto& from_father = buffers.from_father;
    auto& before_scale = buffers.before_scale;
    auto& before_one = buffers.before_one;
    auto& out_scale = buffers.out_scale;
    auto& father_scale = buffers.father_scale;
    auto& live = buffers.live;
    auto& sieved = buffers.sieved;
    auto& sieve = buffers.sieve;
    auto& genes = buffers.genes;
    before_scale.resize(slots);
    before_one.resize(slots);
    // The messages out are formed to the members needed; the others' are left as they were
    // and nothing else depends on which those are.
    std::vector<char>& formed = buffers.formed;
    formed.resize(slots);
    for (int slot = 0; slot < slots; ++slot) {
        formed[slot] = is_target(slot) && (!outward || needed_[member_at(family, slot)]);
    }
    const auto is_formed = [&](int slot) { return formed[slot] != 0; };
    out_scale.assign(slots, kNoScale);
    father_scale.resize(of_father.size());

    // Each child's incoming message as a table over the genes of its states.
    for (int slot = 2; slot < slots; ++slot) {
        const int child = fam.children[slot - 2];
        genes[slot] = &genes_of(child);
        if (has_input(slot)) {
            dense[slot].assign(genes[slot]->size(), Poly{});
            const std::vector<Poly>& in = to_family_[family][slot];
            for (std::size_t s = 0; s < in.size(); ++s) {
                dense[slot][genes[slot]->at(states_[child][s])] = in[s];
            }
        }
        if (is_formed(slot)) out[slot].assign(genes[slot]->size(), Poly{});
    }
    if (is_formed(0)) out[0].assign(of_father.size(), Poly{});
    if (is_formed(1)) out[1].assign(mothers, Poly{});

    const std::vector<Poly>* in_father = has_input(0) ? &to_family_[family][0] : nullptr;
    const std::vector<Poly>* in_mother = has_input(1) ? &to_family_[family][1] : nullptr;
    for (int slot = 2; slot < slots; ++slot) {
        row[slot].resize(mothers);  // read only at the states weighed
        const std::vector<std::int16_t>& map = gene_maps_[origin_[fam.children[slot - 2]]];
        std::vector<State>& passed = from_mother[slot];
        passed.resize(mothers);
        for (std::size_t mi = 0; mi < mothers; ++mi) {
            passed[mi] = {map[of_mother[mi].paternal], map[of_mother[mi].maternal]};
        }
    }
    // A state whose incoming message is zero adds nothing to what is summed over it, unless
    // the message being summed is its own: the mother's states in that case all count.
    live.clear();
    for (std::size_t mi = 0; mi < mothers; ++mi) {
        if (is_target(1) || largest_of((*in_mother)[mi]) > 0.0) live.push_back(mi);
    }
    // The products are formed at the states that count only: the others stay at zero.
    all.assign(mothers, Poly{});
    after.assign(mothers, Poly{});
    // The children's slots that take a message lie from first_target to below last_target.
    int first_target = slots;
    int last_target = 2;
    for (int slot = 2; slot < slots; ++slot) {
        if (!is_target(slot)) continue;
        first_target = std::min(first_target, slot);
        last_target = slot + 1;
    }
    // by_gene is zero but where a child's weight is being formed.
    by_gene.assign(genes_, Poly{});
    to_genes.resize(genes_);
    // A product still at 1 (no child with a message in it yet) is not formed: times by 1 is
    // exact, so the values stay as they were. Its largest coefficient is 1, or 0 without a
    // mother's state that counts.
    // A mother's state with a zero row of a child that takes no message adds nothing to any
    // message. Only a family of fewer children than kChildrenBetweenChecks leaves it out:
    // there no product looks at its range, which such a state would change.
    sieve.clear();
    for (int slot = 2; slot < slots && slots - 2 < kChildrenBetweenChecks; ++slot) {
        if (has_input(slot) && !is_target(slot)) sieve.push_back(slot);
    }
    const auto multiply = [&](const std::vector<std::size_t>& counting, std::vector<Poly>& product,
                              bool& one, int slot) {
        if (!has_input(slot)) return;
        if (one) {
            for (const std::size_t mi : counting) product[mi] = row[slot][mi];
            one = false;
        } else {
            for (const std::size_t mi : counting) product[mi] = times(product[mi], row[slot][mi]);
        }
    };
    const auto look_at_range = [&](std::vector<Poly>& product, bool one, int& scale) {
        if (!one) {
            keep_in_range(product, scale);
        } else if (live.empty()) {
            scale = kZeroScale;
        }
    };

    // A child's weight at each of the mothers' states given, for the genes the father passes.
    const auto weigh_child = [&](int slot, const std::vector<std::size_t>& states) {
        const ChildGenes& of_child = *genes[slot];
        for (const Transmission& t : from_father[slot]) {
            const std::ptrdiff_t start = of_child.row_start(t.gene);
            if (t.weight == 0.0 || start < 0) continue;
            const Poly* table = dense[slot].data() + start;
            for (std::size_t c = 0; c < of_child.columns.size(); ++c) {
                add_times(by_gene[of_child.columns[c]], table[c], t.weight);
            }
        }
        // A mother passes either gene with chance 1/2.
        for (const int g : of_child.columns) by_gene[g] = scaled(by_gene[g], 0.5);
        for (const std::size_t mi : states) {
            const State passed = from_mother[slot][mi];
            row[slot][mi] = plus(by_gene[passed.paternal], by_gene[passed.maternal]);
        }
        for (const int g : of_child.columns) by_gene[g] = Poly{};
    };

    for (std::size_t fi = 0; fi < of_father.size(); ++fi) {
        if (!is_target(0) && largest_of((*in_father)[fi]) == 0.0) continue;
        const State f = of_father[fi];
        for (int slot = 2; slot < slots; ++slot) {
            // A father passes either gene with chance 1/2; on the X his one gene to a
            // daughter and none to a son (a weight of 0 leaves the second entry unused).
            const int child = fam.children[slot - 2];
            const std::vector<std::int16_t>& map = gene_maps_[origin_[child]];
            if (!model_->x_linked) {
                from_father[slot] = {{{map[f.paternal], 0.5}, {map[f.maternal], 0.5}}};
            } else if (hemizygous(child)) {
                from_father[slot] = {{{genes_, 1.0}, {genes_, 0.0}}};
            } else {
                from_father[slot] = {{{map[f.maternal], 1.0}, {map[f.maternal], 0.0}}};
            }
        }
        // The children of the sieve first, each at the states that the ones before left; the
        // others at the states that count. The rows at the other states are never read.
        if (!sieve.empty()) {
            sieved = live;
            for (const int slot : sieve) {
                weigh_child(slot, sieved);
                keep_nonzero(sieved, row[slot]);
            }
        }
        const std::vector<std::size_t>& counting = sieve.empty() ? live : sieved;
        for (int slot = 2; slot < slots; ++slot) {
            if (has_input(slot) && (sieve.empty() || is_target(slot))) weigh_child(slot, counting);
        }
        // Products of the rows of the children before each one, then of all of them; only
        // the products that a message takes are formed. A state that does not count stays
        // at zero, out of the looks at the range.
        bool all_one = true;
        int all_scale = 0;
        for (int slot = 2; slot < (is_target(0) || is_target(1) ? slots : last_target); ++slot) {
            if (is_target(slot)) {
                before_one[slot] = all_one;
                if (!all_one) before[slot] = all;
                before_scale[slot] = all_scale;
            }
            multiply(counting, all, all_one, slot);
            // A family of fewer children keeps every product at the power 0; a larger one looks
            // at the last too, so that a product of zero takes no part in the sums.
            const bool last = slot == slots - 1 && slots - 2 >= kChildrenBetweenChecks;
            if ((slot - 1) % kChildrenBetweenChecks == 0 || last) {
                look_at_range(all, all_one, all_scale);
            }
        }
        if (all_one) {
            for (const std::size_t mi : counting) all[mi] = kOne<Poly>;
        }
        if (is_formed(0)) {
            for (const std::size_t mi : counting) {
                add_times(out[0][fi], all_one ? (*in_mother)[mi] : times((*in_mother)[mi], all[mi]),
                          1.0);
            }
            father_scale[fi] = all_scale;
        }
        // A term of zero takes no part in the common power of 2.
        if (is_formed(1) && largest_of((*in_father)[fi]) > 0.0 && all_scale != kZeroScale) {
            const double factor = common_scale(out[1], out_scale[1], all_scale);
            for (const std::size_t mi : counting) {
                add_times(out[1][mi], times((*in_father)[fi], all[mi]), factor);
            }
        }
        // The parents' weights, the same in the messages to all children.
        if (first_target < slots) {
            parents.resize(mothers);
            for (const std::size_t mi : counting) {
                parents[mi] = times((*in_father)[fi], (*in_mother)[mi]);
            }
        }
        bool after_one = true;
        int after_scale = 0;
        for (int slot = slots - 1; slot >= first_target; --slot) {
            if (is_formed(slot)) {
                std::fill(to_genes.begin(), to_genes.end(), Poly{});
                for (const std::size_t mi : counting) {
                    const Poly& of_parents = parents[mi];
                    const Poly w = before_one[slot] && after_one ? of_parents
                                   : before_one[slot]            ? times(of_parents, after[mi])
                                   : after_one
                                       ? times(of_parents, before[slot][mi])
                                       : times(of_parents, times(before[slot][mi], after[mi]));
                    add_times(to_genes[from_mother[slot][mi].paternal], w, 0.5);
                    add_times(to_genes[from_mother[slot][mi].maternal], w, 0.5);
                }
                const int term = before_scale[slot] + after_scale;
                double factor = 1.0;
                if (term != out_scale[slot]) {
                    double largest = 0.0;
                    for (const Poly& w : to_genes) largest = std::max(largest, largest_of(w));
                    factor = largest == 0.0 ? 0.0 : common_scale(out[slot], out_scale[slot], term);
                }
                const ChildGenes& of_child = *genes[slot];
                for (const Transmission& t : from_father[slot]) {
                    if (factor == 0.0) break;
                    const std::ptrdiff_t start = of_child.row_start(t.gene);
                    if (t.weight == 0.0 || start < 0) continue;
                    Poly* table = out[slot].data() + start;
                    for (std::size_t c = 0; c < of_child.columns.size(); ++c) {
                        add_times(table[c], to_genes[of_child.columns[c]], t.weight * factor);
                    }
                }
            }
            if (slot == first_target) break;
            multiply(counting, after, after_one, slot);
            if ((slots - slot) % kChildrenBetweenChecks == 0) {
                look_at_range(after, after_one, after_scale);
            }
        }
    }
    if (is_formed(0) && slots - 2 >= kChildrenBetweenChecks) {
        int top = kZeroScale;
        for (std::size_t fi = 0; fi < of_father.size(); ++fi) {
            if (largest_of(out[0][fi]) > 0.0) top = std::max(top, father_scale[fi]);
        }
        for (std::size_t fi = 0; fi < of_father.size(); ++fi) {
            if (father_scale[fi] == top) continue;
            for (double& c : out[0][fi]) c = std::ldexp(c, father_scale[fi] - top);
        }
        out_scale[0] = top;
    } else if (is_formed(0)) {
        out_scale[0] = 0;
    }

    double log_factor = 0.0;
    for (int slot = 0; slot < slots; ++slot) {
        if (!is_formed(slot)) continue;
        std::vector<Poly>& message = to_person_[family][slot];
        if (slot < 2) {
            message.swap(out[slot]);
        } else {
            const int child = fam.children[slot - 2];
            message.clear();
            for (const State st : states_[child]) message.push_back(out[slot][genes[slot]->at(st)]);
        }
        const int scale =
            out_scale[slot] == kNoScale || out_scale[slot] == kZeroScale ? 0 : out_scale[slot];
        const double factor = rescale(message);
        if (track_scale_) log_factor = std::log(factor) + scale * std::numbers::ln2;
    }
    return outward ? 0.0 : log_factor;
}

template <class Poly>
const ChildGenes& Peel<Poly>::genes_of(int node) {
    if (!indexed_[node]) {
        node_genes_[node].index(states_[node], genes_);
        indexed_[node] = 1;
    }
    return node_genes_[node];
}

void ChildGenes::index(const std::vector<State>& states, int genes) {
    column_at.assign(genes, -1);
    row_at.assign(static_cast<std::size_t>(genes) + 1, -1);
    for (const State st : states) {
        column_at[st.maternal] = 0;
        row_at[st.paternal] = 0;
    }
    columns.clear();
    for (int g = 0; g < genes; ++g) {
        if (column_at[g] == 0) {
            column_at[g] = static_cast<int>(columns.size());
            columns.push_back(g);
        }
    }
    rows = 0;
    for (int& row : row_at) {
        if (row == 0) row = static_cast<int>(rows++);
    }
}

template double Peel<OneKind>::family_messages(int, int, bool);
template double Peel<TwoKinds>::family_messages(int, int, bool);

}  // namespace pedigree::peeling

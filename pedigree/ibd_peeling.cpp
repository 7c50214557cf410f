// Peeling for one second member. A gene is an allele with a mark; the second member's genes
// are marked, and a founder's marked gene weighs its allele frequency times q. The likelihood
// of the marked pedigree is then c[d] q^d + ..., d being the number of the second member's
// genes, and its lowest term is that of the configurations in which exactly the second
// member's genes are marked in the founders: the limit of a rare recessive pseudo-locus,
// completely linked to the marker, that makes the second member affected. Every weight is
// therefore a polynomial in q cut after q^2. Persons and families form a tree; messages go in
// towards the second member and back out, and each person's marginal gives the chances of
// carrying 0, 1 or 2 marked genes.
#include <algorithm>
#include <cstdint>

#include "ibd_engine.h"

namespace pedigree {

namespace {

// Coefficients of q^0, q^1, q^2.
using Poly = std::array<double, 3>;

constexpr Poly kOne = {1.0, 0.0, 0.0};

Poly times(const Poly& a, const Poly& b) {
    return {a[0] * b[0], a[0] * b[1] + a[1] * b[0], a[0] * b[2] + a[1] * b[1] + a[2] * b[0]};
}

bool is_zero(const Poly& a) { return a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0; }

void add_times(Poly& to, const Poly& a, double w) {
    to[0] += w * a[0];
    to[1] += w * a[1];
    to[2] += w * a[2];
}

// Divides out a common factor, which leaves every ratio as it is and keeps long pedigrees
// clear of underflow.
void rescale(std::vector<Poly>& message) {
    double largest = 0.0;
    for (const Poly& p : message) largest = std::max({largest, p[0], p[1], p[2]});
    if (largest == 0.0) return;
    for (Poly& p : message) {
        for (double& c : p) c /= largest;
    }
}

// Genes are allele * 2 + mark; a man on the X has no paternal gene, and the gene count stands
// in its place.
struct State {
    std::int16_t paternal;
    std::int16_t maternal;
};

struct Transmission {
    int gene;
    double weight;
};

class Peel {
  public:
    Peel(const IbdModel& model, int second)
        : model_(model),
          genes_(2 * static_cast<int>(model.frequencies.size())),
          n_(static_cast<int>(model.persons.size())) {
        build_gene_maps();
        build_states(second);
        to_family_.resize(model.families.size());
        to_person_.resize(model.families.size());
        for (std::size_t f = 0; f < model.families.size(); ++f) {
            to_family_[f].resize(model.families[f].children.size() + 2);
            to_person_[f].resize(model.families[f].children.size() + 2);
        }
    }

    std::vector<IbdSharing> run(int second);

  private:
    int member_at(int family, int slot) const {
        const IbdFamily& f = model_.families[family];
        return slot == 0 ? f.father : slot == 1 ? f.mother : f.children[slot - 2];
    }
    bool hemizygous(int person) const { return model_.x_linked && model_.persons[person].male; }
    void build_gene_maps();
    double frequency(int person, int allele) const;
    void build_states(int second);
    std::vector<Poly> person_message(int person, int skip_family) const;
    void family_messages(int family, int up_slot, bool outward);

    // Buffers of family_messages, kept from one family to the next.
    struct Scratch {
        std::vector<std::vector<Poly>> dense;   // [slot] a child's message by (paternal, maternal)
        std::vector<std::vector<Poly>> out;     // [slot] the message being summed
        std::vector<std::vector<Poly>> row;     // [slot] a child's weight by mother's state
        std::vector<std::vector<Poly>> before;  // [slot] the product of the rows before it
        std::vector<Poly> all;
        std::vector<Poly> after;
        std::vector<Poly> by_gene;
        std::vector<Poly> to_genes;
        std::vector<std::array<Transmission, 2>> from_father;
        std::vector<std::size_t> live;  // the mothers' states that count
    };

    const IbdModel& model_;
    int genes_;
    int n_;
    std::vector<std::vector<std::int16_t>> gene_maps_;  // [person][parent's gene]: the child's
    std::vector<std::vector<State>> states_;
    std::vector<std::vector<Poly>> own_;
    std::vector<std::vector<std::vector<Poly>>> to_family_;  // [family][slot]
    std::vector<std::vector<std::vector<Poly>>> to_person_;  // [family][slot]
};

// A gene reaches a child as the child's stand-in of its allele, with its mark; the gene count
// (no paternal gene on the X) stays as it is.
void Peel::build_gene_maps() {
    gene_maps_.assign(n_, {});
    for (int p = 0; p < n_; ++p) {
        std::vector<std::int16_t>& map = gene_maps_[p];
        map.reserve(static_cast<std::size_t>(genes_) + 1);
        for (int gene = 0; gene <= genes_; ++gene) {
            map.push_back(static_cast<std::int16_t>(
                gene < genes_ ? 2 * model_.stand_ins[p][gene / 2] + gene % 2 : gene));
        }
    }
}

// A founder's allele weighs the frequencies of all alleles it stands for.
double Peel::frequency(int person, int allele) const {
    double sum = 0.0;
    const std::vector<int>& stand_in = model_.stand_ins[person];
    for (std::size_t a = 0; a < stand_in.size(); ++a) {
        if (stand_in[a] == allele) sum += model_.frequencies[a];
    }
    return sum;
}

// Only genes that descend from a founder among the second member's ancestors can be copies of
// the second member's genes; all others stay unmarked.
void Peel::build_states(int second) {
    std::vector<char> ancestor(n_, 0);
    std::vector<int> stack = {second};
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        if (ancestor[p]) continue;
        ancestor[p] = 1;
        if (model_.persons[p].father != -1) {
            stack.push_back(model_.persons[p].father);
            stack.push_back(model_.persons[p].mother);
        }
    }
    const int m = static_cast<int>(model_.frequencies.size());
    std::vector<char> can_mark(n_, 0);
    states_.assign(n_, {});
    own_.assign(n_, {});
    for (int p : model_.order) {
        const IbdPerson& person = model_.persons[p];
        const bool founder = person.father == -1;
        const int paternal_marks = hemizygous(p) ? 0
                                   : founder     ? ancestor[p]
                                                 : can_mark[person.father];
        const int maternal_marks = founder ? ancestor[p] : can_mark[person.mother];
        can_mark[p] = paternal_marks + maternal_marks > 0;
        const int lowest_paternal = p == second ? paternal_marks : 0;
        const int lowest_maternal = p == second ? maternal_marks : 0;
        const std::size_t most = model_.genotypes[p].size() *
                                 static_cast<std::size_t>(paternal_marks - lowest_paternal + 1) *
                                 static_cast<std::size_t>(maternal_marks - lowest_maternal + 1);
        states_[p].reserve(most);
        own_[p].reserve(most);
        for (int code : model_.genotypes[p]) {
            const int a = hemizygous(p) ? -1 : code / m;
            const int b = hemizygous(p) ? code : code % m;
            for (int x = lowest_paternal; x <= paternal_marks; ++x) {
                for (int y = lowest_maternal; y <= maternal_marks; ++y) {
                    const int pat = a == -1 ? genes_ : 2 * a + x;
                    const int mat = 2 * b + y;
                    // A founder's two genes play the same part in every family, so of its
                    // states (g, h) and (h, g) one stands for both.
                    if (founder && a != -1 && pat > mat) continue;
                    states_[p].push_back(
                        {static_cast<std::int16_t>(pat), static_cast<std::int16_t>(mat)});
                    // Only a founder's genes carry the frequencies and the q of a mark.
                    Poly weight = kOne;
                    if (founder) {
                        weight = Poly{};
                        weight[x + y] = frequency(p, b) * (a == -1 ? 1.0 : frequency(p, a)) *
                                        (a != -1 && pat != mat ? 2.0 : 1.0);
                    }
                    own_[p].push_back(weight);
                }
            }
        }
    }
}

std::vector<Poly> Peel::person_message(int person, int skip_family) const {
    std::vector<Poly> message = own_[person];
    for (const IbdMembership& m : model_.memberships[person]) {
        if (m.family == skip_family) continue;
        const std::vector<Poly>& in = to_person_[m.family][m.slot];
        for (std::size_t s = 0; s < message.size(); ++s) message[s] = times(message[s], in[s]);
    }
    rescale(message);
    return message;
}

// The messages of a family to its members: to the member at up_slot alone on the way in, to
// all members but that one on the way out. A child's weight for parents' states f and m is
// the sum over the genes it may get, 1/2 each, of its message at those genes.
void Peel::family_messages(int family, int up_slot, bool outward) {
    const IbdFamily& fam = model_.families[family];
    const int slots = static_cast<int>(fam.children.size()) + 2;
    const auto has_input = [&](int slot) { return outward || slot != up_slot; };
    const auto is_target = [&](int slot) { return outward ? slot != up_slot : slot == up_slot; };
    const std::vector<State>& of_father = states_[fam.father];
    const std::vector<State>& of_mother = states_[fam.mother];
    const std::size_t mothers = of_mother.size();
    const int rows = genes_ + 1;

    // The buffers outlive the peel: a thread peels many pedigrees one after another.
    thread_local Scratch buffers;
    for (auto* tables : {&buffers.dense, &buffers.out, &buffers.row, &buffers.before}) {
        if (tables->size() < static_cast<std::size_t>(slots)) tables->resize(slots);
    }
    if (buffers.from_father.size() < static_cast<std::size_t>(slots)) {
        buffers.from_father.resize(slots);
    }
    auto& dense = buffers.dense;
    auto& out = buffers.out;
    auto& row = buffers.row;
    auto& before = buffers.before;
    auto& all = buffers.all;
    auto& after = buffers.after;
    auto& by_gene = buffers.by_gene;
    auto& to_genes = buffers.to_genes;
    auto& from_father = buffers.from_father;
    auto& live = buffers.live;

    // Each child's incoming message as a dense table over (paternal gene, maternal gene).
    for (int slot = 2; slot < slots; ++slot) {
        const int child = fam.children[slot - 2];
        if (has_input(slot)) {
            dense[slot].assign(static_cast<std::size_t>(rows) * genes_, Poly{});
            const std::vector<Poly>& in = to_family_[family][slot];
            for (std::size_t s = 0; s < in.size(); ++s) {
                const State st = states_[child][s];
                dense[slot][st.paternal * genes_ + st.maternal] = in[s];
            }
        }
        if (is_target(slot)) out[slot].assign(static_cast<std::size_t>(rows) * genes_, Poly{});
    }
    if (is_target(0)) out[0].assign(of_father.size(), Poly{});
    if (is_target(1)) out[1].assign(mothers, Poly{});

    const std::vector<Poly>* in_father = has_input(0) ? &to_family_[family][0] : nullptr;
    const std::vector<Poly>* in_mother = has_input(1) ? &to_family_[family][1] : nullptr;
    for (int slot = 2; slot < slots; ++slot) row[slot].assign(mothers, kOne);
    // A state whose incoming message is zero adds nothing to what is summed over it, unless
    // the message being summed is its own: the mother's states in that case all count.
    live.clear();
    for (std::size_t mi = 0; mi < mothers; ++mi) {
        if (is_target(1) || !is_zero((*in_mother)[mi])) live.push_back(mi);
    }
    all.resize(mothers);
    after.resize(mothers);
    // The children's slots that take a message lie from first_target to below last_target.
    int first_target = slots;
    int last_target = 2;
    for (int slot = 2; slot < slots; ++slot) {
        if (!is_target(slot)) continue;
        first_target = std::min(first_target, slot);
        last_target = slot + 1;
    }
    by_gene.resize(genes_);
    to_genes.resize(genes_);

    for (std::size_t fi = 0; fi < of_father.size(); ++fi) {
        if (!is_target(0) && is_zero((*in_father)[fi])) continue;
        const State f = of_father[fi];
        for (int slot = 2; slot < slots; ++slot) {
            // A father passes either gene with chance 1/2; on the X his one gene to a
            // daughter and none to a son (a weight of 0 leaves the second entry unused).
            const int child = fam.children[slot - 2];
            const std::vector<std::int16_t>& map = gene_maps_[child];
            if (!model_.x_linked) {
                from_father[slot] = {{{map[f.paternal], 0.5}, {map[f.maternal], 0.5}}};
            } else if (hemizygous(child)) {
                from_father[slot] = {{{genes_, 1.0}, {genes_, 0.0}}};
            } else {
                from_father[slot] = {{{map[f.maternal], 1.0}, {map[f.maternal], 0.0}}};
            }
            if (!has_input(slot)) continue;
            std::fill(by_gene.begin(), by_gene.end(), Poly{});
            for (const Transmission& t : from_father[slot]) {
                if (t.weight == 0.0) continue;
                const Poly* table = &dense[slot][t.gene * genes_];
                for (int g = 0; g < genes_; ++g) add_times(by_gene[g], table[g], t.weight);
            }
            for (const std::size_t mi : live) {
                Poly& r = row[slot][mi];
                r = Poly{};
                add_times(r, by_gene[map[of_mother[mi].paternal]], 0.5);
                add_times(r, by_gene[map[of_mother[mi].maternal]], 0.5);
            }
        }
        // Products of the rows of the children before each one, then of all of them; only
        // the products that a message takes are formed.
        std::fill(all.begin(), all.end(), kOne);
        for (int slot = 2; slot < (is_target(0) || is_target(1) ? slots : last_target); ++slot) {
            if (is_target(slot)) before[slot] = all;
            for (const std::size_t mi : live) all[mi] = times(all[mi], row[slot][mi]);
        }
        if (is_target(0)) {
            for (const std::size_t mi : live) {
                add_times(out[0][fi], times((*in_mother)[mi], all[mi]), 1.0);
            }
        }
        if (is_target(1)) {
            for (const std::size_t mi : live) {
                add_times(out[1][mi], times((*in_father)[fi], all[mi]), 1.0);
            }
        }
        std::fill(after.begin(), after.end(), kOne);
        for (int slot = slots - 1; slot >= first_target; --slot) {
            if (is_target(slot)) {
                const std::vector<std::int16_t>& map = gene_maps_[fam.children[slot - 2]];
                std::fill(to_genes.begin(), to_genes.end(), Poly{});
                for (const std::size_t mi : live) {
                    const Poly w = times(times((*in_father)[fi], (*in_mother)[mi]),
                                         times(before[slot][mi], after[mi]));
                    add_times(to_genes[map[of_mother[mi].paternal]], w, 0.5);
                    add_times(to_genes[map[of_mother[mi].maternal]], w, 0.5);
                }
                for (const Transmission& t : from_father[slot]) {
                    if (t.weight == 0.0) continue;
                    Poly* table = &out[slot][t.gene * genes_];
                    for (int g = 0; g < genes_; ++g) add_times(table[g], to_genes[g], t.weight);
                }
            }
            if (slot == first_target) break;
            for (const std::size_t mi : live) after[mi] = times(after[mi], row[slot][mi]);
        }
    }

    for (int slot = 0; slot < slots; ++slot) {
        if (!is_target(slot)) continue;
        std::vector<Poly>& message = to_person_[family][slot];
        if (slot < 2) {
            message = std::move(out[slot]);
        } else {
            const std::vector<State>& states = states_[fam.children[slot - 2]];
            message.resize(states.size());
            for (std::size_t s = 0; s < states.size(); ++s) {
                message[s] = out[slot][states[s].paternal * genes_ + states[s].maternal];
            }
        }
        rescale(message);
    }
}

std::vector<IbdSharing> Peel::run(int second) {
    // Breadth first from the second member over persons (0 to n-1) and families (n on).
    std::vector<int> order = {second};
    std::vector<int> up(n_ + model_.families.size(), -2);
    up[second] = -1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int node = order[k];
        const auto visit = [&](int next) {
            if (up[next] != -2) return;
            up[next] = node;
            order.push_back(next);
        };
        if (node < n_) {
            for (const IbdMembership& m : model_.memberships[node]) visit(n_ + m.family);
        } else {
            const IbdFamily& fam = model_.families[node - n_];
            visit(fam.father);
            visit(fam.mother);
            for (int child : fam.children) visit(child);
        }
    }
    const auto slot_of = [&](int person, int family) {
        for (const IbdMembership& m : model_.memberships[person]) {
            if (m.family == family) return m.slot;
        }
        return -1;
    };
    for (std::size_t k = order.size(); k-- > 1;) {
        const int node = order[k];
        if (node < n_) {
            const int family = up[node] - n_;
            to_family_[family][slot_of(node, family)] = person_message(node, family);
        } else {
            family_messages(node - n_, slot_of(up[node], node - n_), false);
        }
    }
    for (const int node : order) {
        if (node < n_) {
            for (const IbdMembership& m : model_.memberships[node]) {
                if (n_ + m.family != up[node]) {
                    to_family_[m.family][m.slot] = person_message(node, m.family);
                }
            }
        } else {
            family_messages(node - n_, slot_of(up[node], node - n_), true);
        }
    }

    const int degree = hemizygous(second) ? 1 : 2;
    std::vector<IbdSharing> sharing(n_, IbdSharing{1.0, 0.0, 0.0});
    for (const int node : order) {
        if (node >= n_) continue;
        const std::vector<Poly> marginal = person_message(node, -1);
        IbdSharing sums = {};
        double total = 0.0;
        for (std::size_t s = 0; s < marginal.size(); ++s) {
            const State st = states_[node][s];
            const int marks = (st.paternal == genes_ ? 0 : st.paternal % 2) + st.maternal % 2;
            sums[marks] += marginal[s][degree];
            total += marginal[s][degree];
        }
        if (total > 0.0) {
            for (double& v : sums) v /= total;
            sharing[node] = sums;
        }
    }
    return sharing;
}

}  // namespace

std::vector<IbdSharing> sharing_with(const IbdModel& model, int second) {
    return Peel(model, second).run(second);
}

}  // namespace pedigree

// Peeling for one second member. A gene is an allele with a mark; the second member's genes
// are marked, and a founder's marked gene weighs its allele frequency times q. The likelihood
// of the marked pedigree is then c[d] q^d + ..., d being the number of the second member's
// genes, and its lowest term is that of the configurations in which exactly the second
// member's genes are marked in the founders: the limit of a rare recessive pseudo-locus,
// completely linked to the marker, that makes the second member affected. Every weight is
// therefore a polynomial in q cut after q^2. When the second member's two genes may be copies
// of one founder gene (its parents are related), one mark cannot tell an extra marked founder
// gene from the second member's own: two kinds of mark then follow its paternal gene (x) and
// its maternal gene (y), and the xy term holds exactly one founder gene of each kind. The two
// kinds also count genes pair by pair, as MERLIN's files do: a gene marked x and y is IBD with
// both of the second member's, and a person whose genes are marked x and y matches its two in
// a pairing, where two genes marked x are two copies of one of them. Persons and families form
// a tree; messages go in towards the second member and back out, and each person's marginal
// gives the chances of carrying 0, 1 or 2 marked genes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "ibd_peel.h"
#include "ibd_poly.h"

namespace pedigree::peeling {

namespace {

// The marks, a bit each, that a founder's gene may carry when reach holds the kinds it may
// be a copy of: every mark made of those kinds.
int marks_within(int reach, int marks) {
    int set = 0;
    for (int mark = 0; mark < marks; ++mark) {
        if ((mark & ~reach) == 0) set |= 1 << mark;
    }
    return set;
}

// The marks there are with two kinds.
constexpr int kMaxMarks = 4;

// Empties count inner vectors, which keep their buffers.
template <class T>
void clear_each(std::vector<std::vector<T>>& vectors, std::size_t count) {
    vectors.resize(count);
    for (std::vector<T>& v : vectors) v.clear();
}

}  // namespace

// The messages need no clearing: a peel writes each before it reads it.
template <class Poly>
void Peel<Poly>::start(const IbdModel& model, int second) {
    model_ = &model;
    second_ = second;
    marks_ = kTwoKinds<Poly> ? 4 : 2;
    genes_ = marks_ * static_cast<int>(model.frequencies.size());
    persons_ = static_cast<int>(model.persons.size());
    clear_each(copies_, model.persons.size());
    families_.clear();
    memberships_.clear();
    held_.clear();
    origin_.resize(persons_);
    for (int p = 0; p < persons_; ++p) origin_[p] = p;
    // The last loopless peel on the model leaves its gene maps and the states of the persons
    // whose keys stay as they were.
    reuse_ = kept_ && model == kept_model_;
    kept_ = false;  // until this peel is done
    if (!reuse_) build_gene_maps();
    build_states();
    to_family_.resize(model.families.size());
    to_person_.resize(model.families.size());
    for (std::size_t f = 0; f < model.families.size(); ++f) {
        to_family_[f].resize(model.families[f].children.size() + 2);
        to_person_[f].resize(model.families[f].children.size() + 2);
    }
}

template <class Poly>
const IbdFamily& Peel<Poly>::family_at(int family) const {
    return families_.empty() ? model_->families[family] : families_[family];
}

template <class Poly>
const std::vector<IbdMembership>& Peel<Poly>::memberships_of(int node) const {
    return memberships_.empty() ? model_->memberships[node] : memberships_[node];
}

template <class Poly>
int Peel<Poly>::member_at(int family, int slot) const {
    const IbdFamily& f = family_at(family);
    return slot == 0 ? f.father : slot == 1 ? f.mother : f.children[slot - 2];
}

template <class Poly>
bool Peel<Poly>::hemizygous(int node) const {
    return model_->x_linked && model_->persons[origin_[node]].male;
}

// A gene reaches a child as the child's stand-in of its allele, with its mark; the gene count
// (no paternal gene on the X) stays as it is. A copy of a cut person takes the person's map,
// and its states are the person's, in the same stand-ins.
template <class Poly>
void Peel<Poly>::build_gene_maps() {
    clear_each(gene_maps_, persons_);
    for (int p = 0; p < persons_; ++p) {
        std::vector<std::int16_t>& map = gene_maps_[p];
        for (const int allele : model_->stand_ins[p]) {
            for (int mark = 0; mark < marks_; ++mark) {
                map.push_back(static_cast<std::int16_t>(marks_ * allele + mark));
            }
        }
        map.push_back(static_cast<std::int16_t>(genes_));
    }
}

// A founder's allele weighs the frequencies of all alleles it stands for.
template <class Poly>
double Peel<Poly>::frequency(int person, int allele) const {
    double sum = 0.0;
    const std::vector<int>& stand_in = model_->stand_ins[person];
    for (std::size_t a = 0; a < stand_in.size(); ++a) {
        if (stand_in[a] == allele) sum += model_->frequencies[a];
    }
    return sum;
}

// Only genes that descend from a founder among the second member's ancestors can be copies of
// the second member's genes, and with two kinds only those of its father's ancestors copies
// of its paternal gene, of its mother's of its maternal one; all others stay unmarked.
template <class Poly>
void Peel<Poly>::build_states() {
    std::vector<int> reach(persons_, 0);
    const auto mark_ancestors = [&](int from, int kinds) {
        std::vector<int> stack = {from};
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            if ((reach[p] & kinds) == kinds) continue;
            reach[p] |= kinds;
            if (model_->persons[p].father != -1) {
                stack.push_back(model_->persons[p].father);
                stack.push_back(model_->persons[p].mother);
            }
        }
    };
    const IbdPerson& member = model_->persons[second_];
    if (kTwoKinds<Poly> && member.father == -1) {
        mark_ancestors(second_, 3);
    } else if (kTwoKinds<Poly>) {
        mark_ancestors(member.father, 1);
        mark_ancestors(member.mother, 2);
    } else {
        mark_ancestors(second_, 1);
    }
    std::vector<int> passes(persons_, 0);  // by person: the marks its genes may carry
    // A genotype's frequency could underflow only with an allele below 2^-500; then the
    // weights are worked out from logs.
    bool tiny = false;
    for (double f : model_->frequencies) tiny = tiny || (f > 0.0 && f < 0x1p-500);
    if (!reuse_) {
        clear_each(states_, persons_);
        clear_each(own_, persons_);
        keys_.assign(persons_, 0);
        node_genes_.resize(persons_);
        indexed_.assign(persons_, 0);
    }
    for (int p : model_->order) {
        const IbdPerson& person = model_->persons[p];
        const bool founder = person.father == -1;
        const int paternal_marks = hemizygous(p) ? 1
                                   : founder     ? marks_within(reach[p], marks_)
                                                 : passes[person.father];
        const int maternal_marks = founder ? marks_within(reach[p], marks_) : passes[person.mother];
        passes[p] = (hemizygous(p) ? 0 : paternal_marks) | maternal_marks;
        const int key =
            paternal_marks | maternal_marks << kMaxMarks | (p == second_) << 2 * kMaxMarks;
        // The states of a person whose key is the last peel's are that peel's.
        if (reuse_ && key == kept_keys_[p]) continue;
        keys_[p] = key;
        indexed_[p] = 0;
        build_person_states(p, paternal_marks, maternal_marks, tiny);
    }
}

// A person's states and weights, from the marks its paternal and its maternal gene may carry.
template <class Poly>
void Peel<Poly>::build_person_states(int p, int paternal_marks, int maternal_marks, bool tiny) {
    const IbdPerson& person = model_->persons[p];
    const bool founder = person.father == -1;
    // The second member's paternal gene carries kind 1, its maternal gene the last kind.
    const int paternal_kind = 1;
    const int maternal_kind = kTwoKinds<Poly> ? 2 : 1;
    const int m = static_cast<int>(model_->frequencies.size());
    states_[p].clear();
    own_[p].clear();
    std::vector<double> logs;
    std::vector<double> freqs;
    // With two kinds the second member's genes carry marks of their own, so that when it is a
    // founder its states (g, h) and (h, g) differ.
    const bool ordered = kTwoKinds<Poly> && p == second_;
    const auto allowed = [&](int set, int mark, int kind) {
        return (set >> mark & 1) && (p != second_ || kind == 0 || (mark & kind) != 0);
    };
    const std::size_t most =
        model_->genotypes[p].size() *
        static_cast<std::size_t>(std::popcount(static_cast<unsigned>(paternal_marks))) *
        static_cast<std::size_t>(std::popcount(static_cast<unsigned>(maternal_marks)));
    states_[p].reserve(most);
    own_[p].reserve(most);
    // A founder's allele frequencies, each summed once.
    for (int a = 0; founder && a < m; ++a) freqs.push_back(frequency(p, a));
    for (int code : model_->genotypes[p]) {
        const int a = hemizygous(p) ? -1 : code / m;
        const int b = hemizygous(p) ? code : code % m;
        for (int x = 0; x < marks_; ++x) {
            if (!allowed(paternal_marks, x, a == -1 ? 0 : paternal_kind)) continue;
            for (int y = 0; y < marks_; ++y) {
                if (!allowed(maternal_marks, y, maternal_kind)) continue;
                const int pat = a == -1 ? genes_ : marks_ * a + x;
                const int mat = marks_ * b + y;
                // A founder's two genes play the same part in every family, a cut one's
                // copies held at the same state as it, so of its states (g, h) and (h, g)
                // one stands for both.
                if (founder && !ordered && a != -1 && pat > mat) continue;
                // Only a founder's genes carry the frequencies and the q of a mark.
                Poly weight = kOne<Poly>;
                if (founder) {
                    const int first = (x & 1) + (y & 1);
                    const int last = (x >> 1 & 1) + (y >> 1 & 1);
                    if (kTwoKinds<Poly> && (first > 1 || last > 1)) continue;
                    const double both = !ordered && a != -1 && pat != mat ? 2.0 : 1.0;
                    weight = Poly{};
                    weight[kTwoKinds<Poly> ? first + 2 * last : first] =
                        both * (tiny ? 1.0 : freqs[b] * (a == -1 ? 1.0 : freqs[a]));
                    if (tiny) {
                        logs.push_back(std::log(freqs[b]) + (a == -1 ? 0.0 : std::log(freqs[a])));
                    }
                }
                states_[p].push_back(
                    {static_cast<std::int16_t>(pat), static_cast<std::int16_t>(mat)});
                own_[p].push_back(weight);
            }
        }
    }
    // A founder's weights relative to its likeliest genotype, so that tiny frequencies
    // leave a weight of 1 where they are all there is.
    if (tiny && founder && !logs.empty()) {
        const double top = *std::max_element(logs.begin(), logs.end());
        for (std::size_t s = 0; s < logs.size(); ++s) {
            for (double& c : own_[p][s]) c *= std::exp(logs[s] - top);
        }
    }
}

template <class Poly>
void Peel<Poly>::cut(int person, int family) {
    if (families_.empty()) {
        families_ = model_->families;
        memberships_ = model_->memberships;
        all_states_.resize(persons_);
        all_own_.resize(persons_);
    }
    const int node = static_cast<int>(origin_.size());
    if (copies_[person].empty()) {
        held_.push_back(person);
        all_states_[person] = states_[person];
        all_own_[person] = own_[person];
    }
    origin_.push_back(person);
    copies_[person].push_back(node);
    std::vector<IbdMembership>& of_person = memberships_[person];
    const auto at = std::find_if(of_person.begin(), of_person.end(),
                                 [&](const IbdMembership& m) { return m.family == family; });
    const IbdMembership membership = *at;
    of_person.erase(at);
    memberships_.push_back({membership});
    IbdFamily& f = families_[family];
    if (membership.slot == 0) {
        f.father = node;
    } else if (membership.slot == 1) {
        f.mother = node;
    } else {
        f.children[membership.slot - 2] = node;
    }
    states_.push_back(states_[person]);
    node_genes_.emplace_back();
    indexed_.push_back(0);
    own_.emplace_back(states_[person].size(), kOne<Poly>);
}

template <class Poly>
void Peel<Poly>::hold(int person, std::size_t state) {
    states_[person] = {all_states_[person][state]};
    indexed_[person] = 0;
    own_[person] = {all_own_[person][state]};
    for (int copy : copies_[person]) {
        states_[copy] = states_[person];
        indexed_[copy] = 0;
        own_[copy] = {kOne<Poly>};
    }
}

template <class Poly>
double Peel<Poly>::person_message(int node, int skip_family, std::vector<Poly>& message) const {
    message = own_[node];
    int scale = 0;
    for (const IbdMembership& m : memberships_of(node)) {
        if (m.family == skip_family) continue;
        const std::vector<Poly>& in = to_person_[m.family][m.slot];
        double largest = 0.0;
        for (std::size_t s = 0; s < message.size(); ++s) {
            message[s] = times(message[s], in[s]);
            largest = std::max(largest, largest_of(message[s]));
        }
        if (largest < kTiny && largest > 0.0) scale += renormalise(message, largest);
    }
    const double factor = rescale(message);
    return track_scale_ ? std::log(factor) + scale * std::numbers::ln2 : 0.0;
}

template class Peel<OneKind>;
template class Peel<TwoKinds>;

}  // namespace pedigree::peeling

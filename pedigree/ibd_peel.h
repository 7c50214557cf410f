// The peel of one second member over a tree of persons and nuclear families, shared by the
// loopless case and the loop breakers: a looped pedigree becomes a tree when some of its
// persons are cut from a family and stand there as copies, each copy held to the state of its
// person.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ibd_engine.h"

namespace pedigree::peeling {

/// Weights with one kind of mark: coefficients of 1, q, q^2.
using OneKind = std::array<double, 3>;

/// Weights with two kinds of mark (copies of the second member's paternal gene, x, and of its
/// maternal gene, y): coefficients of 1, x, y, xy.
using TwoKinds = std::array<double, 4>;

/// A person's genes in one state: allele * marks + mark; the gene count stands in for the
/// paternal gene of a man on the X.
struct State {
    std::int16_t paternal;  ///< the paternal gene
    std::int16_t maternal;  ///< the maternal gene
};

/// A gene that a parent passes and its chance.
struct Transmission {
    int gene;       ///< the gene passed
    double weight;  ///< its chance
};

/// A child's table over (paternal gene, maternal gene), cut to the genes of the child's
/// states: the other entries hold zeros only, in the table in and in the message out, which
/// is read at the child's states.
struct ChildGenes {
    std::vector<int> columns;    ///< the maternal genes of the child's states
    std::vector<int> column_at;  ///< by gene: its place among the columns, -1 for none
    std::vector<int> row_at;     ///< by gene: its row, a paternal gene of a state; -1 for none
    std::size_t rows = 0;

    /// Indexes the genes of a child's states; genes is the count of genes that a mother
    /// passes, one less than those a father may pass.
    void index(const std::vector<State>& states, int genes);
    /// The entries of a table.
    std::size_t size() const { return rows * columns.size(); }
    /// Where the row of a gene that a father passes begins; -1 for a gene of no state.
    std::ptrdiff_t row_start(int gene) const {
        return row_at[gene] < 0 ? -1
                                : static_cast<std::ptrdiff_t>(row_at[gene]) *
                                      static_cast<std::ptrdiff_t>(columns.size());
    }
    /// The entry of a state.
    std::size_t at(State st) const {
        return static_cast<std::size_t>(row_at[st.paternal]) * columns.size() +
               static_cast<std::size_t>(column_at[st.maternal]);
    }
};

/// The peel for one second member on weights Poly (OneKind or TwoKinds).
template <class Poly>
class Peel {
  public:
    Peel() = default;
    /// Builds every person's states for the second member; the tree is the model's families.
    Peel(const IbdModel& model, int second) { start(model, second); }

    /// Starts the peel of a second member afresh, as the constructor does; the buffers of the
    /// peels before are kept, so that one Peel runs many peels without allocating anew.
    void start(const IbdModel& model, int second);

    /// The number of states of a person.
    std::size_t state_count(int person) const {
        return copies_[person].empty() ? states_[person].size() : all_states_[person].size();
    }

    /// Cuts a person out of one of its families: a copy of the person stands there instead.
    void cut(int person, int family);

    /// The sharing of every person with the second member, by position: summed over the
    /// joint states of the cut persons, each held with its copies at one state, weighted by
    /// the likelihood. Throws IbdPeelFault when the likelihood is zero or a connected
    /// person's weights vanish. Only the persons wanted (all when empty) are sure of theirs.
    /// With two kinds, genes (when given) takes their identity by descent counted gene by gene.
    std::vector<IbdSharing> run(std::span<const char> wanted = {},
                                std::vector<IbdGeneSharing>* genes = nullptr);

  private:
    /// Buffers of family_messages, kept from one family to the next.
    struct Scratch {
        std::vector<std::vector<Poly>> dense;   // [slot] a child's message by (paternal, maternal)
        std::vector<std::vector<Poly>> out;     // [slot] the message being summed
        std::vector<std::vector<Poly>> row;     // [slot] a child's weight by mother's state
        std::vector<std::vector<Poly>> before;  // [slot] the product of the rows before it
        std::vector<int> before_scale;          // [slot] the power of 2 divided out of before
        std::vector<char> before_one;           // [slot] before is 1: no child's row in it yet
        std::vector<int> out_scale;             // [slot] the power of 2 divided out of out
        std::vector<int> father_scale;          // [father's state] the same for out[0]
        std::vector<Poly> all;
        std::vector<Poly> after;
        std::vector<Poly> by_gene;
        std::vector<Poly> to_genes;
        std::vector<Poly> parents;  // [mother's state] the parents' messages multiplied
        std::vector<std::array<Transmission, 2>> from_father;
        std::vector<std::vector<State>> from_mother;  // [slot][mother's state] the genes she
                                                      // passes, as they reach the child
        std::vector<std::size_t> live;          // the mothers' states that count
        std::vector<std::size_t> sieved;        // those of them that count for one father's state
        std::vector<int> sieve;                 // children's slots whose zero rows leave one out
        std::vector<char> formed;               // [slot] its message is formed
        std::vector<const ChildGenes*> genes;   // [slot] the genes of a child's states
    };

    /// A membership on which the tree of the peel joins a part without cut persons to the
    /// rest: the messages across it in and out.
    struct Edge {
        int family;
        int slot;
        bool into_person;  // the part lies on the person's side
    };

    /// Buffers of run, kept from one peel to the next.
    struct RunBuffers {
        std::vector<Edge> edges;                 // where the parts without cut persons join
        std::vector<std::vector<Poly>> sums_in;  // [edge] the messages in, summed
        std::vector<IbdSharing> sums;            // by person: the sharing, summed
        std::vector<IbdGeneSharing> gene_sums;   // by person: the same counted gene by gene
        std::vector<std::size_t> at;             // [cut person] the state held
        std::vector<double> factor_of;           // by node: the log of its message's factor
    };

    /// The node at a slot of a family: 0 father, 1 mother, 2 and on the children.
    int member_at(int family, int slot) const;
    /// A family of the tree, with the copies standing in it.
    const IbdFamily& family_at(int family) const;
    /// The families a node belongs to in the tree.
    const std::vector<IbdMembership>& memberships_of(int node) const;
    /// Holds a cut person and its copies at one of its states.
    void hold(int person, std::size_t state);
    /// The tree breadth first from the second member and the parts that hold cut persons.
    void tree_from_second();
    /// The message of a node towards the second member; the log of its factor.
    double inward(int node);
    /// The messages of a node away from the second member, to the nodes needed.
    void outward(int node);
    /// Which nodes the persons wanted (all when empty) need: those at or beyond which,
    /// away from the second member, a person wanted lies.
    void mark_needed(std::span<const char> wanted);
    /// A person's sharing given the states held; the log of its likelihood term when asked,
    /// and with two kinds its identity by descent counted gene by gene when asked.
    IbdSharing sharing_of(int node, double* likelihood_log, IbdGeneSharing* genes = nullptr);
    /// A man on the X.
    bool hemizygous(int node) const;
    /// Every person's map from a parent's gene to the gene it reaches the person as.
    void build_gene_maps();
    /// The summed frequencies of the alleles a founder's allele stands for.
    double frequency(int person, int allele) const;
    /// Every person's states for the second member and the weights of the founders' genes.
    void build_states();
    /// A person's states and weights, from the marks its genes may carry.
    void build_person_states(int p, int paternal_marks, int maternal_marks, bool tiny);
    /// A person's message to a family (none: its marginal); the log of its factor.
    double person_message(int node, int skip_family, std::vector<Poly>& message) const;
    /// Whether the message of a node towards the second member is the one the last peel left
    /// and can be taken as it is: that peel ran on the same model, the node lay towards the
    /// same node, and the person whose states the message reads had the same states.
    /// Whether those below it were left as well is the caller's to know.
    bool kept_message(int node) const;
    /// The genes of a node's states as they are, indexed once.
    const ChildGenes& genes_of(int node);
    /// A family's messages to its members; the log of the factor of the one inward.
    double family_messages(int family, int up_slot, bool outward);

    const IbdModel* model_ = nullptr;
    int second_ = 0;
    int marks_ = 0;  // marks a gene may carry: 2 with one kind, 4 with two
    int genes_ = 0;
    int persons_ = 0;
    std::vector<int> origin_;  // by node: the person it stands for
    std::vector<std::vector<std::int16_t>> gene_maps_;  // [person][parent's gene]: the child's
    std::vector<IbdFamily> families_;  // the model's with the copies; empty before a cut
    std::vector<std::vector<IbdMembership>> memberships_;  // by node; empty before a cut
    std::vector<std::vector<int>> copies_;                 // by person
    std::vector<std::vector<State>> all_states_;           // by cut person: every state
    std::vector<std::vector<Poly>> all_own_;               // by cut person
    std::vector<std::vector<State>> states_;               // by node, as held
    std::vector<std::vector<Poly>> own_;                   // by node, as held
    std::vector<ChildGenes> node_genes_;                   // by node, for its states as held
    std::vector<char> indexed_;                            // by node: node_genes_ is up to date
    std::vector<std::vector<std::vector<Poly>>> to_family_;  // [family][slot]
    std::vector<std::vector<std::vector<Poly>>> to_person_;  // [family][slot]
    std::vector<int> held_;   // the cut persons, in the order of their first cut
    std::vector<int> order_;  // nodes breadth first from the second member: persons and
                              // copies 0 to n-1, families n on
    std::vector<int> up_;     // by node: the next node towards the second member
    std::vector<int> slot_;   // by node: its slot in the family up, or the slot of the person
                              // up in it
    std::vector<char> core_;  // by node: a cut person or copy below it, or the second member
    std::vector<std::uint64_t> held_bits_;  // by node: the cut persons its message in depends on
    bool track_scale_ = false;  // the factors divided out of the messages in are summed
    std::vector<Poly> marginal_;  // the buffer of sharing_of
    RunBuffers run_buffers_;
    std::vector<int> keys_;  // by person: what its states are built from, the marks its
                             // genes may carry and whether it is the second member
    // The messages the last loopless peel left in to_family_ and to_person_, valid when
    // kept_, and the model, keys and tree they were peeled on.
    bool kept_ = false;
    bool reuse_ = false;  // this peel's model is the kept one
    IbdModel kept_model_;
    std::vector<int> kept_keys_;
    std::vector<int> kept_up_;
    std::vector<char> same_;    // by node: no message below it has been peeled again
    std::vector<char> needed_;  // by node: its messages in from the second member's side count
};

}  // namespace pedigree::peeling

// The numerical core of the builtin engine: Elston-Stewart peeling over a pedigree on
// genotypes whose genes carry a mark when they descend from the second member's own genes, so
// that one inward and one outward pass give every person's chance to share 0, 1 or 2 alleles
// IBD with that member, and the same counted gene by gene with the kinship coefficient; loops
// are peeled by conditioning on loop breakers. It reads no file and writes none.
#pragma once

#include <array>
#include <span>
#include <variant>
#include <vector>

#include "elimination.h"
#include "family.h"

namespace pedigree {

/// Most alleles a marker may have.
inline constexpr int kMaxMarkerAlleles = 99;

/// One person as the engine sees it, at a position of the pedigree.
struct IbdPerson {
    int father = -1;               ///< the father's position; -1 for a founder
    int mother = -1;               ///< the mother's position; -1 for a founder
    bool male = false;             ///< hemizygous when the marker is X-linked
    std::array<int, 2> alleles{};  ///< allele numbers from 1, paternal first; {0, 0} untyped

    bool operator==(const IbdPerson&) const = default;
};

/// What keeps the engine from analysing a pedigree.
enum class IbdFaultKind {
    kBadParents,    ///< a parent position out of range, the person itself, or one parent only
    kBadAllele,     ///< an allele number outside the marker's, or only one allele known
    kOwnAncestor,   ///< a person who is their own ancestor
    kInconsistent,  ///< the marker data have probability zero
};

/// A fault and the position of the person at which it was found.
struct IbdFault {
    IbdFaultKind kind;  ///< what is wrong
    int person;         ///< where it showed
};

/// Probabilities of sharing [0] no allele IBD, [1] one, [2] two.
using IbdSharing = std::array<double, 3>;

/// A nuclear family of the engine's pedigree.
using IbdFamily = Family;

/// A family a person belongs to and the person's place in it.
using IbdMembership = Membership;

/// A pedigree made ready for peeling: its families, the genotypes left after elimination, and
/// the marker with the alleles that nobody shows merged into one.
struct IbdModel {
    bool x_linked = false;                    ///< the marker lies on the X chromosome
    bool looped = false;                      ///< a marriage or consanguinity loop closes
    std::vector<double> frequencies;          ///< by allele, after merging the unseen ones
    std::vector<IbdPerson> persons;           ///< by position, alleles from 0, -1 untyped
    std::vector<std::vector<int>> genotypes;  ///< by position: the genotypes still possible,
                                              ///< paternal * alleles + maternal (a man on the
                                              ///< X: his allele), in the person's stand-ins
    std::vector<IbdFamily> families;          ///< the nuclear families
    std::vector<std::vector<IbdMembership>> memberships;  ///< by position
    std::vector<int> order;                   ///< all positions, parents before children
    std::vector<std::vector<int>> stand_ins;  ///< by position, by allele: the allele that stands
                                              ///< for it in the person's genotypes

    bool operator==(const IbdModel&) const = default;
};

/// The parents of each person, by position.
std::vector<Parents> parents_of(std::span<const IbdPerson> persons);

/// Builds the model of a pedigree: checks its parents and alleles, refuses a person who is
/// their own ancestor, and runs genotype elimination, which finds any Mendelian inconsistency
/// of a loopless pedigree (on a looped one the peel finds what it leaves). frequencies are by
/// allele number from 1; x_linked makes the men hemizygous.
std::variant<IbdModel, IbdFault> prepare_model(std::span<const IbdPerson> persons,
                                               std::span<const double> frequencies, bool x_linked);

/// The genotype elimination of prepare_model, for the words of where it fails.
struct IbdElimination {
    Families families;      ///< the nuclear families
    GenotypeCoding coding;  ///< the genotype codes, alleles renumbered as prepare_model does
    Elimination found;      ///< what elimination left, or where nothing fits
};

/// Runs genotype elimination as prepare_model does, on persons whose structure it has passed:
/// the alleles nobody shows merged into one (dropped when of frequency 0) and the others
/// renumbered from 0 in their order.
IbdElimination eliminate_marker(std::span<const IbdPerson> persons,
                                std::span<const double> frequencies, bool x_linked);

/// eliminate_marker where only which alleles exist matters, not how frequent they are: persons'
/// alleles numbered from 1 to shown, each shown by someone, and one allele more nobody shows.
IbdElimination eliminate_any_frequencies(std::span<const IbdPerson> persons, int shown,
                                         bool x_linked);

/// A person's identity by descent with the second member counted gene by gene, as MERLIN's
/// files give it: counts [2] the chance that the two genes of the one are IBD with the two of
/// the other in one of the two pairings, [1] that some gene of the one is IBD with a gene of the
/// other and they are not so, [0] that none is; kinship the chance that a gene drawn at random
/// from each is IBD. On the X a man's one gene counts as both of his: a man with himself has
/// kinship 1, with his daughter or his mother 0.5.
struct IbdGeneSharing {
    IbdSharing counts{1.0, 0.0, 0.0};  ///< the chances of no, one and two genes IBD, as above
    double kinship = 0.0;              ///< the kinship coefficient

    bool operator==(const IbdGeneSharing&) const = default;
};

/// The identity by descent counted gene by gene of a pair neither of whom may be autozygous,
/// from their sharing s (the first's genes IBD with the second's), hemizygous each on the X
/// for a man; two men's s holds their shared X in [1].
IbdGeneSharing genes_of_sharing(const IbdSharing& s, bool first_hemizygous, bool second_hemizygous);

/// Whether a person's two genes may be copies of one gene: the parents have an ancestor in
/// common (one of them counted among their own ancestors). Never for a man on the X.
bool may_be_autozygous(const IbdModel& model, int person);

/// The sharing of every person with the second member, by position: the chances that exactly
/// 0, 1 or 2 of the person's two genes are copies (IBD) of a gene of the second member. A
/// man's [2] is 0 on the X; persons not connected with the second member share nothing.
/// Throws IbdPeelFault (ibd_loops.h) when the likelihood is zero, which genotype elimination
/// leaves possible on looped pedigrees, or when a connected person's weights vanish. wanted,
/// by position, names the persons whose sharing is asked for, all when empty: the others'
/// may be left at {1, 0, 0}.
std::vector<IbdSharing> sharing_with(const IbdModel& model, int second,
                                     std::span<const char> wanted = {});

/// sharing_with, and in genes, by position, the same identity by descent counted gene by gene.
/// Where neither the person nor the second member may be autozygous the two agree and genes
/// comes from the sharing at no cost (on the X, two men who share their X IBD have counts
/// [2]); otherwise it is peeled exactly, in a peel of its own when the second member is not
/// autozygous. A person not wanted may be left with the counts of the sharing left them.
std::vector<IbdSharing> sharing_with(const IbdModel& model, int second,
                                     std::span<const char> wanted,
                                     std::vector<IbdGeneSharing>& genes);

}  // namespace pedigree

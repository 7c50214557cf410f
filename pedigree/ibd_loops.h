// Looped pedigrees in the builtin engine: how many joint states their loop breakers take, and
// the fault a peel reports when it cannot give a person's sharing.
#pragma once

#include <optional>
#include <span>

#include "ibd_engine.h"

namespace pedigree {

/// The log2 of the most joint states of loop breakers that the engine sums over for one
/// pedigree, every second member of both cases together: each is a peel of the loops' part.
inline constexpr double kMaxLoopStateBits = 20.0;

/// Why a peel could not give the sharing of a connected person.
enum class IbdPeelFaultKind {
    kZeroLikelihood,  ///< the marker data have probability zero (possible with loops only)
    kVanished,        ///< a person's weights vanished while the likelihood did not: a fault
};

/// Thrown by sharing_with: the fault and the position of the person it showed at.
struct IbdPeelFault {
    IbdPeelFaultKind kind;  ///< what went wrong
    int person;             ///< where it showed
};

/// The log2 of the number of joint states of the loop breakers that sharing_with sums over
/// for this second member, with by_genes those of its gene counts too; 0 for a loopless
/// pedigree.
double loop_state_bits(const IbdModel& model, int second, bool by_genes = false);

/// The joint states of the loop breakers that the peels of these second members sum over in
/// all of the models together (the expected and the observed case, say), with by_genes those
/// of their gene counts too; 0 without a loop.
double joint_loop_states(std::span<const IbdModel* const> models, std::span<const int> seconds,
                         bool by_genes = false);

/// A pedigree whose loops need more joint states of their breakers than the engine computes.
struct LoopBudgetFault {
    int log2_states;  ///< the log2 of the joint states they need, rounded up
};

/// Why a pedigree whose loops need that many joint states is not computed; nothing within
/// kMaxLoopStateBits.
std::optional<LoopBudgetFault> loop_budget_fault(double joint_states);

}  // namespace pedigree

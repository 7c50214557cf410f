// One pair, several ways to compute it: the serial LINKAGE exchange, a pool of exchanges in
// private directories, or the builtin engine each deliver a pair's values, and the report takes
// them in pair order whoever computed them.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pedigree.h"

namespace duokin {

/// Sharing probabilities: [0] no allele IBD, [1] one, [2] two.
using Sharing = std::array<float, 3>;

/// A value from mlink between this and zero is the rounding of its output, shown as 0.000; one
/// at or below it is no probability.
inline constexpr double kRoundingBelowZero = -0.0005;

/// Expected: every person typed "1 1", before marker data. Observed: the persons' own alleles.
enum class Case { kExpected, kObserved };

/// A pair's members by position: first is the person whose sharing is reported.
struct MemberPair {
    int first;
    int second;
};

/// A pair's sharing in both cases.
struct PairValues {
    Sharing expected;
    Sharing observed;
};

/// A pedigree as it waits for its report, shared by the report and the sources computing it.
using PedigreePtr = std::shared_ptr<const std::vector<Person>>;

/// The members of the pair (i, j) ordered: the one with proband 1 first, then the lower
/// position. Nothing when a loop-breaker mark leaves the pair without an order.
std::optional<MemberPair> member_order(std::span<const Person> persons, int i, int j);

/// The pairs of a pedigree in report order, members ordered, up to the first pair without an
/// order: the pairs a run computes before it stops there.
std::vector<MemberPair> orderable_pairs(std::span<const Person> persons);

/// A queued pair: its pedigree and its members.
struct QueuedPair {
    PedigreePtr persons;
    MemberPair pair;
};

/// The pairs of the queued pedigrees, in report order; the first pair without an order ends
/// the queue for good, since the run stops there.
class PairQueue {
  public:
    /// Appends a pedigree's pairs.
    void push(const PedigreePtr& persons);
    /// Takes the next pair; nothing when no pair is left or the queue has ended.
    std::optional<QueuedPair> pop();
    /// Whether pop would give a pair.
    bool has_pair();
    /// Whether at least count pairs are left, pairs past a stop counted too.
    bool holds_at_least(std::size_t count);

  private:
    std::vector<PedigreePtr> pedigrees_;  // from the one being walked on
    std::size_t at_ = 0;
    int i_ = 0;
    int j_ = 1;
    bool ended_ = false;
};

/// Where the report takes each pair's values from, in pair order.
class PairSource {
  public:
    virtual ~PairSource() = default;

    /// Takes the next pedigree, whose pairs will be asked for in report order after those of
    /// the pedigrees queued before; a source may start on them at once.
    virtual void queue(const PedigreePtr& persons) = 0;

    /// Whether the reader should hand over another pedigree before the oldest one is reported.
    virtual bool wants_more() { return false; }

    /// The values of the next pair of the oldest queued pedigree; every failure is fatal at the
    /// pair where a serial run would stop.
    virtual PairValues next() = 0;

    /// Leaves the working directory as a serial run leaves it at this point of the report:
    /// called once, when the run ends, fatal report or not.
    virtual void finish() {}
};

}  // namespace duokin

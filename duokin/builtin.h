// The builtin engine of duokin: both sharing cases of a pedigree's pairs computed in the
// process, without the LINKAGE programs. It reads the marker of a LINKAGE data file, turns the
// pedigree's person records into the numerical core's arrays, checks them with duokin's fatal
// messages and spreads the second members over threads.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ibd_engine.h"
#include "pairs.h"
#include "pedigree.h"
#include "workers.h"

namespace duokin {

/// The marker of a LINKAGE data file: the first locus, numbered alleles.
struct MarkerLocus {
    std::vector<double> frequencies;  ///< by allele number from 1
    bool sex_linked = false;          ///< the third number of the file's first line is 1
};

/// Reads the first locus of a LINKAGE data file (e.g. "obs.tmp"); fatal (duokin::fatal) with a
/// message naming the cause when it cannot.
MarkerLocus read_marker_locus(const char* file_name);

/// The marker locus of a LINKAGE data file's text; file_name names it in the messages.
MarkerLocus parse_marker_locus(std::string_view text, const char* file_name);

/// The expected case of the pedigree computed last, by second member. It depends on the
/// pedigree's shape alone (the parents, and on the X the men), so a file of many families of
/// one shape computes it once.
struct ExpectedCases {
    std::vector<pedigree::IbdPerson> shape;                    ///< the persons as the core has them
    bool x_linked = false;                                     ///< the marker's chromosome
    std::vector<std::vector<pedigree::IbdSharing>> by_second;  ///< empty where not yet computed
};

/// Both cases of each pair, in the order of `pairs`: [0] expected, [1] observed.
/// Checks the whole pedigree before any pair is computed and is fatal (duokin::fatal) naming
/// the cause on an allele text it cannot read, an allele number beyond the marker's, a loop in
/// the pedigree, data of probability zero, or a father or mother id not in the pedigree. The
/// second members' peels are spread over `workers`; the result does not depend on them. The
/// expected case is taken from `expected` when the pedigree has its shape, and kept there.
std::vector<std::array<Sharing, 2>> builtin_pair_values(std::span<const Person> persons,
                                                        const MarkerLocus& marker,
                                                        std::span<const MemberPair> pairs,
                                                        Workers& workers, ExpectedCases& expected);

/// The same on up to `threads` threads started for this call (1 = the calling thread only).
std::vector<std::array<Sharing, 2>> builtin_pair_values(std::span<const Person> persons,
                                                        const MarkerLocus& marker,
                                                        std::span<const MemberPair> pairs,
                                                        int threads);

/// The builtin source: when the report asks for a pedigree's first pair, every pair of that
/// pedigree is computed at once, spread over up to `threads` threads kept for the whole run.
/// The marker is read from the data file at the first pair, as the LINKAGE programs would read
/// it: a run without pairs needs no readable data file.
class BuiltinPairs final : public PairSource {
  public:
    /// A source computing with the marker of the data file data_file.
    BuiltinPairs(const char* data_file, int threads) : data_file_(data_file), workers_(threads) {}
    void queue(const PedigreePtr& persons) override;
    PairValues next() override;

  private:
    const char* data_file_;
    std::optional<MarkerLocus> marker_;
    Workers workers_;
    ExpectedCases expected_;
    std::deque<PedigreePtr> pedigrees_;
    std::vector<std::array<Sharing, 2>> values_;  // of the pedigree being reported
    std::size_t at_ = 0;
};

}  // namespace duokin

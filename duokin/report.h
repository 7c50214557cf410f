// The analysis of one pedigree: both sharing tables of every pair of its members and the
// pedigree's block of the report "duokin.out".
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <vector>

#include "pairs.h"
#include "pedigree.h"

namespace duokin {

/// Most pedigrees one run may analyse.
inline constexpr int kMaxPedigrees = 99;

/// The sharing results of every pair (i, j), i < j, of an n-person pedigree.
class SharingTable {
  public:
    /// A zero-filled table for n persons; name is the table's name in the out-of-memory report.
    SharingTable(int n, const char* name);
    Sharing& at(int i, int j) { return cells_[static_cast<std::size_t>(i) * width_ + j]; }
    const Sharing& at(int i, int j) const {
        return cells_[static_cast<std::size_t>(i) * width_ + j];
    }

  private:
    std::size_t width_;
    std::vector<Sharing> cells_;
};

/// The state that lives through a whole run: the report stream, where the pairs' values come
/// from, the pedigrees analysed so far and those read but not yet reported.
struct Analysis {
    /// An analysis writing to fsav with values from source.
    Analysis(std::FILE* report, PairSource& values) : fsav(report), source(values) {}

    std::FILE* fsav;  ///< unbuffered: each block goes out in one write
    PairSource& source;
    off_t report_end = 0;  ///< where the last whole block of the report ends
    int ped_num = 0;
    std::array<std::int32_t, kMaxPedigrees + 1> res{};  // pedigree numbers; entry 0 unused
    std::deque<PedigreePtr> pending;
};

/// Which position of the pair (i, j) is the first member (the person whose risk mlink reports)
/// and which the second: the one with proband 1 comes first, then the lower position.
/// A loop-breaker mark on either person is fatal.
std::array<int, 2> order_members(std::span<const Person> persons, int i, int j);

/// Takes every pair's values from the analysis's source, prints the pedigree's two console
/// lines and writes its block of the report. Returns 1; every failure is fatal.
int do_one_ped(Analysis& analysis, std::span<const Person> persons);

/// Reads the pedigree file and reports every pedigree in file order, handing each to the
/// source as soon as it is read, so that a source may work on several at once. Ends with the
/// source's finish, on success and before a fatal report alike. Returns 1.
int analyse_pedigrees(Analysis& analysis, std::FILE* pedigrees);

}  // namespace duokin

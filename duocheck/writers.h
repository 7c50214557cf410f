// The texts duocheck writes: the table of pairs (PREFIX.rel), the Mendelian errors
// (PREFIX.mendel) and the console's list of flagged pairs.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pair_test.h"
#include "pairs.h"

namespace duocheck {

/// One Mendelian error as written: persons by panel index.
struct MendelLine {
    std::string marker;                       ///< the marker's name
    std::vector<std::array<int, 2>> parents;  ///< father and mother of each nuclear family
                                              ///< named, one or more
    std::vector<std::pair<int, std::string>> genotypes;  ///< each person named, with the
                                                         ///< genotype as "a/b"
};

/// The header line of the tab-separated table of pairs: family (with between, the family of
/// each member), id1, id2, markers, stated, k0, k1, k2, likely, log10_lr, flag.
std::string rel_header(bool between);

/// The lines of the table of pairs under rel_header, one a pair.
std::string rel_lines(std::span<const PersonName> names, std::span<const PairToTest> pairs,
                      std::span<const PairResult> results, bool between);

/// The tab-separated Mendelian errors with a header line (the fathers and the mothers of
/// several nuclear families comma-separated, in the same order), then, after an empty line, for
/// each person named, in panel order: the errors that name them, and those of one nuclear
/// family where they are the child whose genotype its parents cannot give.
std::string mendel_text(std::span<const PersonName> names, std::span<const MendelLine> errors);

/// The order in which flagged pairs are listed: the greatest ratio first, then pair order.
std::vector<std::size_t> flagged_order(std::span<const PairResult> results);

/// One console line for a flagged pair, "FAMILY ID1 & [FAMILY2] ID2: stated ..., most likely
/// ..., log10 LR R over N markers", ending in a newline.
std::string flagged_line(std::span<const PersonName> names, const PairToTest& pair,
                         const PairResult& result);

/// A number with digits decimals as the outputs print it: "inf" when infinite, never "-0".
std::string decimal(double value, int digits);

}  // namespace duocheck

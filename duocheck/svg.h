// The IBD triangle as an SVG drawing: each pair a dot at its estimated (k0, k2), coloured by the
// relationship stated for it, or a density of cells once the pairs are many; the named
// relationships marked, the most significant flagged pairs labelled inside the canvas.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "pair_test.h"
#include "pairs.h"

namespace duocheck {

/// Beyond this many typed pairs the drawing shows a density of cells in place of their dots.
inline constexpr std::size_t kDotsAtMost = 3000;

/// The drawing of every pair typed at one marker at least, in a fixed viewBox with axes,
/// ticks, a legend and, for each dot, a title naming its pair; its size is bounded whatever
/// the number of pairs, and so is what it keeps of them: their dots while they are few, then
/// only the counts of the density's cells.
class Drawing {
  public:
    /// Takes the next pair, in pair order.
    void add(const PairToTest& pair, const PairResult& result);

    /// The SVG text of the pairs added; flagged_pairs and flagged_results are those of them
    /// flagged, in pair order, drawn over the others.
    std::string text(std::span<const PersonName> names, std::span<const PairToTest> flagged_pairs,
                     std::span<const PairResult> flagged_results) const;

    /// What falls in one cell of the density: the pairs by the colour of their stated
    /// relationship, and how many of them are flagged.
    struct Cell {
        std::array<int, kNamedCount + 1> by_colour{};  ///< pairs by colour
        int flagged = 0;                               ///< pairs flagged
    };

  private:
    void count(const PairToTest& pair, const PairResult& result);

    std::size_t typed_ = 0;
    std::vector<PairToTest> pairs_;    // every typed pair while they are kDotsAtMost at most
    std::vector<PairResult> results_;  // theirs
    std::vector<Cell> cells_;          // once they are more: [k0 cell * kCells + k2 cell]
};

/// Text made safe inside an XML element or attribute: markup escaped, and bytes that are not
/// UTF-8 or are control characters replaced by U+FFFD.
std::string xml_escaped(const std::string& text);

}  // namespace duocheck

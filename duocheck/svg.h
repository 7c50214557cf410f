// The IBD triangle as an SVG drawing: each pair a dot at its estimated (k0, k2), coloured by the
// relationship stated for it, or a density of cells once the pairs are many; the named
// relationships marked, the most significant flagged pairs labelled inside the canvas.
#pragma once

#include <span>
#include <string>

#include "pair_test.h"
#include "pairs.h"

namespace duocheck {

/// The drawing of every pair typed at one marker at least, in a fixed viewBox with axes,
/// ticks, a legend and, for each dot, a title naming its pair; its size is bounded whatever
/// the number of pairs.
std::string svg_text(std::span<const PersonName> names, std::span<const PairToTest> pairs,
                     std::span<const PairResult> results);

/// Text made safe inside an XML element or attribute: markup escaped, and bytes that are not
/// UTF-8 or are control characters replaced by U+FFFD.
std::string xml_escaped(const std::string& text);

}  // namespace duocheck

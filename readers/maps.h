// Map files: the markers' chromosomes and positions, the order they give (chromosome, then
// position), and which chromosome is the X.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace readers {

/// True for the X chromosome's names: X (either case) and 23.
bool x_chromosome(std::string_view chromosome);

/// The positions (indexes into markers) in map order: chromosomes 1, 2, ... by number, then X,
/// Y, XY, MT and other names in byte order; within one, by position; ties keep their order.
std::vector<std::size_t> map_order(const std::vector<StudyMarker>& markers);

}  // namespace readers

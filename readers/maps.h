// Map files: the markers' chromosomes and positions, the order they give (chromosome, then
// position), what each chromosome code stands for, and the markers left out for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conventions.h"
#include "model.h"

namespace readers {

/// What a chromosome code of a map stands for.
enum class ChromosomeKind {
    kAutosome,         ///< 1 to 22, and codes of no human chromosome (other species, contigs)
    kX,                ///< X or 23
    kY,                ///< Y or 24
    kPseudoautosomal,  ///< XY or 25: the X's stretches that the Y shares, inherited as an autosome
    kMitochondrial,    ///< MT, M or 26
    kUnplaced,         ///< 0
};

/// The kind of a chromosome code, in any case, with or without a "chr" prefix: PLINK's codes
/// and names, which MERLIN's maps use too.
ChromosomeKind chromosome_kind(std::string_view chromosome);

/// The positions (indexes into markers) in map order: chromosome 0, then 1, 2, ... by number,
/// then X, Y, XY, MT and other names in byte order (regardless of case and "chr"); within one,
/// by position; ties keep their order.
std::vector<std::size_t> map_order(const std::vector<StudyMarker>& markers);

/// The markers of order (indexes into markers) that are analysed: those of the Y and the
/// mitochondria, haploid and so not analysed, are left out with one warning of map's giving
/// their count; those of chromosome 0 are kept as autosomal with one warning of their count.
/// Throws ReadError when every marker is left out (none given leaves none, a pedigree alone).
std::vector<std::size_t> analysed_markers(const std::vector<StudyMarker>& markers,
                                          const std::vector<std::size_t>& order,
                                          const TextFile& map, Warnings& warnings);

/// The same for a map file known by its name only.
std::vector<std::size_t> analysed_markers(const std::vector<StudyMarker>& markers,
                                          const std::vector<std::size_t>& order,
                                          const std::string& map, Warnings& warnings);

}  // namespace readers

// The multipoint run of a study: the chromosomes, the loci their rows are written at (the
// markers, or grid points of the map), and one family's rows over a whole chromosome from the
// pedigree core's multipoint engine.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "format.h"
#include "map_function.h"
#include "model.h"
#include "multipoint.h"
#include "scan.h"

namespace duoscan {

/// What the command line asks of a multipoint run.
struct MultipointRequest {
    double grid = 0.0;                                                 ///< cM; 0 at the markers
    pedigree::MapFunction function = pedigree::MapFunction::kHaldane;  ///< the map function
    double centimorgans_per_unit = 1.0;  ///< the map's positions times this are cM
};

/// One chromosome of the run: a run of markers on one chromosome, in map order.
struct ChromosomeWalk {
    std::size_t first_marker = 0;                 ///< its first marker, index into the study's
    std::size_t end_marker = 0;                   ///< one past its last
    std::size_t first_written = 0;                ///< its first written locus
    std::size_t end_written = 0;                  ///< one past its last
    std::vector<pedigree::MultipointLocus> loci;  ///< the walk; markers from first_marker
};

/// The loci rows are written at and the chromosomes of a run.
struct MultipointPlan {
    bool grid = false;                        ///< rows at grid points, not at the markers
    std::vector<readers::StudyMarker> loci;   ///< the grid points written, by index; at the
                                              ///< markers, empty (the study's markers are)
    std::vector<ChromosomeWalk> chromosomes;  ///< in map order
};

/// The plan of study's run, or why it is refused: no map, a marker without a position, or
/// positions out of order on a chromosome, the marker named.
std::variant<MultipointPlan, std::string> plan_multipoint(const readers::Study& study,
                                                          const MultipointRequest& request);

/// The chunks of family at every written locus of chromosome c, in order: the multipoint
/// sharing of each part that anybody is typed in, expected's rows for the others; at the
/// markers labelled in .ibd and .kin by labels (by marker). A family whose data on the
/// chromosome have probability zero is left out of it, named at its first locus, its rows the
/// pedigree's alone; one beyond the engine's budget keeps its single-point rows (at the
/// markers) or takes its pedigree-only ones (at grid points), the note at its first locus. The
/// walk's loops run on up to threads threads, which change no value. MERLIN's gene counts and
/// the kinship of a multipoint row are those of its sharing, as where neither member is inbred.
std::vector<Chunk> multipoint_chunks(const readers::Study& study, std::size_t f,
                                     const FamilyPlan& plan, const MultipointPlan& multipoint,
                                     std::size_t c, const FamilyValues& expected, bool solar,
                                     const std::vector<std::string>& labels, int threads);

}  // namespace duoscan

// The map and frequency files of MERLIN's layout, which every layout may be given: the map
// places and orders the markers, the frequency file gives their alleles' frequencies.
#pragma once

#include <string>
#include <vector>

#include "alleles.h"
#include "assemble.h"
#include "conventions.h"
#include "model.h"
#include "subsets.h"

namespace readers {

/// Places each marker on the map of path (CHROMOSOME MARKER POSITION, a first line of column
/// names allowed) and gives the markers analysed in map order: those the map does not hold
/// are left out with a warning, and so are those of the Y and MT.
std::vector<std::size_t> place_on_map(const std::string& path, std::vector<StudyMarker>& markers,
                                      Warnings& warnings, Faults& faults);

/// The study builder has built, with its alleles numbered and their frequencies set: from the
/// frequency file of freq when it is not empty, else counted as source says (see set_alleles).
Study finished_study(StudyBuilder& builder, const std::vector<StudyMarker>& markers,
                     const std::vector<std::size_t>& order, const std::string& freq,
                     FrequencySource source, const TextFile& file, Warnings& warnings,
                     Faults& faults);

/// The frequencies the file of path gives the markers, by their order.
std::vector<GivenFrequencies> given_frequencies(const std::string& path,
                                                const std::vector<StudyMarker>& markers,
                                                Warnings& warnings, Faults& faults);

/// The markers analysed, in order, once the layout's own order is known: as the map of path
/// places them when one is given (their positions then in cM), cut to the subsets; throws
/// ReadError when none is left.
std::vector<std::size_t> chosen_markers(std::vector<StudyMarker>& markers,
                                        const std::vector<std::size_t>& order,
                                        const std::string& map, const Subsets& subsets,
                                        Warnings& warnings, Faults& faults);

}  // namespace readers

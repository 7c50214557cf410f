/*
 * Joins the builder's study to its allele frequencies, and settles which markers are analysed and
 * in what order, where a map file, when named, replaces both the markers' own places and the order
 * passed in.
 */
#include "given_files.h"

namespace readers {

Study finished_study(StudyBuilder& builder, const std::vector<StudyMarker>& markers,
                     const std::vector<std::size_t>& order, const std::string& freq,
                     FrequencySource source, const TextFile& file, Warnings& warnings,
                     Faults& faults) {
    // Must come first: finish puts the builder's labels in study order, the order of
    // study.markers, by which the frequencies are read and the alleles then set.
    Study study = builder.finish(markers, order, warnings);
    std::vector<GivenFrequencies> given;
    if (!freq.empty()) given = given_frequencies(freq, study.markers, warnings, faults);
    set_alleles(study, builder.labels(), given, source, file, warnings, faults);
    return study;
}

std::vector<std::size_t> chosen_markers(std::vector<StudyMarker>& markers,
                                        const std::vector<std::size_t>& order,
                                        const std::string& map, const Subsets& subsets,
                                        Warnings& warnings, Faults& faults) {
    const MarkerFilter filter(subsets);
    if (map.empty()) return filter.cut(markers, order);
    // The map places every marker anew; one it does not hold is left out.
    for (StudyMarker& marker : markers) {
        marker.chromosome.clear();
        marker.position = 0.0;
        marker.has_position = false;
        marker.x_linked = false;
    }
    return filter.cut(markers, place_on_map(map, markers, warnings, faults));
}

}  // namespace readers

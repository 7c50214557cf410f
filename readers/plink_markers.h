// The marker lists of PLINK's layouts: the text .map (chromosome, name, optional centimorgans,
// base-pair position) and the binary set's .bim (chromosome, name, centimorgans, base-pair
// position, allele 1, allele 2); and the .fam of the persons, read with a .bed or a VCF.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "assemble.h"
#include "conventions.h"
#include "model.h"
#include "readers.h"
#include "subsets.h"

namespace readers {

/// The markers of a .map or .bim, one a column of the genotypes, and those analysed.
struct PlinkMarkers {
    std::vector<StudyMarker> markers;                 ///< in the file's order
    std::vector<std::array<std::string, 2>> alleles;  ///< a .bim's two alleles, by marker
    std::vector<std::size_t> order;                   ///< the markers analysed, in map order
    double cm_per_unit = kCmPerBasePair;              ///< 1 when the positions are cM
};

/// Reads a .map (bim false) or a .bim. The positions are the centimorgans when any is not 0,
/// else the base pairs; a marker of negative base-pair position,
/// which PLINK leaves out, is left out with one warning of their count, and so are those of the
/// Y and MT (see analysed_markers). Faulty lines are noted in faults, then refused; an empty
/// .bim too, where an empty .map is the map of a pedigree alone.
PlinkMarkers read_plink_markers(const std::string& path, bool bim, Warnings& warnings,
                                Faults& faults);

/// The person lines of a .fam (family, person, father, mother, sex, phenotype), kept; a line of another number of columns is noted in faults, and every
/// fault refused at the end; a file without persons is refused.
KeptLines fam_lines(TextFile& file, Faults& faults);

/// The study of either PLINK set once its person lines are read: refused when faults hold any,
/// else with the persons not kept warned of and the alleles and frequencies set, its markers
/// (in analysis order) in cM by cm_per_unit unless a map placed them.
Study finished_plink_study(StudyBuilder& builder, const std::vector<StudyMarker>& markers,
                           double cm_per_unit, const PersonFilter& persons,
                           const ReadOptions& options, const TextFile& file, Warnings& warnings,
                           Faults& faults);

}  // namespace readers

// The rows of one family at one marker in every layout written: MERLIN's .ibd and .kin, the
// tab-separated table and SOLAR's marker-specific matrix; and the words of a family left out.
#pragma once

#include <string>
#include <vector>

#include "model.h"
#include "scan.h"

namespace duoscan {

/// What one family at one marker adds to each file.
struct Chunk {
    std::string ibd;       ///< PREFIX.ibd rows
    std::string kin;       ///< PREFIX.kin rows
    std::string tsv;       ///< PREFIX.tsv rows
    std::string solar;     ///< the rows of DIR/ibd.<marker>.gz, when SOLAR's are asked for
    std::string left_out;  ///< "family F, marker M: why" when the family is left out
    std::size_t rows = 0;  ///< the rows written
    /// left_out notes a family the multipoint engine left out, its rows written all the same
    bool beyond_budget = false;
};

/// The header lines of PREFIX.ibd, PREFIX.kin and PREFIX.tsv.
inline constexpr const char* kIbdHeader = "FAMILY ID1 ID2 MARKER P0 P1 P2\n";
inline constexpr const char* kKinHeader = "FAMILY ID1 ID2 MARKER KINSHIP\n";
inline constexpr const char* kTsvHeader =
    "family\tid1\tid2\tmarker\tchromosome\tposition\tp0\tp1\tp2\tpihat\te0\te1\te2\n";

/// The rows of family at marker: observed values with the expected ones beside them in the
/// table; SOLAR rows (numbered from first_ibdid by position) only when solar is set.
Chunk format_rows(const readers::StudyFamily& family, const FamilyPlan& plan,
                  const readers::StudyMarker& marker, const FamilyValues& observed,
                  const FamilyValues& expected, bool solar, int first_ibdid);

/// SOLAR's pedindex.out: IBDID, father's and mother's IBDID (0 a founder), sex (1, 2; 0
/// unknown), MZ twin (0), pedigree number, generation (0 a founder), family and person label.
std::string pedindex_text(const readers::Study& study);

}  // namespace duoscan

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
    std::string ibd;        ///< PREFIX.ibd rows
    std::string kin;        ///< PREFIX.kin rows
    std::string tsv;        ///< PREFIX.tsv rows
    std::string solar;      ///< the rows of DIR/ibd.<marker>.gz, when SOLAR's are asked for
    std::string left_out;   ///< "family F, marker M: why" when the family is left out
    std::size_t rows = 0;   ///< the rows written
    bool computed = false;  ///< the rows hold the marker's values, not the pedigree's alone
    /// left_out notes a family the multipoint engine left out, its rows written all the same
    bool beyond_budget = false;
};

/// The header lines of PREFIX.ibd, PREFIX.kin and PREFIX.tsv.
inline constexpr const char* kIbdHeader = "FAMILY ID1 ID2 MARKER P0 P1 P2\n";
inline constexpr const char* kKinHeader = "FAMILY ID1 ID2 MARKER KINSHIP\n";
inline constexpr const char* kTsvHeader =
    "family\tid1\tid2\tmarker\tchromosome\tposition\tp0\tp1\tp2\tpihat\te0\te1\te2\n";

/// The first line of each SOLAR matrix: its persons named by ID, as SOLAR reads them.
inline constexpr const char* kSolarHeader = "id1,id2,matrix1,matrix2\n";

/// The rows of family at marker, labelled label in .ibd and .kin: observed values with the expected
/// ones beside them in the table; SOLAR rows, keyed by ID, only when solar is set. A family left
/// out at the marker (left_out) has its expected values in .ibd and .kin, NA for the observed in
/// the table, and SOLAR's "no information" (-1) for each person with themself.
Chunk format_rows(const readers::StudyFamily& family, const FamilyPlan& plan,
                  const readers::StudyMarker& marker, const std::string& label,
                  const FamilyValues& observed, const FamilyValues& expected, bool solar,
                  bool left_out);

/// What the pedigree alone gives one row ID1, ID2 (ID1 the later in the family's file order).
struct PedigreePair {
    PairSharing copies{};  ///< the suite's: ID2's genes that are copies of a gene of ID1, 0, 1, 2
    PairSharing genes{};   ///< MERLIN's: no gene of one IBD with one of the other, some but not
                           ///< the two in pairs, the two in pairs
    double kinship = 0.0;  ///< the chance that a gene drawn from each is IBD
};

/// The marker column of .ibd and .kin in a study without markers.
inline constexpr const char* kNoMarker = "-";

/// The header line of PREFIX.tsv in a study without markers.
inline constexpr const char* kPedigreeTsvHeader = "family\tid1\tid2\te0\te1\te2\tkinship\n";

/// The rows of family in a study without markers, rows as pedigree_sharing gives them: .ibd and
/// .kin in MERLIN's layout, their marker kNoMarker; the table e0, e1, e2 and the kinship.
Chunk format_pedigree_rows(const readers::StudyFamily& family, const FamilyPlan& plan,
                           const std::vector<PedigreePair>& rows);

/// SOLAR's rows for family when nothing is known at a marker: each person with themself, -1.
std::string solar_unknown_rows(const readers::StudyFamily& family);

/// SOLAR's pedigree file, comma-separated with a header: family, person, father, mother (0 a
/// founder), sex (1, 2; 0 unknown), every person, added parents too.
std::string solar_pedigree_text(const readers::Study& study);

}  // namespace duoscan

// The readers of the input layouts into the study model: the pre-makeped layout (family,
// person, father, mother, sex, affection, two allele columns a marker), MERLIN's data,
// pedigree, map and frequency files, PLINK's .ped and .map or .bed, .bim and .fam, and VCF with
// a .fam. Each returns the whole study, its frequencies set, or every fault found in the file
// that cannot be read (a fault that leaves the rest unreadable, such as a data file's, ends the
// search there); nothing is half read.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "conventions.h"
#include "model.h"
#include "subsets.h"

namespace readers {

/// What every reader is asked for.
struct ReadOptions {
    Conventions conventions;                                   ///< missing codes
    FrequencySource frequencies = FrequencySource::kAllTyped;  ///< when no file gives them
    std::string map;        ///< a map in MERLIN's layout for the other layouts, or "" for none
    std::string freq;       ///< a frequency file in MERLIN's layout for the other layouts, or ""
    Subsets subsets;        ///< the markers and persons taken
    bool x_linked = false;  ///< the pre-makeped file's markers are on the X: it has no map to say
};

/// A study, or why it could not be read.
using ReadResult = std::variant<Study, ReadError>;

/// Reads a pedigree file in the pre-makeped layout; markers are autosomal unless options say
/// they are on the X, named by a first line of column names when it has one, else 1, 2, ...
/// Lines of five or six columns (the affection left out or not) are the pedigree alone: a
/// study without markers.
ReadResult read_pre_makeped(const std::string& pedfile, const ReadOptions& options,
                            Warnings& warnings);

/// The files of MERLIN's layout; map and freq may be empty.
struct MerlinFiles {
    std::string dat;   ///< the data file: the columns after the first five
    std::string ped;   ///< the pedigree file
    std::string map;   ///< CHROMOSOME MARKER POSITION, or "" for none
    std::string freq;  ///< "M name" then "F f1 f2 ..." or "A label f" lines, or "" for none
};

/// Reads a study in MERLIN's layout: markers in map order when a map is given (markers missing
/// from the map left out with a warning), those of chromosome X or 23 X-linked; a data file
/// without M items gives a study without markers.
ReadResult read_merlin(const MerlinFiles& files, const ReadOptions& options, Warnings& warnings);

/// Reads PREFIX.ped and PREFIX.map in PLINK's layout; markers in chromosome and position order.
/// An empty map and a .ped of six columns give a study without markers.
ReadResult read_plink(const std::string& prefix, const ReadOptions& options, Warnings& warnings);

/// Reads PLINK's binary PREFIX.bed (SNP-major) with PREFIX.bim and PREFIX.fam; markers in
/// chromosome and position order.
ReadResult read_plink_bed(const std::string& prefix, const ReadOptions& options,
                          Warnings& warnings);

/// Reads the GT field of a VCF, bgzipped VCF or BCF file, its samples matched by person label
/// to the persons of a PLINK .fam file; markers in chromosome and position order.
ReadResult read_vcf(const std::string& vcf, const std::string& fam, const ReadOptions& options,
                    Warnings& warnings);

}  // namespace readers

// The LINKAGE linked pedigree layout, the files FASTLINK's unknown reads: pedigree, person,
// father, mother, first child, next paternal sib, next maternal sib, sex and proband, then the
// columns of each locus of the LINKAGE data file in its order; read into the study model, and
// the leading columns written.
#pragma once

#include <string>

#include "linkage_data.h"
#include "readers.h"

namespace readers {

/// The two files of the linked layout.
struct LinkageFiles {
    std::string ped;  ///< the pedigree file, one person a line
    std::string dat;  ///< the LINKAGE data file that declares its loci
};

/// Reads a study in the linked layout: its markers the numbered-allele loci in the data file's
/// chromosome order, with the data file's frequencies, named by their locus comment ("Locus
/// NAME") or else 1, 2, ...; the other loci's columns skipped; 0 the only missing parent and
/// allele. The tail makeped writes, " Ped: NAME Per: NAME", names the families and persons
/// when every line has it; other words after the loci's columns are left unread, with one
/// warning. A loop breaker's two lines (one proband number of 2 or more) make one person.
ReadResult read_linkage(const LinkageFiles& files, const ReadOptions& options, Warnings& warnings);

/// Adds to error, the refusal of pedfile in another layout, a hint of the linked layout when
/// the file's first line starts with nine columns of whole numbers and holds a marker's two
/// more: the layout's pedigree, person, parents, child and sib pointers, sex and proband.
void hint_linked_layout(const std::string& pedfile, ReadError& error);

/// The nine leading columns of a person's line in the linked layout.
struct LinkedColumns {
    int pedigree = 0;     ///< the pedigree's number
    int person = 0;       ///< the person's number in the pedigree
    int father = 0;       ///< 0 for a founder
    int mother = 0;       ///< 0 for a founder
    int first_child = 0;  ///< 0 without children
    int next_patsib = 0;  ///< the next child of the father, 0 for none
    int next_matsib = 0;  ///< the next child of the mother, 0 for none
    int sex = 0;          ///< 1 male, 2 female
    int proband = 0;      ///< 1 the proband, 0 none, above 1 a loop breaker's copies
};

/// Appends the nine leading columns to line, each "%2d " as the layout's columns are usually
/// written (a wider number widens its column); the loci's columns follow.
void append_linked_columns(std::string& line, const LinkedColumns& columns);

}  // namespace readers

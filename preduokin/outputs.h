// The four files preduokin writes: "duokin.ped" in the LINKAGE linked-pedigree layout, the
// LINKAGE data files "exp.dat" and "obs.dat" of the pseudo-locus method, and the key
// "duokin.key" from pedigree numbers and positions back to the names of the pedigree file.
#pragma once

#include <string>
#include <vector>

#include "marker.h"
#include "pedfile.h"

namespace preduokin {

/// Longest line duokin reads from "duokin.ped", newline included.
inline constexpr std::size_t kMaxPedLine = 1999;

/// Most pedigrees one duokin run analyses.
inline constexpr std::size_t kMaxPedigrees = 99;

/// One file to write: its name and its whole text.
struct OutputFile {
    std::string name;  ///< the file's name in the current directory
    std::string text;  ///< its whole content
};

/// "duokin.ped": pedigrees numbered from 1, persons by position, the marker's alleles as
/// numbers and the tail " Ped: <pedigree> Per: <person>". A line longer than duokin reads adds
/// a fault.
std::string linked_pedigree_text(const std::vector<Pedigree>& pedigrees, const Marker& marker,
                                 Faults& faults);

/// "duokin.key": pedigree number, position, pedigree name and person name, tab-separated.
std::string key_text(const std::vector<Pedigree>& pedigrees);

/// A LINKAGE data file of the pseudo-locus method: the marker with the given frequencies (one
/// allele of frequency 1 when empty), then the recessive pair locus at recombination 0.
std::string data_file_text(const std::vector<double>& frequencies, bool x_linked);

/// Writes every file to a temporary beside it, then renames each into place, so that the files
/// are either all new or all as they were: on a failure it removes what it wrote, puts back what
/// it replaced and returns the message, else an empty string. SIGINT, SIGTERM or SIGHUP while it
/// writes removes the temporaries and ends the process by that signal; while it renames, the
/// signal waits until the set is whole.
std::string write_outputs(const std::vector<OutputFile>& files);

}  // namespace preduokin

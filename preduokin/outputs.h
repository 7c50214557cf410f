// The four files preduokin writes: "duokin.ped" in the LINKAGE linked-pedigree layout, the
// LINKAGE data files "exp.dat" and "obs.dat" of the pseudo-locus method, and the key
// "duokin.key" from pedigree numbers and positions back to the names of the pedigree file.
#pragma once

#include <string>
#include <vector>

#include "marker.h"
#include "output_files.h"
#include "pedigrees.h"

namespace preduokin {

/// Longest line duokin reads from "duokin.ped", newline included.
inline constexpr std::size_t kMaxPedLine = 1999;

/// Most pedigrees one duokin run analyses.
inline constexpr std::size_t kMaxPedigrees = 99;

/// One file to write, and the writing of the four files whole or not at all.
using corvane::OutputFile;
using corvane::write_outputs;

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

}  // namespace preduokin

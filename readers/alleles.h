// The frequency stage: each marker's alleles numbered (as a frequency file lists them, else in
// numeric order when every label is a number, else in byte order) and their frequencies set,
// from the frequency file or counted over the typed persons or the typed founders.
#pragma once

#include <string>
#include <vector>

#include "assemble.h"
#include "conventions.h"
#include "model.h"

namespace readers {

/// The frequencies a frequency file gives one marker; no labels when it gives none.
struct GivenFrequencies {
    std::vector<std::string> labels;  ///< the alleles in the file's order
    std::vector<double> frequencies;  ///< one a label, summing to 1
    std::vector<int> lines;           ///< one a label: its line in the frequency file
    std::string file;                 ///< the frequency file's name, for messages
};

/// Fewer independent persons than this (typed founders, and one for each family without any)
/// make counted frequencies those of the families themselves, against which true relatives
/// look unrelated: such a count is warned of.
inline constexpr std::size_t kFewIndependentPersons = 20;

/// Numbers the alleles of every marker of study, whose genotypes hold the numbers of
/// labels[m] (by marker, in the study's order), and sets the frequencies: given[m] when it
/// lists labels (an allele it does not list, or gives frequency 0, is refused, naming pedfile's
/// line), else counted as source says, a man once on the X, with one warning when they rest on
/// fewer than kFewIndependentPersons. An allele no typed founder carries counts once, with one
/// warning for all such markers; a marker nobody is typed at has one allele, labelled "", of
/// frequency 1. Throws ReadError with every fault of faults and those found here when there is
/// any.
void set_alleles(Study& study, const std::vector<LabelTable>& labels,
                 const std::vector<GivenFrequencies>& given, FrequencySource source,
                 const TextFile& pedfile, Warnings& warnings, Faults& faults);

}  // namespace readers

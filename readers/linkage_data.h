// The LINKAGE data file: the number of loci and the sex-linked flag, the order of the loci on
// the chromosome, and each locus as its type declares it (numbered alleles with their
// frequencies, affection status with its liability classes, quantitative traits, binary
// factors). The recombination lines after the loci are left unread: nothing here needs them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace readers {

/// The numbers a line of a LINKAGE data file starts with; the first word that is not a number,
/// such as the "<<" of a comment, ends them. whole tells whether the line held numbers only.
std::vector<double> linkage_numbers(std::string_view line, bool* whole = nullptr);

/// The lines of a text, split at newlines only (a carriage return is a blank to the numbers).
std::vector<std::string_view> linkage_lines(std::string_view text);

/// Up to count numbers from lines[at] on, running on over the following lines while each line
/// read held numbers only (a comment ends them), as LINKAGE data files may wrap a long list;
/// the numbers past count on the last line read are dropped. at is left at the line after the
/// last one read.
std::vector<double> run_on_numbers(std::span<const std::string_view> lines, std::size_t& at,
                                   std::size_t count);

/// The kinds of locus a LINKAGE data file declares, by their type code.
enum class LocusType { kQuantitative = 0, kAffection = 1, kBinaryFactors = 2, kNumbered = 3 };

/// One locus of a LINKAGE data file.
struct LinkageLocus {
    LocusType type = LocusType::kNumbered;  ///< the type code of its first line
    int line = 0;                           ///< its first line in the data file
    std::string name;                       ///< the word after "Locus" in its comment, or ""
    std::vector<double> frequencies;        ///< by allele number from 1, summing to 1
    int frequency_line = 0;                 ///< the line its frequencies start on
    std::size_t columns = 0;                ///< the pedigree columns it takes
};

/// A whole LINKAGE data file as far as the pedigree file needs it.
struct LinkageData {
    std::string file;                ///< the data file's name, for messages
    bool sex_linked = false;         ///< the third number of the first line is 1
    std::vector<std::size_t> order;  ///< the loci (from 0) in chromosome order
    std::vector<LinkageLocus> loci;  ///< in the file's order, that of the pedigree columns
};

/// Most loci a data file may declare, and most alleles, liability classes, traits or factors
/// a locus may: what is read beyond is a wrong number, not a study.
inline constexpr std::size_t kMaxLinkageCount = 10000;

/// How far a locus's frequencies may sum from 1: data files carry them rounded, as 0.333
/// three times.
inline constexpr double kLinkageFrequencySlack = 0.01;

/// Reads the LINKAGE data file path; throws ReadError "FILE:LINE: cause" at the first fault,
/// after which the rest of the file cannot be placed.
LinkageData read_linkage_data(const std::string& path);

}  // namespace readers

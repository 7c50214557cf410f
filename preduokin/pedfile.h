// The reader of the pedigree file in the common pre-pedigree layout: one person a line
// (pedigree, person, father, mother, sex, affection, two allele columns a marker), grouped into
// pedigrees by name in order of first appearance.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines.h"

namespace preduokin {

/// The faults found in the pedigree file, each one message "FILE:LINE: what" or "FILE: what".
class Faults {
  public:
    /// Faults of the file named file_name, as the user gave it.
    explicit Faults(std::string file_name) : file_(std::move(file_name)) {}
    /// A fault of one line.
    void at_line(int line, std::string_view what);
    /// A fault that no single line carries.
    void in_file(std::string_view what);
    /// True while nothing was found.
    bool none() const { return messages_.empty(); }
    /// The messages in the order found.
    const std::vector<std::string>& messages() const { return messages_; }

  private:
    std::string file_;
    std::vector<std::string> messages_;
};

/// Most characters of a name or label that a message shows.
inline constexpr std::size_t kShownLength = 40;

/// A name or label as a message shows it: whole up to kShownLength characters, else its first
/// kShownLength and "...".
std::string shown(std::string_view text);

/// The allele label that stands for a missing allele, and the parent name for a parent not in
/// the file.
inline constexpr std::string_view kMissing = "0";

/// Sex codes of the pedigree file, as in the LINKAGE layout.
inline constexpr int kMale = 1;
inline constexpr int kFemale = 2;

/// One person line, with the alleles of the chosen marker only.
struct PersonLine {
    int line = 0;                        ///< line number in the file, from 1
    std::string name;                    ///< the person's name
    std::string father;                  ///< "0" when not in the file
    std::string mother;                  ///< "0" when not in the file
    int sex = 0;                         ///< kMale or kFemale
    std::string affection;               ///< a whole number, kept as written
    std::array<std::string, 2> alleles;  ///< the marker's two labels; "0" is missing

    /// True when the person has parents in the file.
    bool has_parents() const { return father != kMissing; }
    /// True when both alleles are known.
    bool typed() const { return alleles[0] != kMissing; }
};

/// One pedigree: its name and its persons in file order.
struct Pedigree {
    std::string name;                 ///< as the file names it
    std::vector<PersonLine> persons;  ///< in file order
};

/// What the reader asks for.
struct ReadRequest {
    int marker = 1;         ///< the marker taken, from 1
    bool x_linked = false;  ///< males must be homozygous or untyped
};

/// Reads every line of the pedigree file as readers::LineReader gives them, skipping blank lines
/// and lines that start with "#", and groups the persons into pedigrees. Each line at fault adds
/// its message to faults; a line or an input over the limits of lines.h, or a line too long for
/// memory, adds its message and ends the reading, and so do readers::kMaxFaults faults. A read
/// error ends it too, with the stream's error flag set and nothing added.
std::vector<Pedigree> read_pedigree_file(std::FILE* in, const ReadRequest& request, Faults& faults);

/// True when text is a whole number that fits 32 bits, with an optional sign.
bool is_int32(std::string_view text);

}  // namespace preduokin

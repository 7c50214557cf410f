// The study as LINKAGE takes it: the pedigrees of the study read by the shared readers, each
// person with the chosen marker's allele labels, a sex of 1 or 2 and an affection that is a
// whole number; and the faults of what LINKAGE cannot take, worded for the user.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model.h"
#include "study_input.h"

namespace preduokin {

/// The faults found in the study, each one message "FILE:LINE: what" or "FILE: what".
class Faults {
  public:
    /// Faults of the file named file_name, as the user gave it.
    explicit Faults(std::string file_name) : file_(std::move(file_name)) {}
    /// A fault of one line; of the file when line is 0 (a person without a line of their own).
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

/// The allele label of a missing allele, and the parent name of a founder's parents: no label
/// of the study is empty.
inline constexpr std::string_view kMissing = "";

/// Sex codes of the LINKAGE layout.
inline constexpr int kMale = 1;
inline constexpr int kFemale = 2;

/// One person, with the alleles of the chosen marker only.
struct PersonLine {
    int line = 0;                        ///< line number in the pedigree file; 0 when added
    std::string name;                    ///< the person's label
    std::string father;                  ///< kMissing for a founder
    std::string mother;                  ///< kMissing for a founder
    int sex = 0;                         ///< kMale or kFemale
    std::string affection;               ///< a whole number of 32 bits
    std::array<std::string, 2> alleles;  ///< the marker's two labels; kMissing untyped

    /// True when the person has parents in the pedigree.
    bool has_parents() const { return father != kMissing; }
    /// True when both alleles are known.
    bool typed() const { return alleles[0] != kMissing; }
};

/// One pedigree: its name and its persons in file order, added parents after them.
struct Pedigree {
    std::string name;                 ///< the family's label
    std::vector<PersonLine> persons;  ///< in the study's order
};

/// The pedigree file of the input's layout, which the faults of its persons name.
std::string pedigree_file(const readers::StudyInput& input);

/// The pedigrees of study at its marker-th marker (from 1). Adds a fault for a marker past the
/// study's and for each person whose sex neither the file nor parenthood gives (LINKAGE takes
/// 1 or 2); an affection that is no whole number of 32 bits (x, NA, none) becomes 0, unknown.
std::vector<Pedigree> linkage_pedigrees(const readers::Study& study, int marker, Faults& faults);

}  // namespace preduokin

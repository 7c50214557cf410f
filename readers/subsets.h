// The subsets a study is cut to, as PLINK's options name them: the chromosomes (--chr 1-5,X),
// the markers by name (--extract, --exclude) and the persons by family and person label
// (--keep, --remove). A person not kept stays in the pedigree untyped, so that the
// relationships through them hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model.h"

namespace readers {

/// The subsets a command line asks for; empty when it asks for none.
struct Subsets {
    std::vector<std::pair<int, int>> chromosome_ranges;  ///< --chr: numbers, X 23 to MT 26
    std::vector<std::string> chromosome_names;  ///< --chr: other codes, in capitals, no "chr"
    bool chromosomes_given = false;             ///< --chr was given
    std::string extract;                        ///< --extract FILE, "" for none
    std::string exclude;                        ///< --exclude FILE, "" for none
    std::string keep;                           ///< --keep FILE, "" for none
    std::string remove;                         ///< --remove FILE, "" for none
};

/// Takes the --chr list (codes and number ranges joined by commas, "1-5,X"): the usage problem
/// of list, empty when it is taken.
std::string take_chromosome_list(std::string_view list, Subsets& subsets);

/// The markers subsets takes, with their files read.
class MarkerFilter {
  public:
    /// Reads the --extract and --exclude files (every word a marker name); throws ReadError.
    explicit MarkerFilter(const Subsets& subsets);
    /// True when the marker of chromosome and name is taken.
    bool takes(std::string_view chromosome, const std::string& name) const;
    /// The markers of order (indexes into markers) taken; throws ReadError when none is of an
    /// order that has some (a pedigree alone has none to cut).
    std::vector<std::size_t> cut(const std::vector<StudyMarker>& markers,
                                 const std::vector<std::size_t>& order) const;

  private:
    const Subsets& subsets_;
    std::unordered_set<std::string> extract_;
    std::unordered_set<std::string> exclude_;
};

/// The persons subsets types, with their files read.
class PersonFilter {
  public:
    /// Reads the --keep and --remove files (family and person label a line); throws ReadError.
    explicit PersonFilter(const Subsets& subsets);
    /// True when the person is typed; counts those who are not.
    bool types(std::string_view family, std::string_view id);
    /// One warning of the persons left untyped, when there are any.
    void warn(Warnings& warnings) const;

  private:
    const Subsets& subsets_;
    std::unordered_set<std::string> keep_;
    std::unordered_set<std::string> remove_;
    std::size_t untyped_ = 0;
};

}  // namespace readers

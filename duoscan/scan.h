// The computation of one family at one marker: the family split into the parts that
// parenthood joins, each part's model built by the pedigree core, and every pair's sharing,
// given the pedigree alone (expected) or the marker's genotypes too (observed).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ibd_engine.h"
#include "model.h"

namespace duoscan {

/// Probabilities of sharing 0, 1 or 2 alleles identical by descent, as written.
using PairSharing = std::array<double, 3>;

/// A family made ready for its pairs: the persons written (file order, the parents a repair
/// added left out), and the parts that no parenthood joins with one another.
struct FamilyPlan {
    std::vector<int> written;             ///< positions of the persons written, in file order
    std::vector<std::vector<int>> parts;  ///< positions of each part's persons, in file order
    std::vector<int> part_of;             ///< by position: the part's index
    std::vector<int> local;               ///< by position: the place in its part

    /// The number of rows a marker of the family gives: every pair i >= j of written persons.
    std::size_t rows() const { return written.size() * (written.size() + 1) / 2; }
};

/// Runs work(0) ... work(count - 1) on up to threads threads, the calling one among them; a
/// thread that cannot be started leaves its share to the others, which changes no value.
void spread(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

/// The persons of part (positions in family) as the core sees them, untyped, their parents by
/// place in the part.
std::vector<pedigree::IbdPerson> core_persons(const readers::StudyFamily& family,
                                              const FamilyPlan& plan, const std::vector<int>& part);

/// The plan of a family of the study.
FamilyPlan plan_family(const readers::StudyFamily& family);

/// The values of one family at one marker, row by row, or why there are none.
struct FamilyValues {
    std::vector<PairSharing> rows;  ///< row k: written[a] with written[b], b <= a, k = a(a+1)/2+b
    std::string fault;              ///< empty, or why the family is left out
    std::vector<pedigree::IbdGeneSharing> genes{};  ///< row by row: the same pair counted gene by
                                                    ///< gene, as MERLIN's files count it
};

/// The pedigree-only sharing of every row (one allele, everybody typed 1 1), on the X when
/// x_linked. Pairs of different parts share nothing; on the X two men who share their X are
/// written with P2, not P1, in the rows as in the gene counts. The second members are spread
/// over up to threads threads; the values do not depend on threads.
FamilyValues expected_values(const readers::StudyFamily& family, const FamilyPlan& plan,
                             bool x_linked, int threads);

/// The sharing of every row given the genotypes at marker m, with the marker's frequencies
/// (alleles no member of a part carries merged into one); a part nobody is typed in takes
/// its rows from expected, the family's expected values on the marker's chromosome. A part of
/// probability zero leaves the family out, the fault naming the nuclear family where it shows.
/// Uses up to threads threads, as expected_values does.
FamilyValues observed_values(const readers::StudyFamily& family, const FamilyPlan& plan,
                             const readers::StudyMarker& marker, std::size_t m,
                             const FamilyValues& expected, int threads);

}  // namespace duoscan

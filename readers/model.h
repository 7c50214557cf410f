// The study model every input layout is read into: the markers in analysis order, the families
// in file order with their persons (the file's own labels), and each person's genotype at
// each marker as allele numbers from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace readers {

/// A person's sex as the file gives it or their parenthood shows it.
enum class Sex { kUnknown, kMale, kFemale };

/// Where a person of the model comes from.
enum class Origin {
    kLine,         ///< a line of the pedigree file
    kNamedParent,  ///< named as a parent, without a line of their own
    kAddedParent,  ///< the untyped other parent added for a child with one known parent
};

/// One person of a family.
struct StudyPerson {
    std::string id;                 ///< the file's own label (an added parent: a made-up one)
    int father = -1;                ///< the father's position in the family; -1 a founder
    int mother = -1;                ///< the mother's position in the family; -1 a founder
    Sex sex = Sex::kUnknown;        ///< as read, or as parenthood gives it
    Origin origin = Origin::kLine;  ///< a line of the file, or added by a repair
    int line = 0;                   ///< the person's line in the pedigree file; 0 when added
    std::string affection{};        ///< the affection column as written; "" where none is read
};

/// One marker.
struct StudyMarker {
    std::string name;                  ///< from the data or map file, else "1", "2", ...
    std::string chromosome;            ///< "" without a map
    double position = 0.0;             ///< from the map (cM for MERLIN, bp for PLINK)
    bool has_position = false;         ///< a map gave the position
    bool x_linked = false;             ///< on the X chromosome (see chromosome_kind)
    std::vector<std::string> alleles;  ///< labels; allele number k + 1 is alleles[k]
    std::vector<double> frequencies;   ///< by allele number from 1, summing to 1
};

/// A genotype: two allele numbers from 1, {0, 0} untyped; a man on the X is a homozygote.
using Genotype = std::array<int, 2>;

/// The genotypes of one family in one block: by marker, every person's side by side.
class GenotypeTable {
  public:
    GenotypeTable() = default;
    /// Every one of persons untyped at every one of markers.
    GenotypeTable(std::size_t markers, std::size_t persons)
        : markers_(markers), persons_(persons), room_(persons), cells_(markers * persons) {}
    /// How many markers the table holds.
    std::size_t markers() const { return markers_; }
    /// How many persons the table holds.
    std::size_t persons() const { return persons_; }
    /// Adds a person, untyped at every marker. When every marker is full, each is given room
    /// for as many persons again, so that a family read line by line is moved a few times only.
    void add_person() {
        if (persons_ == room_) {
            const std::size_t room = std::max(kFirstRoom, 2 * room_);
            std::vector<Genotype> cells(markers_ * room);
            for (std::size_t m = 0; m < markers_; ++m) {
                std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(m * room_), persons_,
                            cells.begin() + static_cast<std::ptrdiff_t>(m * room));
            }
            cells_ = std::move(cells);
            room_ = room;
        }
        ++persons_;
    }
    /// Gives each marker room for the persons held only, once a family's lines are read: the
    /// room add_person leaves would otherwise stay with the study as long as it is held.
    void fit() {
        if (room_ == persons_) return;
        std::vector<Genotype> cells(markers_ * persons_);
        for (std::size_t m = 0; m < markers_; ++m) {
            std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(m * room_), persons_,
                        cells.begin() + static_cast<std::ptrdiff_t>(m * persons_));
        }
        cells_ = std::move(cells);
        room_ = persons_;
    }
    /// The genotypes at a marker, by person.
    std::span<Genotype> operator[](std::size_t marker) {
        return {cells_.data() + marker * room_, persons_};
    }
    /// The genotypes at a marker, by person.
    std::span<const Genotype> operator[](std::size_t marker) const {
        return {cells_.data() + marker * room_, persons_};
    }

  private:
    static constexpr std::size_t kFirstRoom = 4;  // persons, the size of most nuclear families
    std::size_t markers_ = 0;
    std::size_t persons_ = 0;
    std::size_t room_ = 0;         // the persons each marker has room for
    std::vector<Genotype> cells_;  // [marker * room + person], {0, 0} past the persons
};

/// One family: its persons in file order, added persons after them.
struct StudyFamily {
    std::string id;                    ///< the file's family label
    std::vector<StudyPerson> persons;  ///< file order, added persons last
    GenotypeTable genotypes;           ///< [marker][person]
};

/// A whole study: every marker and every family.
struct Study {
    std::vector<StudyMarker> markers;   ///< analysis order (map order when a map is given)
    std::vector<StudyFamily> families;  ///< file order of their first lines
    double cm_per_unit = 1.0;           ///< cM for one unit of the positions (1e-6: base pairs)
};

/// cM for one base pair, where only base-pair positions are known: 1 Mb counted as 1 cM.
inline constexpr double kCmPerBasePair = 1e-6;

/// The warnings of a read, one line each, "FILE: what was repaired", without the program's name.
using Warnings = std::vector<std::string>;

/// What cannot be read: every fault found, each "FILE:LINE: cause" or "FILE: cause".
struct ReadError {
    /// No fault yet.
    ReadError() = default;
    /// One fault.
    explicit ReadError(std::string message) : messages{std::move(message)} {}
    /// Several faults, in file order.
    explicit ReadError(std::vector<std::string> all) : messages(std::move(all)) {}

    std::vector<std::string> messages;  ///< in file order, without the program's name
};

}  // namespace readers

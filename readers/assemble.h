// The families of a study put together from its person lines, whatever the layout: persons
// grouped by family label in order of first appearance, parents found by label, and the
// repairs of common gaps (a parent without a line, a child with one known parent, a sex of 0)
// each made with one warning; then the checks the analysis needs before any marker is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conventions.h"
#include "model.h"

namespace readers {

/// The allele labels one marker shows, numbered from 1 as they are met, and the missing-allele
/// codes met, known as such.
class LabelTable {
  public:
    /// What find says of a missing-allele code.
    static constexpr int kMissing = -1;
    /// The number of label when met before, kMissing when conventions (the same at every call)
    /// make it a missing allele, 0 when it is a label not met before.
    int find(std::string_view label, const Conventions& conventions);
    /// The number of label, given a new one (its first line noted) when not met before; label
    /// is no missing-allele code.
    int number(std::string_view label, int line);
    /// The labels in the order met.
    const std::vector<std::string>& labels() const { return labels_; }
    /// The line each label was first met on.
    const std::vector<int>& lines() const { return lines_; }

  private:
    /// Hashes a label held or looked up without a copy.
    struct Hash {
        using is_transparent = void;  ///< lookups by std::string_view
        /// The hash of label.
        std::size_t operator()(std::string_view label) const {
            return std::hash<std::string_view>{}(label);
        }
    };
    /// What is known of label: its number, kMissing, or 0 when nothing yet.
    int& entry(std::string_view label);
    /// The same for a label that is no whole number below kNearValues; value is what
    /// direct_value makes of it.
    int& far_entry(std::string_view label, std::size_t value);
    /// Whole numbers below this, the labels of most markers, are held in the table itself: a
    /// line's markers are read in turn, and so are their tables.
    static constexpr std::size_t kNearValues = 16;
    /// Small whole numbers written plainly, by value, the smallest near; the other words by
    /// text.
    std::array<int, kNearValues> near_{};
    /// The bases A, C, G and T, in that order.
    std::array<int, 4> bases_{};
    std::vector<int> by_value_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> by_text_;
    std::vector<std::string> labels_;
    std::vector<int> lines_;
};

/// The column of the sex in every layout, after family, person, father and mother.
inline constexpr std::size_t kSexColumn = 4;

/// One person line of any layout, read into words.
struct PersonWords {
    int line = 0;                ///< the line number
    std::string_view family;     ///< the family label
    std::string_view id;         ///< the person's label
    std::string_view father;     ///< a label or a missing code
    std::string_view mother;     ///< a label or a missing code
    Sex sex = Sex::kUnknown;     ///< as the sex column gives it
    std::string_view affection;  ///< the affection column as written, where the layout has one
    std::span<const std::pair<std::string_view, std::string_view>> alleles;  ///< none: untyped
};

/// The person of a line whose first five columns are family, person, father, mother and sex,
/// still without alleles; a sex column that holds no sex code is noted in faults.
PersonWords person_words(const TextFile& file, const TextLine& line, const Conventions& conventions,
                         Faults& faults);

/// Collects the person lines of a pedigree file and builds the study from them.
class StudyBuilder {
  public:
    /// A builder for file's persons with markers markers, noting in faults what the checks of
    /// finish find.
    StudyBuilder(const TextFile& file, std::size_t markers, const Conventions& conventions,
                 Faults& faults);
    /// Adds a person line; throws ReadError on a half-typed genotype.
    void add(const PersonWords& person);
    /// The alleles of each of a marker's four codes, for a layout that codes its genotypes.
    using CodedAlleles = std::array<std::pair<std::string_view, std::string_view>, 4>;
    /// Adds a person line whose genotypes are given as a code (0 to 3) by marker, alleles
    /// saying what each code of a marker is; no codes: untyped. The same as add with the
    /// alleles of the codes, with each code of a marker looked up once only.
    void add(const PersonWords& person, std::span<const std::uint8_t> codes,
             std::span<const CodedAlleles> alleles);
    /// The study of the markers given (names, map, X; one a marker column), taken in order
    /// (column indexes in analysis order; a column not listed is left out), with the families
    /// repaired and checked; throws ReadError, with every fault noted, on what the analysis
    /// cannot take (a family's later checks left out after one that fails). The alleles
    /// are numbered as met (see set_alleles).
    Study finish(const std::vector<StudyMarker>& markers, const std::vector<std::size_t>& order,
                 Warnings& warnings);
    /// The allele labels met at each marker: in column order, after finish in study order.
    const std::vector<LabelTable>& labels() const { return labels_; }

  private:
    struct Building {
        StudyFamily family;
        std::unordered_map<std::string, int> position;
        std::vector<std::pair<std::string, std::string>> parents;  // labels, by position
    };
    /// Adds a person line without its genotypes: the family it joins.
    StudyFamily& add_line(const PersonWords& person);
    /// The genotype of alleles a and b at marker m, numbered as met on line.
    Genotype numbered(std::size_t m, std::string_view a, std::string_view b, int line);
    /// Finds each person's parents, adding those without a line of their own.
    void link(Building& building, Warnings& warnings);
    const TextFile& file_;
    const Conventions& conventions_;
    Faults& faults_;
    std::vector<LabelTable> labels_;
    std::vector<Building> families_;
    std::unordered_map<std::string, std::size_t> family_index_;
    std::vector<std::array<Genotype, 4>> coded_;  // by marker and code; {-1, -1} not yet met
};

/// The persons named, as "a, b, c", for a message.
std::string listing(const std::vector<std::string>& ids);

}  // namespace readers

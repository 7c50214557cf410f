// The families of a study put together from its person lines, whatever the layout: persons
// grouped by family label in order of first appearance, parents found by label, and the
// repairs of common gaps (a parent without a line, a child with one known parent, a sex of 0)
// each made with one warning; then the checks the analysis needs before any marker is read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conventions.h"
#include "model.h"

namespace readers {

/// The allele labels one marker shows, numbered from 1 as they are met.
class LabelTable {
  public:
    /// The number of label, given a new one (its first line noted) when not met before.
    int number(std::string_view label, int line);
    /// The labels in the order met.
    const std::vector<std::string>& labels() const { return labels_; }
    /// The line each label was first met on.
    const std::vector<int>& lines() const { return lines_; }

  private:
    std::unordered_map<std::string, int> numbers_;
    std::vector<std::string> labels_;
    std::vector<int> lines_;
};

/// The message of a sex column that holds no sex code.
std::string sex_fault(std::string_view word);

/// One person line of any layout, read into words.
struct PersonWords {
    int line = 0;             ///< the line number
    std::string_view family;  ///< the family label
    std::string_view id;      ///< the person's label
    std::string_view father;  ///< a label or a missing code
    std::string_view mother;  ///< a label or a missing code
    Sex sex = Sex::kUnknown;  ///< as the sex column gives it
    std::span<const std::pair<std::string_view, std::string_view>> alleles;  ///< by marker
};

/// Collects the person lines of a pedigree file and builds the study from them.
class StudyBuilder {
  public:
    /// A builder for file's persons with markers markers, noting in faults what the checks of
    /// finish find.
    StudyBuilder(const TextFile& file, std::size_t markers, const Conventions& conventions,
                 Faults& faults);
    /// Adds a person line; throws ReadError on a half-typed genotype.
    void add(const PersonWords& person);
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
    /// Finds each person's parents, adding those without a line of their own.
    void link(Building& building, Warnings& warnings);
    const TextFile& file_;
    const Conventions& conventions_;
    Faults& faults_;
    std::vector<LabelTable> labels_;
    std::vector<Building> families_;
    std::unordered_map<std::string, std::size_t> family_index_;
};

}  // namespace readers

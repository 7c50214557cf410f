// What tells the two preparers apart, given to the shared code as data.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace prep {

/// Most traits, markers and covariates any preparer can hold; the tables are this large.
inline constexpr std::array<int, 3> kKindCapacity = {5, 5, 10};

/// One preparer: its names, banner texts, variable limits and the questions that differ.
struct Variant {
    /// The program's name, which leads its own messages on the standard error stream.
    std::string_view name;
    /// The parameter file it writes in the current directory.
    const char* para_file;
    /// The first line of the banner, from its leading newline to its trailing one.
    std::string_view program_line;
    /// The revision text and date of the banner's revision line.
    const char* revision;
    /// The date of that revision.
    const char* revision_date;
    /// How many traits, markers and covariates the dialog accepts, in that order.
    std::array<int, 3> limits;
    /// The start-column question, a format taking the variable's number and its kind word.
    const char* start_prompt;
    /// The column-count question, a format taking the same two values.
    const char* count_prompt;
    /// Whether each marker's alleles and their frequencies are asked.
    bool asks_alleles;
    /// What --help says of the program after the usage line: what it asks, the file it writes.
    std::string_view help_text;
};

/// Whether every limit of `variant` lies within the capacity of the variable tables.
constexpr bool fits_capacity(const Variant& variant) {
    for (std::size_t kind = 0; kind < kKindCapacity.size(); ++kind) {
        if (variant.limits[kind] < 0 || variant.limits[kind] > kKindCapacity[kind]) return false;
    }
    return true;
}

}  // namespace prep

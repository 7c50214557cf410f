// The pedigree-file reader: one person a line in the LINKAGE pedigree layout, grouped into
// pedigrees by runs of equal pedigree numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duokin {

/// Most persons one pedigree may hold.
inline constexpr int kMaxPersons = 999;

/// One person line: the ten numbers of the LINKAGE pedigree layout and the marker allele text.
struct Person {
    std::int32_t ped = -1;
    std::int32_t id = 0;
    std::int32_t father = 0;
    std::int32_t mother = 0;
    std::int32_t first_child = 0;
    std::int32_t next_patsib = 0;
    std::int32_t next_matsib = 0;
    std::int32_t sex = 0;
    std::int32_t proband = 0;
    std::int32_t affection = 0;
    std::string alleles;
};

/// What the scan of one line found.
struct ScannedLine {
    Person person;              ///< ped stays -1 when the line has no leading integer
    bool has_text = false;      ///< a rest of line stood after the ten integers
    bool out_of_range = false;  ///< an integer did not fit 32 bits
};

/// Scans a line as " %d %d %d %d %d %d %d %d %d %d %[^\n]" would, stopping at the first item
/// that does not match; the rest of line is cut by cut_allele_text.
ScannedLine scan_person_line(std::string_view line);

/// The allele text of a rest of line: what stands before the first " Ped:". A text without
/// " Ped:" is taken whole, less its trailing white space; a text that starts with "Ped:" has
/// no allele text and gives nothing.
std::optional<std::string> cut_allele_text(std::string_view rest);

/// Receives each complete pedigree, its persons in file order.
using PedigreeHandler = std::function<void(std::span<const Person>)>;

/// Reads the pedigree file and hands each pedigree to do_one_ped. The input ends at the first
/// line without a pedigree number (or with -1). Returns 1; a bad person line is fatal.
int do_all_peds(std::FILE* pedigrees, const PedigreeHandler& do_one_ped);

}  // namespace duokin

// The exchange with the LINKAGE programs: the pedigree file with the pair marked in it, the
// runs of unknown and mlink through the command interpreter, and the carrier lines of mlink's
// risk output read back.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>

#include "pedigree.h"

namespace duokin {

/// Sharing probabilities: [0] no allele IBD, [1] one, [2] two.
using Sharing = std::array<float, 3>;

/// Expected: every person typed "1 1", before marker data. Observed: the persons' own alleles.
enum class Case { kExpected, kObserved };

/// Runs one command string through the command interpreter and waits for it.
using CommandRunner = std::function<void(const char* command)>;

/// The real command interpreter (std::system), after flushing the console.
void run_command(const char* command);

/// Writes the pedigree as "pedfile.dat" in the LINKAGE pedigree layout: the first member is
/// the only person with 1 in the proband column, the second member has 2 in the last column.
void write_pedfile(std::span<const Person> persons, int first, int second, Case which);

/// Reads the "HOMOZYGOTE CARRIER", "HETEROZYGOTE CARRIER", "MALE CARRIER" and "NORMAL" lines of
/// an mlink output; a value not found stays -1.
Sharing read_carrier_lines(std::FILE* output);

/// Scans line against a pattern of words, blank runs and a final "%f", as sscanf would.
bool scan_carrier_value(std::string_view line, std::string_view pattern, float& value);

/// One exchange for one pair and case: writes the pedigree, moves the case's data file into
/// place, runs unknown and mlink, and returns the three carrier values. Every failure is fatal.
Sharing run_linkage(std::span<const Person> persons, int first, int second, Case which,
                    const CommandRunner& run = run_command);

}  // namespace duokin

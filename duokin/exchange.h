// The exchange with the LINKAGE programs: the pedigree file with the pair marked in it, the
// runs of unknown and mlink through the command interpreter, and the carrier lines of mlink's
// risk output read back.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string_view>

#include "command.h"
#include "pairs.h"
#include "pedigree.h"

namespace duokin {

/// Runs one command string through the command interpreter, waits for it and gives its wait
/// status (-1: it could not be started).
using CommandRunner = std::function<int(const char* command)>;

/// Writes the pedigree as "pedfile.dat" in the LINKAGE pedigree layout: the first member is
/// the only person with 1 in the proband column, the second member has 2 in the last column.
void write_pedfile(std::span<const Person> persons, int first, int second, Case which);

/// Reads the "HOMOZYGOTE CARRIER", "HETEROZYGOTE CARRIER", "MALE CARRIER" and "NORMAL" lines of
/// an mlink output; a value not found stays -1.
Sharing read_carrier_lines(std::FILE* output);

/// Scans line against a pattern of words, blank runs and a final "%f", as sscanf would.
bool scan_carrier_value(std::string_view line, std::string_view pattern, float& value);

/// Removes what an earlier exchange or an earlier run may have left of the programs' files:
/// "datafile.dat", "outfile.dat" and "ipedfile.dat", which FASTLINK's unknown writes for mlink.
void remove_exchange_leftovers();

/// One exchange for one pair and case: writes the pedigree, moves the case's data file into
/// place, runs unknown and mlink, and returns the three carrier values. Every failure is fatal;
/// a program ended by a signal and a value below zero (past the rounding of the report) are
/// failures too, named with the pair; what else the programs write is theirs.
Sharing run_linkage(std::span<const Person> persons, int first, int second, Case which,
                    const CommandRunner& run = run_command);

/// Both exchanges of a pair, expected case first, in the working directory.
PairValues run_pair(std::span<const Person> persons, MemberPair pair,
                    const CommandRunner& run = run_command);

/// The serial source: each pair's two exchanges run in the working directory when the report
/// asks for the pair.
class SerialLinkage final : public PairSource {
  public:
    /// A source running its commands through run.
    explicit SerialLinkage(CommandRunner run = run_command) : run_(std::move(run)) {}
    void queue(const PedigreePtr& persons) override;
    PairValues next() override;

  private:
    CommandRunner run_;
    PairQueue pairs_;
};

}  // namespace duokin

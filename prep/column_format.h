// The read-format line of the parameter files: where each variable stands in a family data line,
// written as Fortran edit descriptors, for example (t1,F5,t7,a4,t12,F3).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "variables.h"

namespace prep {

/// Characters of the first of the format's two lines.
inline constexpr std::size_t kFormatFirstLine = 80;
/// Most characters the two lines carry: 80 on the first, 81 on the second.
inline constexpr std::size_t kFormatCapacity = 161;

/// The format text: a tab and a field descriptor for every trait, marker and covariate in turn.
std::string BuildColumnFormat(const VariableTables& tables);

/// Stops the run with status 1 when the format text is longer than its two lines carry.
void CheckColumnFormat(const VariableTables& tables);

/// Writes the format text as two lines: split after its 80th character, or whole and followed by
/// an empty line. Stops the run, writing nothing, when the text is too long.
void PrintColumnFormat(std::FILE* fp_para, const VariableTables& tables);

}  // namespace prep

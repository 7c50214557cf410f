// The lines "vantor.par" and "dulan.par" share: the title with its date, the counts and variable
// lines, and the read-format line that gives where each variable stands in a family data line as
// Fortran edit descriptors, for example (t1,F5,t7,a4,t12,F3).
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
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

/// The local calendar time now.
std::tm local_now();

/// The date as month-day-years since 1900, without leading zeros: 12-17-97, 12-17-100.
std::string date_text(const std::tm& when);

/// Writes the title line: the title, a blank and the date in parentheses.
void PrintTitleLine(std::FILE* fp_para, const std::string& title_str, const std::tm& when);

/// Writes the counts line and one line per trait, marker and covariate with its name and code.
void PrintVariableLines(std::FILE* fp_para, const VariableTables& tables);

}  // namespace prep

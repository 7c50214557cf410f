// The lines that "vantor.par" and "dulan.par" share: title with date, counts, variable lines.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "variables.h"

namespace prep {

/// The local calendar time now.
std::tm local_now();

/// The date as month-day-years since 1900, without leading zeros: 12-17-97, 12-17-100.
std::string date_text(const std::tm& when);

/// Writes the title line: the title, a blank and the date in parentheses.
void PrintTitleLine(std::FILE* fp_para, const std::string& title_str, const std::tm& when);

/// Writes the counts line and one line per trait, marker and covariate with its name and code.
void PrintVariableLines(std::FILE* fp_para, const VariableTables& tables);

}  // namespace prep

// The writer of "dulan.par", the parameter file of the identity-by-descent analysis, and a
// whole predulan run.
#pragma once

#include <cstdio>
#include <ctime>

#include "frame.h"

namespace predulan {

/// Writes the whole of "dulan.par" in one pass, dated `when`; stops the run before writing
/// anything when the read-format line does not fit its two lines.
void PrintToFile(std::FILE* fp_para, const prep::SharedAnswers& answers, const std::tm& when);

/// Asks every question of predulan in its order: title, traits, markers, covariates.
void GetDataSetInfo(prep::Console& console, prep::SharedAnswers& answers);

/// The dialog on `console`, then "dulan.par" written to fp_para with today's date.
void run_session(prep::Console& console, std::FILE* fp_para);

}  // namespace predulan

// The writer of "vantor.par", the parameter file of the variance-components analysis.
#pragma once

#include <cstdio>
#include <ctime>

#include "vantor_dialog.h"

namespace prevantor {

/// Writes the whole of "vantor.par" in one pass, dated `when`; stops the run before writing
/// anything when the read-format line does not fit its two lines.
void PrintToFile(std::FILE* fp_para, const VantorAnswers& answers, const std::tm& when);

/// Writes the model parameter lines, the iteration line and the covariate values line.
void PrintALL(std::FILE* fp_para, const VantorAnswers& answers);

}  // namespace prevantor

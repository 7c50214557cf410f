// A whole prevantor run on given streams.
#pragma once

#include <cstdio>

#include "model_dialog.h"

namespace prevantor {

/// Asks every question of prevantor in its order: title, run options, variables, model
/// parameters, iteration number and, with covariates, their initial values.
void GetDataSetInfo(prep::Console& console, VantorAnswers& answers);

/// The dialog on `console`, then "vantor.par" written to fp_para with today's date.
void run_session(prep::Console& console, std::FILE* fp_para);

}  // namespace prevantor

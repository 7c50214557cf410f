// prevantor as a variant of the shared preparer code.
#pragma once

#include "variant.h"

namespace prevantor {

/// The variance-components preparer: writes "vantor.par", at most 5 traits, 2 markers and
/// 10 covariates, no allele questions.
inline constexpr prep::Variant kPrevantor{
    .name = "prevantor",
    .para_file = "vantor.par",
    .program_line = "\n\tPRE VANTOR Program\t(PREVANTOR)\n",
    .revision = "2.0",
    .revision_date = "10-09-97",
    .limits = {5, 2, 10},
    .start_prompt =
        "\n Give the number of the column where the #%d %s starts in the family data "
        "file 'fort.12'.\n",
    .count_prompt =
        "\n How many columns does the #%d %s have in the family data file "
        "'fort.12'?\n",
    .asks_alleles = false,
    .help_text =
        "Asks, one question at a time on the standard input, the title, run options, traits,\n"
        "markers, covariates and model parameters of a variance-components analysis, then\n"
        "writes them to vantor.par in the current directory for vantor.\n",
};
static_assert(prep::fits_capacity(kPrevantor));

}  // namespace prevantor

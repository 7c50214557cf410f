// predulan as a variant of the shared preparer code.
#pragma once

#include "variant.h"

namespace predulan {

/// The identity-by-descent preparer: writes "dulan.par", at most 5 variables of each kind, and
/// asks each marker's alleles.
inline constexpr prep::Variant kPredulan{
    .name = "predulan",
    .para_file = "dulan.par",
    .program_line = "\n\tPRE DULAN Program\t(PREDULAN)\n",
    .revision = "0.2",
    .revision_date = "03-07-97",
    .limits = {5, 5, 5},
    .start_prompt = "\n Which column does the #%d %s's start from in the family data record?\n",
    .count_prompt = "\n How many columns does the #%d %s have in the family data record?\n",
    .asks_alleles = true,
    .help_text =
        "Asks, one question at a time on the standard input, the title, traits, markers (with\n"
        "their alleles and frequencies) and covariates of an identity-by-descent analysis,\n"
        "then writes them to dulan.par in the current directory for dulan.\n",
};
static_assert(prep::fits_capacity(kPredulan));

}  // namespace predulan

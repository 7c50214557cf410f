// prevantor's dialog: its own questions (the run options, the model parameters and the
// covariates' initial values), the order of all its questions, and a whole run on given streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "frame.h"
#include "scanner.h"

namespace prevantor {

/// Longest initial-value answer kept: the fields hold 255 characters.
inline constexpr std::size_t kValueLength = 255;

/// One model parameter as asked and written.
struct ParameterRow {
    /// Its name in the questions.
    const char* label;
    /// Which initial-value question it gets: 1, 2 or 3.
    int prompt_kind;
    /// Its line in "vantor.par", a format taking the flag and the value text.
    const char* line_format;
};

/// The eight model parameters in the order they are asked and written.
inline constexpr std::array<ParameterRow, 8> kParameters = {{
    {"MU", 1, "x_mu(%c)   = %s\n"},
    {"POLYGENIC", 2, "x_poly(%c) = %s\n"},
    {"FIRST MAJOR GENE", 2, "x_mg1(%c)  = %s\n"},
    {"SECOND MAJOR GENE", 2, "x_mg2(%c)  = %s\n"},
    {"ENVIRONMENT", 3, "x_env(%c)  = %s\n"},
    {"SIB", 2, "x_sib(%c)  = %s\n"},
    {"PP", 2, "x_pp (%c)  = %s\n"},
    {"PO", 2, "x_po (%c)  = %s\n"},
}};

/// How many of kParameters GetMuSMTInfo asks; GetSIBPPPOInfo asks the rest.
inline constexpr std::size_t kMuSMTRows = 5;

/// The answers about one model parameter.
struct ModelParameter {
    /// The estimate flag: 'E', 'F' or 'C'.
    char flag = '\0';
    /// The initial value(s), one token as typed, cut to kValueLength characters.
    std::string value;
};

/// Everything a prevantor dialog learns.
struct VantorAnswers {
    /// The title and the variables.
    prep::SharedAnswers shared;
    /// Ascertainment correction: 'y' or 'n'.
    char ascert_ch = '\0';
    /// Hypotheses: 1 with major gene, 2 without, 3 both.
    int runopt_flag = 0;
    /// Convergence break value: 1 for 10E-5, 2 for 10E-10.
    int loglikbreakval_flag = 0;
    /// Fix parameters close to the boundary: 'y' or 'n'.
    char fixtoboundary_ch = '\0';
    /// Asked by no question; "vantor.par" carries it as a zero byte.
    char lociout_ch = '\0';
    /// The model parameters in the order of kParameters.
    std::array<ModelParameter, kParameters.size()> parameters{};
    /// The iteration number.
    int N1 = 0;
    /// The covariates' initial value(s) as typed; empty without covariates.
    std::string cov_str;
};

/// Asks a yes/no question until the answer begins with Y, y, N or n; 1 for yes, 0 for no.
int GetYN_Opt(prep::Console& console, const char* question);

/// Asks the four run options in their order.
void GetRunFlag(prep::Console& console, VantorAnswers& answers);

/// Asks which hypotheses to run until 1, 2 or 3 comes.
void GetRunOpt_flag(prep::Console& console, VantorAnswers& answers);

/// Asks the convergence break value until 1 or 2 comes.
void GetLogLikbreakval(prep::Console& console, VantorAnswers& answers);

/// Asks one parameter's estimate flag until it begins with E, F or C (either case), then its
/// initial value(s) with the question of `prompt_kind`.
void GetFlagAndValue(prep::Console& console, int prompt_kind, const char* label,
                     ModelParameter& parameter);

/// Asks MU, POLYGENIC, the two major genes and ENVIRONMENT.
void GetMuSMTInfo(prep::Console& console, VantorAnswers& answers);

/// Asks SIB, PP and PO.
void GetSIBPPPOInfo(prep::Console& console, VantorAnswers& answers);

/// Asks the covariates' initial value(s).
void GetCovInfo(prep::Console& console, VantorAnswers& answers);

/// Asks every question of prevantor in its order: title, run options, variables, model
/// parameters, iteration number and, with covariates, their initial values.
void GetDataSetInfo(prep::Console& console, VantorAnswers& answers);

/// The dialog on `console`, then "vantor.par" written to fp_para with today's date.
void run_session(prep::Console& console, std::FILE* fp_para);

}  // namespace prevantor

/*
 * Turns a finished VantorAnswers into the lines of the parameter file, in a fixed order from the
 * title to the covariate values.
 */
#include "vantor_writer.h"

#include "column_format.h"

namespace prevantor {

void PrintToFile(std::FILE* fp_para, const VantorAnswers& answers, const std::tm& when) {
    const prep::VariableTables& tables = answers.shared.tables;
    // Has to precede the first write, so that a format that does not fit leaves no partial file
    // content.
    prep::CheckColumnFormat(tables);
    prep::PrintTitleLine(fp_para, answers.shared.title_str, when);
    // lociout_ch goes out as the zero byte it holds: the analysis reads five characters here.
    std::fprintf(fp_para, "%c%1d%1d%c%c\n", answers.ascert_ch, answers.runopt_flag,
                 answers.loglikbreakval_flag, answers.fixtoboundary_ch, answers.lociout_ch);
    prep::PrintVariableLines(fp_para, tables);
    prep::PrintColumnFormat(fp_para, tables);
    PrintALL(fp_para, answers);
    std::fprintf(fp_para, "\n\n");
}

void PrintALL(std::FILE* fp_para, const VantorAnswers& answers) {
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        // For MU with flag E and value 8,10 this gives "x_mu(E)   = 8,10".
        std::fprintf(fp_para, kParameters[i].line_format, answers.parameters[i].flag,
                     answers.parameters[i].value.c_str());
    }
    std::fprintf(fp_para, "N1 = %d\n", answers.N1);
    if (answers.shared.tables.icovs > 0) {
        std::fprintf(fp_para, "x_cov = %s\n", answers.cov_str.c_str());
    } else {
        // A blank line takes the place of x_cov, keeping the number of lines the same.
        std::fprintf(fp_para, "\n");
    }
}

}  // namespace prevantor

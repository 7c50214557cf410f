/*
 * Fills one VantorAnswers by a fixed sequence of questions and hands it to PrintToFile, so fp_para
 * stays untouched until the last answer is in.
 */
#include "session.h"

#include "par_lines.h"
#include "vantor_variant.h"
#include "vantor_writer.h"

namespace prevantor {

void GetDataSetInfo(prep::Console& console, VantorAnswers& answers) {
    answers.shared.title_str = prep::GetTitle(console);
    GetRunFlag(console, answers);
    prep::GetVariables(console, kPrevantor, answers.shared.tables);
    GetMuSMTInfo(console, answers);
    GetSIBPPPOInfo(console, answers);
    answers.N1 = prep::ask_int(console, "\n\n The iteration number?\n");
    // GetVariables above has to run first, because the covariate count tested here comes from its
    // tables.
    if (answers.shared.tables.icovs > 0) GetCovInfo(console, answers);
}

void run_session(prep::Console& console, std::FILE* fp_para) {
    VantorAnswers answers;
    GetDataSetInfo(console, answers);
    PrintToFile(fp_para, answers, prep::local_now());
}

}  // namespace prevantor

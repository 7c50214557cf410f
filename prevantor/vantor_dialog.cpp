/*
 * Puts the questions on the console and gathers the replies in one VantorAnswers, which
 * run_session owns and passes by reference from step to step before the writer gets it. Flag and
 * yes/no replies are reduced to one character and mapped to a fixed letter or number, menu numbers
 * are checked by a small predicate, and initial values stay text. The parameter questions walk
 * kParameters in two stretches that meet at kMuSMTRows, so answer i belongs to row i, as the
 * writer expects.
 */
#include "vantor_dialog.h"

#include "column_format.h"
#include "vantor_variant.h"
#include "vantor_writer.h"

namespace prevantor {

namespace {

// Handed to ask_int as the test an answer must pass: 1, 2 and 3 do, 0 and 4 do not.
bool is_run_option(int value) { return value >= 1 && value <= 3; }

bool is_break_value(int value) { return value == 1 || value == 2; }

// Of a flag answer only its first character counts.
constexpr std::size_t kLetter = 1;

// The flag a first letter stands for, or none when it stands for no flag.
char flag_of(char letter) {
    // Both cases fold into the capital, so 'e' gives 'E' and the parameter file carries capitals
    // whichever way the flag was typed. The zero byte is free to mean "ask again" because no flag
    // uses it.
    switch (letter) {
        case 'E':
        case 'e':
            return 'E';
        case 'F':
        case 'f':
            return 'F';
        case 'C':
        case 'c':
            return 'C';
        default:
            return '\0';
    }
}

// Kind 3 is built from two formats, each taking the label once, because its text names the
// parameter separately for multivariate and for longitudinal data.
std::string initial_value_question(int prompt_kind, const char* label) {
    switch (prompt_kind) {
        case 1:
            return prep::printf_text("\n\n %s's initial value(s) (e.g. 8 or 8,10 or ... ) \n",
                                     label);
        case 3:
            return prep::printf_text(
                       "\n\n If you have MULTIVARIATE data, \n then %s's initial value(s)", label) +
                   "(e.g. 2 or 2,3 or ... ) \n" +
                   prep::printf_text(
                       "  \n If you have LONGITUDINAL data, \n then %s's initial value(s)", label) +
                   "(e.g. 2 or 2,3,4 or ... ) \n";
        // Kind 2 arrives here, and so would a number without a case of its own.
        default:
            return prep::printf_text("\n\n %s's initial value(s) (e.g. 2 or 2,3,4 or ... ) \n",
                                     label);
    }
}

}  // namespace

// The question text is built once, outside the loop, and repeated unchanged after each unusable
// reply. With one letter looked at, "yes" and "Y" both give 1.
int GetYN_Opt(prep::Console& console, const char* question) {
    const std::string asked = prep::printf_text("\n%s (y/n)\n", question);
    for (;;) {
        switch (prep::ask_word(console, asked, kLetter)[0]) {
            case 'Y':
            case 'y':
                return 1;
            case 'N':
            case 'n':
                return 0;
            default:
                // Leaves the switch but not the loop, so the question is put again.
                break;
        }
    }
}

void GetRunFlag(prep::Console& console, VantorAnswers& answers) {
    // The 1 or 0 becomes a letter here because the writer prints this field with %c.
    answers.ascert_ch = GetYN_Opt(console, "ASCERTAINMENT CORRECTION?") == 1 ? 'y' : 'n';
    GetRunOpt_flag(console, answers);
    GetLogLikbreakval(console, answers);
    answers.fixtoboundary_ch =
        GetYN_Opt(console,
                  "Do you want the program to fix the parameter(s)to the boundary\n"
                  "if it(they) close to the boundary (|parameter - BOUNDARY(0.0)| < 10E-5)?") == 1
            ? 'y'
            : 'n';
}

void GetRunOpt_flag(prep::Console& console, VantorAnswers& answers) {
    answers.runopt_flag = prep::ask_int(console,
                                        "\nWhich hypotheses you want to run?(1 or 2 or 3)\n"
                                        "1. With Major Gene;\n2. Without Major Gene.\n3. Both. \n",
                                        is_run_option);
}

void GetLogLikbreakval(prep::Console& console, VantorAnswers& answers) {
    answers.loglikbreakval_flag =
        prep::ask_int(console,
                      "\nPlease choose the break value for convergence criterion\n"
                      "of Loglikelihood: |(L(i+1) - L(i))/L(i)| <= LogLikbreakval.\n"
                      "Where: L(i+1) --- current  loglikelihood;\n"
                      "       L(i)   --- previous loglikelihood.\n"
                      "(1 or 2)?\n"
                      "1. 10E-5;\n2. 10E-10. \n",
                      is_break_value);
}

void GetFlagAndValue(prep::Console& console, int prompt_kind, const char* label,
                     ModelParameter& parameter) {
    const std::string asked = prep::printf_text(
        "\n\n %s's initial estimate flag(E/F/C)? (E=estimate,F=fixed,C=constraint) \n", label);
    // The zero byte from flag_of keeps the loop going, so past this point the flag is E, F or C
    // and the value question is asked once.
    do {
        parameter.flag = flag_of(prep::ask_word(console, asked, kLetter)[0]);
    } while (parameter.flag == '\0');
    // Asked whatever the flag is, a fixed parameter included. The reply stays text since it may be
    // a list such as 8,10, which no single number could hold.
    parameter.value =
        prep::ask_word(console, initial_value_question(prompt_kind, label), kValueLength);
}

void GetMuSMTInfo(prep::Console& console, VantorAnswers& answers) {
    prep::say(console, "\n\n\n ABOUT MU, POLYGENIC, MAJOR GENE, ENVIRONMENT: \n");
    // Rows 0 to 4, MU to ENVIRONMENT. The same index picks the question and the slot for its
    // answer, so reordering kParameters moves both together.
    for (std::size_t i = 0; i < kMuSMTRows; ++i) {
        GetFlagAndValue(console, kParameters[i].prompt_kind, kParameters[i].label,
                        answers.parameters[i]);
    }
}

void GetSIBPPPOInfo(prep::Console& console, VantorAnswers& answers) {
    prep::say(console,
              "\n\n\n ABOUT SHARED SIBSHIP(SIB), PARENTS(PP) and PARENT-OFFSPRING(PO): \n");
    // Takes up at row 5, where GetMuSMTInfo stopped, and runs to the table's end, so a row
    // appended to kParameters is asked here.
    for (std::size_t i = kMuSMTRows; i < kParameters.size(); ++i) {
        GetFlagAndValue(console, kParameters[i].prompt_kind, kParameters[i].label,
                        answers.parameters[i]);
    }
}

void GetCovInfo(prep::Console& console, VantorAnswers& answers) {
    answers.cov_str = prep::ask_word(
        console, "\n\n Initial value(s) for COVARIATES(e.g. 1 or 1,2 or ... ) \n", kValueLength);
}

void GetDataSetInfo(prep::Console& console, VantorAnswers& answers) {
    answers.shared.title_str = prep::GetTitle(console);
    GetRunFlag(console, answers);
    prep::GetVariables(console, kPrevantor, answers.shared.tables);
    GetMuSMTInfo(console, answers);
    GetSIBPPPOInfo(console, answers);
    answers.N1 = prep::ask_int(console, "\n\n The iteration number?\n");
    // The count was set by GetVariables. Without covariates cov_str stays empty, and the writer
    // tests the same count before using it.
    if (answers.shared.tables.icovs > 0) GetCovInfo(console, answers);
}

void run_session(prep::Console& console, std::FILE* fp_para) {
    VantorAnswers answers;
    GetDataSetInfo(console, answers);
    PrintToFile(fp_para, answers, prep::local_now());
}

}  // namespace prevantor

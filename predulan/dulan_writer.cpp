/*
 * Collects the answers of one session in a SharedAnswers and prints them as the parameter file.
 * run_session finishes the whole dialog before PrintToFile starts, and the shared prep code prints
 * the title, variable and format lines. The allele sections come last, one for each marker in
 * table order.
 */
#include "dulan_writer.h"

#include "column_format.h"
#include "dulan_variant.h"

namespace predulan {

namespace {

// The alleles with their frequencies, then every unordered pair of them numbered from 1, the
// allele that stands first in the table on the left.
void PrintAlleleSection(std::FILE* fp_para, const prep::MarkerInfo& marker) {
    const int n = marker.ialleles;
    // The second number is how many genotypes n alleles form, homozygotes included: 3 alleles give
    // 3 * 4 / 2 = 6.
    std::fprintf(fp_para, "%-10s%5d%5d\n", marker.name.c_str(), n, n * (n + 1) / 2);
    const std::size_t alleles = prep::filled(n, marker.allele.size());
    for (std::size_t j = 0; j < alleles; ++j) {
        std::fprintf(fp_para, "%s = %lf\n", marker.allele[j].name.c_str(), marker.allele[j].freq);
    }
    std::fprintf(fp_para, ";\n");
    int genotype = 0;
    for (std::size_t j = 0; j < alleles; ++j) {
        // Starting at j keeps homozygotes and lists no pair twice: alleles A, B give 1 = {A/A}, 2
        // = {A/B}, 3 = {B/B}.
        for (std::size_t k = j; k < alleles; ++k) {
            std::fprintf(fp_para, "%d = {%s/%s}\n", ++genotype, marker.allele[j].name.c_str(),
                         marker.allele[k].name.c_str());
        }
    }
    std::fprintf(fp_para, ";\n");
}

}  // namespace

void PrintToFile(std::FILE* fp_para, const prep::SharedAnswers& answers, const std::tm& when) {
    const prep::VariableTables& tables = answers.tables;
    prep::CheckColumnFormat(tables);
    prep::PrintTitleLine(fp_para, answers.title_str, when);
    std::fprintf(fp_para, "99999999\n");
    prep::PrintVariableLines(fp_para, tables);
    prep::PrintColumnFormat(fp_para, tables);
    for (std::size_t i = 0; i < prep::filled(tables.iloci, tables.marker_array.size()); ++i) {
        PrintAlleleSection(fp_para, tables.marker_array[i]);
    }
}

void GetDataSetInfo(prep::Console& console, prep::SharedAnswers& answers) {
    answers.title_str = prep::GetTitle(console);
    prep::GetVariables(console, kPredulan, answers.tables);
}

void run_session(prep::Console& console, std::FILE* fp_para) {
    prep::SharedAnswers answers;
    GetDataSetInfo(console, answers);
    // The date is read after the last answer, so a dialog running past midnight gets the later
    // day.
    PrintToFile(fp_para, answers, prep::local_now());
}

}  // namespace predulan

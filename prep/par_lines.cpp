/*
 * Formats the leading lines of a parameter file from the collected answers. The time is passed in,
 * so the title line depends on its arguments alone.
 */
#include "par_lines.h"

namespace prep {

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

std::string date_text(const std::tm& when) {
    return printf_text("%d-%d-%d", when.tm_mon + 1, when.tm_mday, when.tm_year);
}

void PrintTitleLine(std::FILE* fp_para, const std::string& title_str, const std::tm& when) {
    std::fprintf(fp_para, "%s (%s)\n", title_str.c_str(), date_text(when).c_str());
}

void PrintVariableLines(std::FILE* fp_para, const VariableTables& tables) {
    // Counts are printed as answered, while filled() bounds the loops: a count of -1 appears here
    // but writes no variable line.
    std::fprintf(fp_para, "%5d%5d%5d\n", tables.itraits, tables.iloci, tables.icovs);
    for (std::size_t i = 0; i < filled(tables.itraits, tables.trait_array.size()); ++i) {
        const TraitInfo& trait = tables.trait_array[i];
        // The widths are minimums: a name of 14 characters pushes the code right, and -9 is
        // printed as "-9.000000", wider than its field.
        std::fprintf(fp_para, "%-10s%5f\n", trait.name.c_str(), trait.missing);
    }
    for (std::size_t i = 0; i < filled(tables.iloci, tables.marker_array.size()); ++i) {
        const MarkerInfo& marker = tables.marker_array[i];
        std::fprintf(fp_para, "%-10s%5s\n", marker.name.c_str(), marker.missing_str.c_str());
    }
    for (std::size_t i = 0; i < filled(tables.icovs, tables.cov_array.size()); ++i) {
        const CovInfo& cov = tables.cov_array[i];
        std::fprintf(fp_para, "%-10s%5f\n", cov.name.c_str(), cov.missing);
    }
}

}  // namespace prep

/*
 * Writes the title, variable and format lines of a parameter file from the variable tables. The
 * format text is built whole in memory, traits first, then markers, then covariates, and is
 * measured against the two-line limit before it is printed. Nothing is kept between calls, and the
 * title's date is passed in, not read while printing.
 */
#include "column_format.h"

namespace prep {

namespace {

// The caller's items count carries over between tables, so an empty one leaves no stray comma.
// Start 1, length 5 and field F give "t1,F5"; a following start 7, length 4 and field a add
// ",t7,a4".
void append_items(std::string& text, int& items, int count, std::size_t capacity, const int* start,
                  const int* len, char field) {
    for (std::size_t i = 0; i < filled(count, capacity); ++i) {
        text += items == 0 ? "t" : ",t";
        text += std::to_string(start[i]);
        text += ',';
        text += field;
        text += std::to_string(len[i]);
        ++items;
    }
}

}  // namespace

std::string BuildColumnFormat(const VariableTables& tables) {
    std::string text = "(";
    // Only the very first item of the whole text goes without a comma, whatever its kind.
    int items = 0;
    append_items(text, items, tables.itraits, tables.t_start.size(), tables.t_start.data(),
                 tables.t_len.data(), 'F');
    append_items(text, items, tables.iloci, tables.m_start.size(), tables.m_start.data(),
                 tables.m_len.data(), 'a');
    append_items(text, items, tables.icovs, tables.c_start.size(), tables.c_start.data(),
                 tables.c_len.data(), 'F');
    return text + ")";
}

void CheckColumnFormat(const VariableTables& tables) {
    const std::size_t length = BuildColumnFormat(tables).size();
    // Exactly 161 characters still pass. For the file to be left empty as the message says, the
    // check has to run before anything is written to it.
    if (length > kFormatCapacity) {
        throw Stop(1, printf_text("the read-format line would take %zu characters, more than the "
                                  "%zu its two lines can carry; the parameter file is left empty",
                                  length, kFormatCapacity));
    }
}

void PrintColumnFormat(std::FILE* fp_para, const VariableTables& tables) {
    CheckColumnFormat(tables);
    const std::string text = BuildColumnFormat(tables);
    // A text of 80 characters stays whole, while 81 put one character on the second line. Both
    // branches end two lines, so what follows keeps its place.
    if (text.size() > kFormatFirstLine) {
        // The cut falls after the 80th character even inside a number or a descriptor.
        std::fprintf(fp_para, "%s\n%s\n", text.substr(0, kFormatFirstLine).c_str(),
                     text.substr(kFormatFirstLine).c_str());
    } else {
        std::fprintf(fp_para, "%s\n\n", text.c_str());
    }
}

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

std::string date_text(const std::tm& when) {
    // Only the month is adjusted, as tm_mon counts from 0: values 11, 17 and 100 give 12-17-100.
    return printf_text("%d-%d-%d", when.tm_mon + 1, when.tm_mday, when.tm_year);
}

void PrintTitleLine(std::FILE* fp_para, const std::string& title_str, const std::tm& when) {
    std::fprintf(fp_para, "%s (%s)\n", title_str.c_str(), date_text(when).c_str());
}

void PrintVariableLines(std::FILE* fp_para, const VariableTables& tables) {
    std::fprintf(fp_para, "%5d%5d%5d\n", tables.itraits, tables.iloci, tables.icovs);
    for (std::size_t i = 0; i < filled(tables.itraits, tables.trait_array.size()); ++i) {
        const TraitInfo& trait = tables.trait_array[i];
        // The name is padded to ten columns, not cut. The code keeps six decimals, so 0 prints as
        // 0.000000, wider than the five columns asked for.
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

/*
 * Conducts the dialog for one kind of variable per call and files the answers in the tables.
 * GetTMCInfo asks for the count, holds it against the variant's limit, then asks about and stores
 * one variable after another, with the alleles of a marker following where the variant wants them.
 * The table's count is set last, so a Stop midway leaves it as it was. The kind serves as an index
 * into words and limits and must be 0, 1 or 2.
 */
#include "variables.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace prep {

namespace {

// Indexed by Kind, so the order must match it. Questions add an "s" for the plural, and the
// heading shows the word in capitals.
constexpr std::array<const char*, 3> kKindWord = {"trait", "marker", "covariate"};
// Long enough for any number the analysis could use as a missing-value code.
constexpr std::size_t kMissingTextLength = 255;

std::string upper_case(std::string word) {
    // toupper is defined only for EOF and unsigned char values, hence the inner cast.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// The column count is the integer part of the answer, which must be an int.
bool column_count_fits(double value) {
    // Checked on the double because converting one outside the int range is undefined.
    // 2147483647.9 passes as 2147483647, while 2147483648 is asked for again.
    return std::trunc(value) >= INT_MIN && std::trunc(value) <= INT_MAX;
}

bool allele_count_fits(int value) { return value >= 0 && value <= kMaxAlleles; }

// The answers about one variable, stored only once all of them are read.
struct Answers {
    std::string name;
    std::string missing;
    int start = 0;
    int columns = 0;
};

Answers ask_variable(Console& console, const Variant& variant, int kind, int n) {
    const char* word = kKindWord[static_cast<std::size_t>(kind)];
    Answers answers;
    answers.name = ask_word(
        console, printf_text("\n\n Name of the #%d %s?(no more than 10 characters)\n", n, word),
        kNameLength);
    answers.missing = ask_word(
        console,
        printf_text("\n Missing value of the #%d %s?(no more than 5 characters)\n", n, word),
        kMissingTextLength);
    // The variant's prompts are format strings and must take an int and then a string.
    answers.start = ask_int(console, printf_text(variant.start_prompt, n, word));
    std::string count_question = printf_text(variant.count_prompt, n, word);
    if (kind == kMarker) count_question += "(len=2 or 3 means phenotype; len>=4 means genotype)\n";
    answers.columns =
        static_cast<int>(std::trunc(ask_double(console, count_question, column_count_fits)));
    return answers;
}

void store(const Answers& answers, int kind, std::size_t entry, VariableTables& tables) {
    switch (kind) {
        case kTrait:
            tables.trait_array[entry] = {answers.name, decimal_value(answers.missing)};
            tables.t_start[entry] = answers.start;
            tables.t_len[entry] = answers.columns;
            break;
        case kMarker:
            tables.marker_array[entry].name = answers.name;
            // A marker's code stays text and is cut only here. The other kinds convert the longer
            // text first, so a long number is not shortened before its value is taken.
            tables.marker_array[entry].missing_str = answers.missing.substr(0, kNameLength);
            tables.m_start[entry] = answers.start;
            tables.m_len[entry] = answers.columns;
            break;
        default:
            tables.cov_array[entry] = {answers.name, decimal_value(answers.missing)};
            tables.c_start[entry] = answers.start;
            tables.c_len[entry] = answers.columns;
            break;
    }
}

void ask_alleles(Console& console, MarkerInfo& marker) {
    say(console, "\n\nABOUT THE ALLELES:\n");
    marker.ialleles =
        ask_int(console, printf_text("\n How many alleles for %s?\n", kKindWord[kMarker]),
                allele_count_fits);
    // The accepted range of 0 to kMaxAlleles keeps the index within the array; with 0 no allele is
    // asked about.
    for (int m = 1; m <= marker.ialleles; ++m) {
        AlleleInfo& allele = marker.allele[static_cast<std::size_t>(m - 1)];
        allele.name =
            ask_word(console, printf_text("\n\n Name of the #%d allele?\n", m), kNameLength);
        allele.freq = ask_double(console, printf_text("\n Frequency of the #%d allele?\n", m));
    }
}

}  // namespace

void GetTMCInfo(Console& console, const Variant& variant, int kind, VariableTables& tables) {
    const char* word = kKindWord[static_cast<std::size_t>(kind)];
    const int limit = variant.limits[static_cast<std::size_t>(kind)];
    say(console, printf_text("\n\nABOUT THE %s(S):\n", upper_case(word).c_str()));
    const int count = ask_int(console, printf_text("\n How many %ss you want to analyse?\n", word));
    // Keeps the entries below inside the tables, so a variant's limit must not exceed their
    // capacity.
    if (count > limit) {
        say(console, printf_text("\nThe program can't analyse more than %d %ss", limit, word));
        say(console, "\nunless you modify the source code.\n");
        // The reason is already on the console, so the message is empty and the frame prints
        // nothing more.
        throw Stop(1, "");
    }
    // A count of 0 or less skips the loop and is still stored as answered.
    for (int n = 1; n <= count; ++n) {
        const auto entry = static_cast<std::size_t>(n - 1);
        store(ask_variable(console, variant, kind, n), kind, entry, tables);
        if (kind == kMarker && variant.asks_alleles) {
            ask_alleles(console, tables.marker_array[entry]);
        }
    }
    switch (kind) {
        case kTrait:
            tables.itraits = count;
            break;
        case kMarker:
            tables.iloci = count;
            break;
        default:
            tables.icovs = count;
            break;
    }
}

}  // namespace prep

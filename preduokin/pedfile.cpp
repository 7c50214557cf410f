/*
 * Reads a pedigree file line by line, keeping one marker's two alleles for each person and
 * grouping the persons by pedigree name. Each line is split into words, checked for its column
 * count, then for its leading columns and its genotype. Faults are collected rather than thrown,
 * and reading mostly goes on after one so that a user sees several at once. The pedigrees returned
 * are therefore complete only when no fault was added and the stream has no error.
 */
#include "pedfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "conventions.h"

namespace preduokin {

namespace {

// Columns before the first allele: pedigree, person, father, mother, sex, affection.
constexpr std::size_t kLeadColumns = 6;
// Counted from 0, so this is the fifth column.
constexpr std::size_t kSexColumn = 4;

// The words of a line that the reader takes, and how many words it has. The words are views
// into the line, and only these are kept, so that a line of millions of markers costs no more
// than its own bytes.
struct LineWords {
    // Counts the words past the chosen marker too, since check_columns compares whole lines.
    std::size_t count = 0;                                 // words in the line
    std::array<std::string_view, kLeadColumns + 2> taken;  // lead columns, the marker's two
};

// The marker must be at least 1, or the column computed from it wraps around. Marker 3 starts at
// word 6 + 2 * 2 = 10, counted from 0, so words 10 and 11 go to taken[6] and taken[7]. Places the
// line does not reach stay empty views.
LineWords words_of(std::string_view line, const ReadRequest& request) {
    constexpr std::string_view kBlanks = readers::kBlankBytes;
    const std::size_t column = kLeadColumns + 2 * static_cast<std::size_t>(request.marker - 1);
    LineWords words;
    for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
        const std::string_view word = line.substr(at, end - at);
        if (words.count < kLeadColumns) {
            words.taken[words.count] = word;
        } else if (words.count == column || words.count == column + 1) {
            words.taken[kLeadColumns + words.count - column] = word;
        }
        ++words.count;
        at = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

// An allele label as the reader keeps it: every way of writing the integer 0 (00, +0) is the
// missing allele, as in the pre-pedigree layout, where alleles are read as numbers.
std::string allele_label(std::string_view word) {
    // The size test keeps a lone "+" or "-" from counting as zero, because no character after the
    // sign would then differ from '0'. "-0" becomes the missing allele, "10" stays as it is.
    const std::size_t sign = word.starts_with('+') || word.starts_with('-') ? 1 : 0;
    const bool zero = word.size() > sign && word.find_first_not_of('0', sign) == word.npos;
    return zero ? std::string(kMissing) : std::string(word);
}

std::string genotype_text(const std::array<std::string, 2>& alleles) {
    return shown(alleles[0]) + " " + shown(alleles[1]);
}

// The checks of one line's columns that need nothing but the line; false when the line's
// allele columns cannot be read as the chosen marker.
bool check_columns(std::size_t words, const ReadRequest& request, int line_number,
                   std::size_t& first_markers, int& first_line, Faults& faults) {
    if (words < kLeadColumns + 2) {
        faults.at_line(line_number, std::to_string(words) +
                                        " columns, where pedigree, person, father, mother, sex, "
                                        "affection and two allele columns are the least");
        return false;
    }
    const std::size_t allele_columns = words - kLeadColumns;
    if (allele_columns % 2 != 0) {
        faults.at_line(line_number, std::to_string(allele_columns) +
                                        " allele columns: an odd number, where each marker has "
                                        "two");
        return false;
    }
    const std::size_t markers = allele_columns / 2;
    // A count of 0 means that no line has set it yet; a real count is at least 1 here, because
    // shorter lines have already returned. A marker number beyond the first line's count is
    // reported on that line only; later lines of the same length fail silently at the final
    // return.
    if (first_markers == 0) {
        first_markers = markers;
        first_line = line_number;
        if (markers < static_cast<std::size_t>(request.marker)) {
            faults.at_line(line_number, "--marker " + std::to_string(request.marker) +
                                            " asked, but the line holds " +
                                            std::to_string(markers) + " marker" +
                                            (markers == 1 ? "" : "s"));
        }
    } else if (markers != first_markers) {
        faults.at_line(line_number, std::to_string(markers) + " markers, where line " +
                                        std::to_string(first_line) + " has " +
                                        std::to_string(first_markers));
        return false;
    }
    return markers >= static_cast<std::size_t>(request.marker);
}

void check_lead_columns(const PersonLine& person, Faults& faults) {
    if (person.name == kMissing) {
        faults.at_line(person.line,
                       "a person named 0, which stands for a parent who is not in the file");
    }
    // Both parents missing makes a founder and both given a child; only one of the two is a fault.
    if (person.father == kMissing && person.mother != kMissing) {
        faults.at_line(person.line, "mother " + shown(person.mother) + " given without a father");
    } else if (person.father != kMissing && person.mother == kMissing) {
        faults.at_line(person.line, "father " + shown(person.father) + " given without a mother");
    }
    if (!is_int32(person.affection)) {
        faults.at_line(person.line, "affection " + shown(person.affection) +
                                        " is not a whole number of 32 bits");
    }
}

void check_genotype(const PersonLine& person, const ReadRequest& request, Faults& faults) {
    const bool first_missing = person.alleles[0] == kMissing;
    const bool second_missing = person.alleles[1] == kMissing;
    // Tested before the X-linked rule, so that a half-typed male gets one fault and not two. An
    // untyped male passes both, his two missing codes being equal.
    if (first_missing != second_missing) {
        faults.at_line(person.line, "genotype " + genotype_text(person.alleles) +
                                        " is half typed: give both alleles or neither (0 0)");
    } else if (request.x_linked && person.sex == kMale && person.alleles[0] != person.alleles[1]) {
        faults.at_line(person.line, "male " + shown(person.name) + " is heterozygous (" +
                                        genotype_text(person.alleles) + ") at an X-linked marker");
    }
}

}  // namespace

void Faults::at_line(int line, std::string_view what) {
    messages_.push_back(file_ + ":" + std::to_string(line) + ": " + std::string(what));
}

void Faults::in_file(std::string_view what) {
    messages_.push_back(file_ + ": " + std::string(what));
}

std::string shown(std::string_view text) {
    if (text.size() <= kShownLength) return std::string(text);
    return std::string(text.substr(0, kShownLength)) + "...";
}

// strtoll would skip leading blanks, so the characters are checked first. "1-2" and "+" pass that
// check but leave *end at an unread character and are refused. 2147483648 fits a long long and
// falls to the range test.
bool is_int32(std::string_view text) {
    const std::string copy(text);
    if (copy.empty() || copy.find_first_not_of("+-0123456789") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

std::vector<Pedigree> read_pedigree_file(std::FILE* in, const ReadRequest& request,
                                         Faults& faults) {
    std::vector<Pedigree> pedigrees;
    std::map<std::string, std::size_t> by_name;
    std::size_t first_markers = 0;
    int first_line = 0;
    readers::LineReader lines(in);
    std::string_view line;
    bool before_first = true;
    for (int line_number = 0;;) {
        // Checked before each line is read, so the faults of one line are kept together even when
        // they pass the limit.
        if (faults.messages().size() >= readers::kMaxFaults) {
            faults.in_file(std::to_string(faults.messages().size()) +
                           " faults found; the file is read no further");
            return pedigrees;
        }
        const readers::LineRead read = lines.next(line);
        if (read == readers::LineRead::kEnd) break;
        // Handled before the line number grows, because this fault is reported for the file and
        // not for a line.
        if (read == readers::LineRead::kTooMuch) {
            faults.in_file(lines.fault(read));
            return pedigrees;
        }
        ++line_number;
        if (read != readers::LineRead::kLine) {
            faults.at_line(line_number, lines.fault(read));
            return pedigrees;
        }
        if (line.find('\0') != std::string_view::npos) {
            faults.at_line(line_number, "a zero byte stands in the line");
            continue;
        }
        const LineWords words = words_of(line, request);
        // Blank lines and comments are skipped before before_first is cleared, so column names may
        // still follow them.
        if (words.count == 0 || words.taken[0].starts_with('#')) continue;
        // A first line of column names is read as the readers of duoscan and duocheck read it.
        const bool first = std::exchange(before_first, false);
        // The count is tested first so that the three words looked at exist. A line of names is
        // left before check_columns, and so does not set the marker count that later lines must
        // match.
        if (first && words.count > kSexColumn &&
            readers::column_names(words.taken[2], words.taken[3], words.taken[kSexColumn], {})) {
            continue;
        }
        // Called before the short-line test below, which can then skip a line silently: fewer than
        // eight words have already been reported here.
        const bool readable =
            check_columns(words.count, request, line_number, first_markers, first_line, faults);
        // The leading columns mean the same whatever the allele columns hold, so their faults
        // are reported on a line whose alleles cannot be read too.
        if (words.count < kLeadColumns) continue;
        const std::array<std::string_view, kLeadColumns + 2>& word = words.taken;
        PersonLine person;
        person.line = line_number;
        person.name = word[1];
        person.father = word[2];
        person.mother = word[3];
        // Only the exact words 1 and 2 are taken; after any other the person keeps the default sex
        // and reading goes on.
        if (word[4] == "1" || word[4] == "2") {
            person.sex = word[4][0] - '0';
        } else {
            faults.at_line(line_number, "sex " + shown(word[4]) + ", where 1 is male and 2 female");
        }
        person.affection = word[5];
        check_lead_columns(person, faults);
        if (!readable) continue;
        person.alleles = {allele_label(word[kLeadColumns]), allele_label(word[kLeadColumns + 1])};
        // Needs the sex set above, for the rule on X-linked males.
        check_genotype(person, request, faults);

        // The map holds an index and not a pointer, since push_back may move the pedigrees. Lines
        // of one pedigree need not stand together: for A, B, A the third line finds index 0 and
        // joins the first, and pedigrees keep the order in which they first appear.
        const auto [entry, added] = by_name.try_emplace(std::string(word[0]), pedigrees.size());
        if (added) pedigrees.push_back(Pedigree{std::string(word[0]), {}});
        pedigrees[entry->second].persons.push_back(std::move(person));
    }
    // After a read error the file may only seem empty, so no such fault is added; the stream's
    // error flag remains for the caller to test.
    if (std::ferror(in)) return pedigrees;
    if (faults.none() && pedigrees.empty()) faults.in_file("no person lines");
    return pedigrees;
}

}  // namespace preduokin

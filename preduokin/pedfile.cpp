#include "pedfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace preduokin {

namespace {

// Columns before the first allele: pedigree, person, father, mother, sex, affection.
constexpr std::size_t kLeadColumns = 6;

struct LineFree {
    void operator()(char* text) const { std::free(text); }
};

// The next line, its newline dropped; false at the end of the input.
bool next_line(std::FILE* in, std::string& line) {
    char* raw = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&raw, &capacity, in);
    const std::unique_ptr<char, LineFree> owned(raw);
    if (length < 0) return false;
    line.assign(raw, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return true;
}

// The words of a line; a carriage return (a file written on Windows) is white space too.
std::vector<std::string> words_of(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r\v\f";
    std::vector<std::string> words;
    for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
        words.emplace_back(line.substr(at, end - at));
        at = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

std::string genotype_text(const std::array<std::string, 2>& alleles) {
    return alleles[0] + " " + alleles[1];
}

// The checks of one line's columns that need nothing but the line; false when the line's
// allele columns cannot be read as the chosen marker.
bool check_columns(const std::vector<std::string>& words, const ReadRequest& request,
                   int line_number, std::size_t& first_markers, int& first_line, Faults& faults) {
    if (words.size() < kLeadColumns + 2) {
        faults.at_line(line_number, std::to_string(words.size()) +
                                        " columns, where pedigree, person, father, mother, sex, "
                                        "affection and two allele columns are the least");
        return false;
    }
    const std::size_t allele_columns = words.size() - kLeadColumns;
    if (allele_columns % 2 != 0) {
        faults.at_line(line_number, std::to_string(allele_columns) +
                                        " allele columns: an odd number, where each marker has "
                                        "two");
        return false;
    }
    const std::size_t markers = allele_columns / 2;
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
    if (person.father == kMissing && person.mother != kMissing) {
        faults.at_line(person.line, "mother " + person.mother + " given without a father");
    } else if (person.father != kMissing && person.mother == kMissing) {
        faults.at_line(person.line, "father " + person.father + " given without a mother");
    }
    if (!is_int32(person.affection)) {
        faults.at_line(person.line,
                       "affection " + person.affection + " is not a whole number of 32 bits");
    }
}

void check_genotype(const PersonLine& person, const ReadRequest& request, Faults& faults) {
    const bool first_missing = person.alleles[0] == kMissing;
    const bool second_missing = person.alleles[1] == kMissing;
    if (first_missing != second_missing) {
        faults.at_line(person.line, "genotype " + genotype_text(person.alleles) +
                                        " is half typed: give both alleles or neither (0 0)");
    } else if (request.x_linked && person.sex == kMale && person.alleles[0] != person.alleles[1]) {
        faults.at_line(person.line, "male " + person.name + " is heterozygous (" +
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
    std::string line;
    for (int line_number = 1; next_line(in, line); ++line_number) {
        if (line.find('\0') != std::string::npos) {
            faults.at_line(line_number, "a zero byte stands in the line");
            continue;
        }
        const std::vector<std::string> words = words_of(line);
        if (words.empty() || words[0].starts_with('#')) continue;
        const bool readable =
            check_columns(words, request, line_number, first_markers, first_line, faults);
        // The leading columns mean the same whatever the allele columns hold, so their faults
        // are reported on a line whose alleles cannot be read too.
        if (words.size() < kLeadColumns) continue;
        PersonLine person;
        person.line = line_number;
        person.name = words[1];
        person.father = words[2];
        person.mother = words[3];
        if (words[4] == "1" || words[4] == "2") {
            person.sex = words[4][0] - '0';
        } else {
            faults.at_line(line_number, "sex " + words[4] + ", where 1 is male and 2 female");
        }
        person.affection = words[5];
        check_lead_columns(person, faults);
        if (!readable) continue;
        const std::size_t column = kLeadColumns + 2 * static_cast<std::size_t>(request.marker - 1);
        person.alleles = {words[column], words[column + 1]};
        check_genotype(person, request, faults);

        const auto [entry, added] = by_name.try_emplace(words[0], pedigrees.size());
        if (added) pedigrees.push_back(Pedigree{words[0], {}});
        pedigrees[entry->second].persons.push_back(std::move(person));
    }
    if (faults.none() && pedigrees.empty()) faults.in_file("no person lines");
    return pedigrees;
}

}  // namespace preduokin

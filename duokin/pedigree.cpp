#include "pedigree.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <new>
#include <vector>

#include "errors.h"

namespace duokin {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skip_space(std::string_view& rest) {
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
}

enum class IntScan { kNone, kRead, kOutOfRange };

// " %d": white space, an optional sign, digits.
IntScan scan_int(std::string_view& rest, std::int32_t& value) {
    skip_space(rest);
    std::size_t digits_at = (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) ? 1 : 0;
    std::size_t end = digits_at;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    if (end == digits_at) return IntScan::kNone;
    // from_chars takes a minus sign but no plus sign.
    const char* first = rest.data() + (rest[0] == '+' ? 1 : 0);
    const auto [ptr, error] = std::from_chars(first, rest.data() + end, value);
    rest.remove_prefix(end);
    return error == std::errc() ? IntScan::kRead : IntScan::kOutOfRange;
}

std::string_view without_newline(std::string_view line) { return line.substr(0, line.find('\n')); }

}  // namespace

ScannedLine scan_person_line(std::string_view line) {
    ScannedLine scanned;
    Person& p = scanned.person;
    std::array<std::int32_t, 10> numbers{};
    std::string_view rest = line;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const IntScan result = scan_int(rest, numbers[k]);
        if (result == IntScan::kOutOfRange) scanned.out_of_range = true;
        if (result != IntScan::kRead) {
            if (k > 0) p.ped = numbers[0];
            return scanned;
        }
    }
    p.ped = numbers[0];
    p.id = numbers[1];
    p.father = numbers[2];
    p.mother = numbers[3];
    p.first_child = numbers[4];
    p.next_patsib = numbers[5];
    p.next_matsib = numbers[6];
    p.sex = numbers[7];
    p.proband = numbers[8];
    p.affection = numbers[9];
    skip_space(rest);
    rest = without_newline(rest);
    scanned.has_text = !rest.empty();
    p.alleles = std::string(rest);
    return scanned;
}

std::optional<std::string> cut_allele_text(std::string_view rest) {
    constexpr std::string_view kTail = " Ped:";
    if (rest.starts_with(kTail.substr(1))) return std::nullopt;
    const std::size_t tail = rest.find(kTail);
    if (tail != std::string_view::npos) return std::string(rest.substr(0, tail));
    std::size_t end = rest.size();
    while (end > 0 && is_space(rest[end - 1])) --end;
    return std::string(rest.substr(0, end));
}

namespace {

// Reads one line. A line longer than one piece is only marked: the run stops at it, so its rest
// is never read, however long (an endless stream) it is.
bool read_line(std::FILE* in, std::string& line, bool& too_long) {
    if (!read_piece(in, line)) return false;
    too_long = false;
    if (line.back() == '\n') return true;
    const int next = std::getc(in);
    too_long = next != EOF;
    return true;
}

// The start of a long line for its report, up to a zero byte, which would end the report's text.
std::string shortened(std::string_view line) {
    constexpr std::size_t kShown = 80;
    return std::string(line.substr(0, std::min(kShown, line.find('\0')))) + "...\n";
}

}  // namespace

int do_all_peds(std::FILE* pedigrees, const PedigreeHandler& do_one_ped) {
    std::vector<Person> pedigree;
    std::int32_t current = -1;
    std::string line;
    bool too_long = false;
    for (;;) {
        if (!read_line(pedigrees, line, too_long)) line.clear();
        ScannedLine scanned = scan_person_line(line);
        if (scanned.out_of_range) fatal("A number does not fit 32 bits in this line:\n", line);
        if (!pedigree.empty() && scanned.person.ped != current) {
            do_one_ped(pedigree);
            pedigree.clear();
        }
        current = scanned.person.ped;
        // A line that starts a new pedigree is compared before it is judged, so the pedigree
        // before it is always reported first. A line too long to hold is refused whatever it
        // holds, so that an endless one (blanks, zero bytes) never passes for the end.
        if (too_long) fatal("Line longer than 1999 characters:\n", shortened(line));
        if (current == -1) return 1;
        // The LINKAGE programs read text: a zero byte would cut the line they are given.
        if (line.find('\0') != std::string::npos) fatal("A zero byte stands in this line:\n", line);
        std::optional<std::string> alleles;
        if (scanned.has_text) alleles = cut_allele_text(scanned.person.alleles);
        if (!alleles) fatal("Could not read alleles from this line:\n", line);
        if (pedigree.size() == kMaxPersons) {
            fatal("A pedigree may hold at most 999 persons; this line is one more:\n", line);
        }
        try {
            scanned.person.alleles = std::move(*alleles);
            pedigree.push_back(std::move(scanned.person));
        } catch (const std::bad_alloc&) {
            fatal("Out of memory");
        }
    }
}

}  // namespace duokin

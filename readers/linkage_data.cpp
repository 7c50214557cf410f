/*
 * Turns a LINKAGE data file into a LinkageData: the loci, their allele frequencies, their
 * chromosome order and the pedigree columns each takes. The whole text is held in memory and cut
 * into lines, and a cursor in DataLines moves over them, forward only. Items must therefore be
 * asked for in file order: header, mutation line, order of the loci, then each locus with its
 * frequencies and the lines its type calls for. Values the study has no use for are still parsed,
 * since that is what moves the cursor past them. The first fault throws a ReadError, so no
 * half-read result is returned.
 */
#include "linkage_data.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include "model.h"

namespace readers {

namespace {

// The carriage return falls in this range, so the one linkage_lines leaves at the end of a CR LF
// line parts words and is no part of them.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string read_text(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) throw ReadError{path + ": cannot open: " + std::strerror(errno)};
    std::string text;
    char block[1 << 14];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in.get())) > 0;) {
        text.append(block, got);
    }
    // fread gives 0 at the end of the file and on an error alike; without this check a file cut
    // short by an error would pass for a whole one.
    if (std::ferror(in.get())) throw ReadError{path + ": cannot read: " + std::strerror(errno)};
    return text;
}

// The reading of a data file line by line, each fault "FILE:LINE: cause".
class DataLines {
  public:
    // lines_ holds views into text_, so text_ must be declared, and so built, before lines_. For
    // the same reason an object is handed on by reference: the views of a copy would still point
    // into the text of the first.
    DataLines(std::string path, std::string text)
        : path_(std::move(path)), text_(std::move(text)), lines_(linkage_lines(text_)) {}
    const std::string& path() const { return path_; }
    // The line the next item starts on, from 1.
    int line() const { return static_cast<int>(at_) + 1; }
    // Takes a line from 1 to the last; line() may stand one past that when the input is used up,
    // so a caller first reads numbers from the line, which throws there.
    std::string_view text_of(int line) const { return lines_[static_cast<std::size_t>(line - 1)]; }
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw ReadError{path_ + ":" + std::to_string(line) + ": " + what};
    }
    // count numbers, what they are named in a message, running on over lines of numbers only.
    std::vector<double> numbers(std::size_t count, const std::string& what) {
        // Kept before the read, which moves at_ on, so that a fault names the line the item starts
        // on.
        const int first = line();
        if (at_ >= lines_.size()) {
            throw ReadError{path_ + ": ends where " + what + " should follow"};
        }
        std::vector<double> read = run_on_numbers(lines_, at_, count);
        if (read.size() < count) {
            fail(first, std::to_string(count) + " numbers expected (" + what + "), " +
                            std::to_string(read.size()) + " found");
        }
        return read;
    }
    // A whole number from 1 to kMaxLinkageCount.
    std::size_t count(double value, int line, const std::string& what) const {
        // The range is checked before the cast, as casting a double that size_t cannot hold is
        // undefined; 2.5 is refused by the floor, 0 by the lower bound.
        if (value < 1.0 || value > static_cast<double>(kMaxLinkageCount) ||
            value != std::floor(value)) {
            fail(line, what + " " + number_text(value) + ", where a whole number from 1 to " +
                           std::to_string(kMaxLinkageCount) + " is expected");
        }
        return static_cast<std::size_t>(value);
    }
    static std::string number_text(double value) {
        // The shortest text that reads back as the same double has at most 24 characters, so 32
        // are enough.
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return error == std::errc() ? std::string(buffer, end) : std::string("?");
    }

  private:
    std::string path_;
    std::string text_;
    std::vector<std::string_view> lines_;
    std::size_t at_ = 0;
};

// The word after "Locus" in the comment of a locus line, as FASTLINK's examples name loci.
std::string locus_name(std::string_view line) {
    const std::size_t comment = line.find("<<");
    if (comment == std::string_view::npos) return "";
    std::string_view rest = line.substr(comment);
    constexpr std::string_view kLocus = " Locus ";
    // Searched from the "<<" on and with a blank on both sides: "3 4 << Locus M1 x" gives "M1",
    // while "<<Locus M1" gives no name.
    const std::size_t found = rest.find(kLocus);
    if (found == std::string_view::npos) return "";
    rest.remove_prefix(found + kLocus.size());
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    return std::string(rest.substr(0, end));
}

void read_frequencies(DataLines& data, LinkageLocus& locus, std::size_t alleles,
                      const std::string& which) {
    locus.frequency_line = data.line();
    locus.frequencies = data.numbers(alleles, "the allele frequencies of " + which);
    for (const double f : locus.frequencies) {
        if (f < 0.0 || f > 1.0) {
            data.fail(locus.frequency_line, "an allele frequency of " + which + " is " +
                                                DataLines::number_text(f) +
                                                ", not between 0 and 1");
        }
    }
    const double sum = std::accumulate(locus.frequencies.begin(), locus.frequencies.end(), 0.0);
    if (std::abs(sum - 1.0) > kLinkageFrequencySlack) {
        data.fail(locus.frequency_line, "the allele frequencies of " + which + " sum to " +
                                            DataLines::number_text(sum) + ", not 1");
    }
    // Once the sum is within the slack, its rounding is spread over all alleles: 0.5 and 0.499 sum
    // to 0.999 and, if the slack admits that, become about 0.5005 and 0.4995.
    for (double& f : locus.frequencies) f /= sum;
}

// The lines of a locus after its frequencies, which give the pedigree columns it takes.
void read_locus_rest(DataLines& data, LinkageLocus& locus, std::size_t alleles, bool sex_linked,
                     const std::string& which) {
    // The unordered pairs of alleles, one with itself included: 4 alleles make 4 * 5 / 2 = 10
    // genotypes.
    const std::size_t genotypes = alleles * (alleles + 1) / 2;
    switch (locus.type) {
        case LocusType::kNumbered:
            locus.columns = 2;
            return;
        case LocusType::kAffection: {
            // Taken before numbers() moves the cursor, so that a bad count is reported on its own
            // line. The [0] after numbers() always exists, as fewer numbers than asked for throw.
            const int at = data.line();
            const std::size_t classes =
                data.count(data.numbers(1, "the liability classes of " + which)[0], at,
                           "the liability classes of " + which + ":");
            for (std::size_t c = 0; c < classes; ++c) {
                data.numbers(genotypes, "the penetrances of " + which);
                // A male has one X chromosome, so his penetrances go by allele, not by genotype;
                // they follow each class's genotype penetrances and must be passed over here, or
                // the next class would start on them.
                if (sex_linked) data.numbers(alleles, "the male penetrances of " + which);
            }
            // The status takes one column; a second, for the person's class, is there only when
            // there is more than one class to tell apart. Every later locus's place on a pedigree
            // line rests on this width.
            locus.columns = classes > 1 ? 2 : 1;
            return;
        }
        case LocusType::kQuantitative: {
            const int at = data.line();
            const std::size_t traits = data.count(data.numbers(1, "the traits of " + which)[0], at,
                                                  "the traits of " + which + ":");
            for (std::size_t t = 0; t < traits; ++t) {
                data.numbers(genotypes, "the genotype means of " + which);
            }
            // One triangle of the symmetric matrix, its diagonal included: 2 traits give 3
            // numbers.
            data.numbers(traits * (traits + 1) / 2, "the variances of " + which);
            data.numbers(1, "the heterozygotes' variance multiplier of " + which);
            locus.columns = traits;
            return;
        }
        case LocusType::kBinaryFactors: {
            const int at = data.line();
            const std::size_t factors = data.count(data.numbers(1, "the factors of " + which)[0],
                                                   at, "the factors of " + which + ":");
            for (std::size_t a = 0; a < alleles; ++a) {
                data.numbers(factors, "the factors of an allele of " + which);
            }
            locus.columns = factors;
            return;
        }
    }
}

LinkageLocus read_locus(DataLines& data, std::size_t number, bool sex_linked) {
    const std::string which = "locus " + std::to_string(number);
    LinkageLocus locus;
    locus.line = data.line();
    const std::vector<double> head = data.numbers(2, "the type and the alleles of " + which);
    const double type = head[0];
    // Compared as doubles before the cast below, so that 2.5 is refused and not cut to 2. The cast
    // needs LocusType's enumerators to have the values of the file's type codes.
    if (type != 0.0 && type != 1.0 && type != 2.0 && type != 3.0) {
        data.fail(locus.line, which + " has type " + DataLines::number_text(type) +
                                  ", where 0 (quantitative), 1 (affection status), 2 (binary "
                                  "factors) and 3 (numbered alleles) are known");
    }
    locus.type = static_cast<LocusType>(static_cast<int>(type));
    // Only the line the locus starts on is searched for a name. It is sure to exist, as the head
    // numbers were just read from it.
    locus.name = locus_name(data.text_of(locus.line));
    const std::size_t alleles = data.count(head[1], locus.line, which + " has alleles");
    read_frequencies(data, locus, alleles, which);
    read_locus_rest(data, locus, alleles, sex_linked, which);
    return locus;
}

}  // namespace

// The numbers line starts with, up to the first word that is not wholly a finite number: "3 4 <<
// x" gives 3 and 4, with whole false. A blank line gives none, yet whole is true, so a caller that
// needs numbers must test for both.
std::vector<double> linkage_numbers(std::string_view line, bool* whole) {
    std::vector<double> numbers;
    if (whole != nullptr) *whole = false;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && is_blank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !is_blank(line[end])) ++end;
        if (end == at) {
            if (whole != nullptr) *whole = true;
            return numbers;
        }
        double value = 0.0;
        // from_chars takes no leading plus sign, so it is stepped over.
        const char* first = line.data() + at + (line[at] == '+' ? 1 : 0);
        const auto [ptr, error] = std::from_chars(first, line.data() + end, value);
        // A word read only in part, such as "3x", ends the numbers without giving its 3; so do
        // "inf" and "nan", which from_chars accepts, and a value out of range.
        if (error != std::errc() || ptr != line.data() + end || !std::isfinite(value)) {
            return numbers;
        }
        numbers.push_back(value);
        at = end;
    }
}

// The views point into text, which must outlive them. An empty line is kept, so that an index plus
// 1 is the line number; a newline at the very end starts no further line.
std::vector<std::string_view> linkage_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without the test for npos, end + 1 would wrap to 0 and the last line would be taken
        // again without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Reads up to count numbers from line at on and leaves at past the last line looked at, even one
// that ended the run. For 3 numbers, "0.2 0.3" then "0.5 << x" gives all three and moves at by 2;
// "0.2 0.3 << x" stops at two, and the caller must check the size.
std::vector<double> run_on_numbers(std::span<const std::string_view> lines, std::size_t& at,
                                   std::size_t count) {
    std::vector<double> read;
    bool more = true;
    for (; more && at < lines.size() && read.size() < count; ++at) {
        const std::vector<double> numbers = linkage_numbers(lines[at], &more);
        // A comment or other word ends the run after its line's numbers are taken; a blank line
        // ends it too.
        more = more && !numbers.empty();
        // Numbers past count are dropped with the rest of their line, so the next item always
        // starts on a fresh line.
        read.insert(read.end(), numbers.begin(),
                    numbers.begin() +
                        static_cast<std::ptrdiff_t>(std::min(numbers.size(), count - read.size())));
    }
    return read;
}

LinkageData read_linkage_data(const std::string& path) {
    DataLines data(path, read_text(path));
    LinkageData linkage;
    linkage.file = path;
    const std::vector<double> head =
        data.numbers(3, "the number of loci, the risk locus and the sex-linked flag");
    const std::size_t loci = data.count(head[0], 1, "the number of loci");
    if (head[2] != 0.0 && head[2] != 1.0) {
        data.fail(1, "sex-linked flag " + DataLines::number_text(head[2]) +
                         ", where 0 is autosomal and 1 sex-linked");
    }
    linkage.sex_linked = head[2] == 1.0;
    // Read only to pass over it: one number must be there, and the rest of the line is ignored.
    data.numbers(1, "the mutation line");
    const int order_line = data.line();
    const std::vector<double> order = data.numbers(loci, "the order of the loci");
    std::vector<char> seen(loci, 0);
    for (const double locus : order) {
        // The range and whole-number tests must come before seen is indexed. As exactly loci
        // entries are read, no repeats and none out of range mean that each locus is named once.
        if (locus < 1.0 || locus > static_cast<double>(loci) || locus != std::floor(locus) ||
            seen[static_cast<std::size_t>(locus) - 1] != 0) {
            data.fail(order_line, "the order of the loci must name each of loci 1 to " +
                                      std::to_string(loci) + " once");
        }
        seen[static_cast<std::size_t>(locus) - 1] = 1;
        // Kept from 0, as indices into linkage.loci: the order "2 1 3" becomes 1, 0, 2.
        linkage.order.push_back(static_cast<std::size_t>(locus) - 1);
    }
    // The loci are described in file order, not in the chromosome order just read, and stay so,
    // since the pedigree columns follow the file order. Whatever comes after the last locus is not
    // parsed.
    for (std::size_t k = 0; k < loci; ++k) {
        linkage.loci.push_back(read_locus(data, k + 1, linkage.sex_linked));
    }
    return linkage;
}

}  // namespace readers

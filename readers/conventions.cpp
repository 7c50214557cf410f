#include "conventions.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace readers {

namespace {

constexpr char kEndOfFile = '\x1a';
// The bytes one read asks for.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// The bytes that part words, as a table: every byte of the file is asked.
constexpr std::array<bool, 256> kBlanks = [] {
    std::array<bool, 256> blanks{};
    for (const unsigned char c : {' ', '\t', '\r', '\v', '\f'}) blanks[c] = true;
    return blanks;
}();

bool blank(char c) { return kBlanks[static_cast<unsigned char>(c)]; }

// What a file given as text is instead, by its first bytes, with the option that reads it; ""
// for text.
std::string other_layout(std::string_view text) {
    constexpr std::string_view kHint = ": read it with --vcf FILE --fam FAMFILE";
    if (text.starts_with("\x1f\x8b")) {
        return "a gzip-compressed file (a bgzipped VCF?), where text is expected" +
               std::string(kHint);
    }
    if (text.starts_with("BCF\x02")) {
        return "a BCF file, where text is expected" + std::string(kHint);
    }
    if (text.starts_with("##fileformat=VCF")) {
        return "a VCF file, where a pedigree file is expected" + std::string(kHint);
    }
    if (text.starts_with("\x6c\x1b")) {
        return "a PLINK binary .bed file, where text is expected: read PREFIX.bed, PREFIX.bim "
               "and PREFIX.fam with --bfile PREFIX";
    }
    return "";
}

// The words of text into words. One test a byte, whether it starts or ends a word: the loops of
// a word and of the blanks after it would each stop at a byte the processor cannot foresee.
void split_words(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (blank(text[k]) != in_word) continue;
        if (in_word) {
            words.push_back(text.substr(start, k - start));
        } else {
            start = k;
        }
        in_word = !in_word;
    }
    if (in_word) words.push_back(text.substr(start));
}

bool listed(const std::vector<std::string>& codes, std::string_view word) {
    return std::find(codes.begin(), codes.end(), word) != codes.end();
}

}  // namespace

bool Conventions::missing_parent(std::string_view word) const {
    return listed(missing_parents, word);
}

bool Conventions::missing_allele(std::string_view word) const {
    return listed(missing_alleles, word);
}

std::vector<std::string> missing_list(std::string_view text) {
    std::vector<std::string> codes;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        if (word.empty()) return {};
        codes.emplace_back(word);
        if (comma == std::string_view::npos) return codes;
        text.remove_prefix(comma + 1);
    }
}

bool read_sex(std::string_view word, const Conventions& conventions, Sex& sex) {
    if (word == "1" || word == "M" || word == "m") {
        sex = Sex::kMale;
    } else if (word == "2" || word == "F" || word == "f") {
        sex = Sex::kFemale;
    } else if (word == "0" || conventions.missing_parent(word)) {
        sex = Sex::kUnknown;
    } else {
        return false;
    }
    return true;
}

bool column_names(const TextLine& line, std::size_t sex_column, const Conventions& conventions) {
    Sex sex = Sex::kUnknown;
    return line.words.size() > sex_column && !read_sex(line.words[sex_column], conventions, sex);
}

TextFile::TextFile(std::string path) : path_(std::move(path)) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path_.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) throw ReadError{path_ + ": cannot open: " + std::strerror(errno)};
    // Read straight into the text in large blocks, room for the whole file made at once when
    // it has a size.
    struct stat status {};
    if (::fstat(::fileno(in.get()), &status) == 0 && S_ISREG(status.st_mode)) {
        text_.reserve(static_cast<std::size_t>(status.st_size) + kBlock);
    }
    std::size_t size = 0;
    for (std::size_t got = kBlock; got == kBlock; size += got) {
        text_.resize(size + kBlock);
        got = std::fread(text_.data() + size, 1, kBlock, in.get());
    }
    text_.resize(size);
    if (std::ferror(in.get())) throw ReadError{path_ + ": cannot read: " + std::strerror(errno)};
    const std::string other = other_layout(text_);
    if (!other.empty()) throw ReadError{in_file(other)};
    // Editors of old systems end a file with ^Z, alone or after the last line.
    while (!text_.empty() &&
           (text_.back() == kEndOfFile || blank(text_.back()) || text_.back() == '\n')) {
        if (text_.back() == kEndOfFile) {
            text_.pop_back();
            break;
        }
        text_.pop_back();
    }
}

bool TextFile::next(TextLine& line) {
    while (at_ < text_.size()) {
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        const std::string_view text(text_.data() + at_, end - at_);
        at_ = end + 1;
        ++number_;
        if (text.find('\0') != std::string_view::npos) {
            throw ReadError{at(number_, "a zero byte stands in the line")};
        }
        line.number = number_;
        split_words(text, line.words);
        if (!line.words.empty() && !line.words[0].starts_with('#')) return true;
    }
    return false;
}

std::string TextFile::at(int line, std::string_view what) const {
    return path_ + ":" + std::to_string(line) + ": " + std::string(what);
}

std::string TextFile::in_file(std::string_view what) const {
    return path_ + ": " + std::string(what);
}

void Faults::at(const TextFile& file, int line, std::string_view what) {
    faults_.push_back({line, line == 0 ? file.in_file(what) : file.at(line, what)});
}

void Faults::add(int line, const ReadError& error) {
    for (const std::string& message : error.messages) faults_.push_back({line, message});
}

void Faults::refuse_if_any() {
    if (faults_.empty()) return;
    ReadError error = with(ReadError());
    faults_.clear();
    throw error;
}

ReadError Faults::with(const ReadError& error) {
    // A fault of no single line goes after those of lines; the later checks of a line after
    // the earlier ones.
    std::vector<Fault> ordered = faults_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Fault& a, const Fault& b) {
        return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
    });
    ReadError all;
    for (Fault& fault : ordered) all.messages.push_back(std::move(fault.message));
    all.messages.insert(all.messages.end(), error.messages.begin(), error.messages.end());
    return all;
}

}  // namespace readers

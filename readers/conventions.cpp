#include "conventions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace readers {

namespace {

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
    // This line starts with # too, so without the test a VCF's header would be passed over as
    // comments.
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
        // Goes on while nothing changes: a blank outside a word or a letter inside one. For "a  b"
        // the turns come at 0 (start), 1 (push "a") and 3 (start); "b" is pushed after the loop,
        // as no blank ends it.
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

// True when word writes the number 0: a sign or none, then zeros only.
bool zero(std::string_view word) {
    // At most one sign goes: "+00" leaves "00", a zero, while a lone "-" leaves nothing and is
    // none.
    if (word.starts_with('+') || word.starts_with('-')) word.remove_prefix(1);
    return !word.empty() && word.find_first_not_of('0') == std::string_view::npos;
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool listed(const std::vector<std::string>& codes, std::string_view word) {
    return std::find(codes.begin(), codes.end(), word) != codes.end();
}

}  // namespace

bool Conventions::missing_parent(std::string_view word) const {
    return listed(missing_parents, word);
}

bool Conventions::missing_allele(std::string_view word) const {
    // Other spellings of 0 count only while "0" itself is listed; with "-9" as the only code, "00"
    // is an ordinary allele.
    return listed(missing_alleles, word) || (zero(word) && listed(missing_alleles, "0"));
}

std::vector<std::string> missing_list(std::string_view text) {
    std::vector<std::string> codes;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        // Catches an empty list, a doubled comma and a comma at either end: "0," leaves "" for the
        // last round, and the codes found so far are dropped with it.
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
        // The missing-parent codes are tried last, so a list that holds "1" or "2" does not change
        // what these mean here. A word that is no code leaves sex untouched.
        sex = Sex::kFemale;
    } else if (word == "0" || word == "x" || word == "?" || conventions.missing_parent(word)) {
        sex = Sex::kUnknown;
    } else {
        return false;
    }
    return true;
}

// sex_column must be at least 2, as the two columns before it are read as the parents. "PAT MAT
// SEX" passes as names; "0 0 male" does not, because its parents are missing codes, so it stays a
// person line.
bool column_names(const TextLine& line, std::size_t sex_column, const Conventions& conventions) {
    if (line.words.size() <= sex_column) return false;
    const std::string_view sex = line.words[sex_column];
    Sex read = Sex::kUnknown;
    return sex.size() >= 2 && letter(sex[0]) && !read_sex(sex, conventions, read) &&
           !conventions.missing_parent(line.words[sex_column - 2]) &&
           !conventions.missing_parent(line.words[sex_column - 1]);
}

namespace {

// The progress the innermost ReadProgressScope of this thread tells; none outside one.
thread_local const ReadProgress* told_progress = nullptr;

}  // namespace

// Each scope remembers the one before it, so scopes must end in the reverse order of their
// beginning, on the thread that began them.
ReadProgressScope::ReadProgressScope(const ReadProgress& progress) : before_(told_progress) {
    told_progress = &progress;
}

ReadProgressScope::~ReadProgressScope() { told_progress = before_; }

void tell_read_progress(const std::string& path, std::uint64_t read, std::uint64_t size) {
    if (told_progress != nullptr && *told_progress) (*told_progress)(path, read, size);
}

TextFile::TextFile(std::string path)
    : path_(std::move(path)),
      in_(std::fopen(path_.c_str(), "rb"), &std::fclose),
      lines_(in_.get()) {
    // Must come before any read: lines_ has already been given the null pointer of a failed open.
    if (!in_) throw ReadError{path_ + ": cannot open: " + std::strerror(errno)};
    if (told_progress == nullptr || !*told_progress) return;
    struct stat status {};
    const std::uint64_t size = ::fstat(::fileno(in_.get()), &status) == 0 && S_ISREG(status.st_mode)
                                   ? static_cast<std::uint64_t>(status.st_size)
                                   : 0;
    // The pointer is copied, not the function it points to, so the progress given to the scope
    // must outlive the reading of this file. Path and size are copies.
    lines_.tell([progress = told_progress, path = path_, size](std::size_t read) {
        (*progress)(path, read, size);
    });
}

void KeptLines::keep(const TextLine& line) {
    std::size_t size = 0;
    for (const std::string_view word : line.words) size += word.size();
    std::string& text = text_.emplace_back();
    text.reserve(size);  // the words' views below stay valid: the text never grows past this
    TextLine& kept = lines_.emplace_back();
    kept.number = line.number;
    for (const std::string_view word : line.words) {
        // The words are packed without blanks between them, each one's place being the length of
        // the text before it is appended.
        const std::size_t at = text.size();
        text.append(word);
        kept.words.emplace_back(text.data() + at, word.size());
    }
}

bool TextFile::next(TextLine& line) {
    std::string_view text;
    while (true) {
        const LineRead read = lines_.next(text);
        if (read == LineRead::kEnd) {
            // LineReader gives kEnd for a failed read as well as for a true end; only the stream's
            // error flag tells them apart.
            if (std::ferror(in_.get())) {
                throw ReadError{path_ + ": cannot read: " + std::strerror(errno)};
            }
            return false;
        }
        if (read == LineRead::kTooMuch) throw ReadError{in_file(lines_.fault(read))};
        ++number_;
        // A line that is too long or does not fit in memory has been counted already, so the
        // message names that line and not the one before.
        if (read != LineRead::kLine) throw ReadError{at(number_, lines_.fault(read))};
        if (number_ == 1) {
            // Comes before the test for zero bytes, so that a binary file is named by its layout
            // and not by a stray byte.
            const std::string other = other_layout(text);
            if (!other.empty()) throw ReadError{in_file(other)};
        }
        if (text.find('\0') != std::string_view::npos) {
            throw ReadError{at(number_, "a zero byte stands in the line")};
        }
        line.number = number_;
        split_words(text, line.words);
        if (!line.words.empty() && !line.words[0].starts_with('#')) return true;
    }
}

std::string TextFile::at(int line, std::string_view what) const {
    return path_ + ":" + std::to_string(line) + ": " + std::string(what);
}

std::string TextFile::in_file(std::string_view what) const {
    return path_ + ": " + std::string(what);
}

void Faults::at(const TextFile& file, int line, std::string_view what) {
    faults_.push_back({line, line == 0 ? file.in_file(what) : file.at(line, what)});
    stop_if_full(file.path());
}

void Faults::add(const TextFile& file, int line, const ReadError& error) {
    add(file.path(), line, error);
}

void Faults::add(std::string_view path, int line, const ReadError& error) {
    for (const std::string& message : error.messages) faults_.push_back({line, message});
    // Tested after all messages are in, so one error with several of them may take the count past
    // kMaxFaults.
    stop_if_full(path);
}

void Faults::stop_if_full(std::string_view path) const {
    if (faults_.size() < kMaxFaults) return;
    // The faults stay noted when this is thrown, so that with can still put them before this
    // message.
    throw ReadError{std::string(path) + ": " + std::to_string(faults_.size()) +
                    " faults found; the file is read no further"};
}

void Faults::refuse_if_any() {
    if (faults_.empty()) return;
    ReadError error = with(ReadError());
    // Forgotten before the throw, so that a later call does not report them a second time.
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

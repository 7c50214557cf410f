// The common conventions of pedigree files as their users write them: codes for a missing
// parent, allele or sex, comment lines and a first line of column names; and the text files
// read line by line under them (see lines.h for the line ends and the limits).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "model.h"

namespace readers {

/// The codes that stand for a missing parent or allele.
struct Conventions {
    std::vector<std::string> missing_parents = {"0", "NA", "-9", "."};  ///< a missing parent
    /// A missing parent when the family has no person of that label (MERLIN's x).
    std::vector<std::string> missing_unless_listed;
    std::vector<std::string> missing_alleles = {"0",  "x", "X", "NA",
                                                "-9", ".", "N"};  ///< a missing allele

    /// True when word stands for a missing parent.
    bool missing_parent(std::string_view word) const;
    /// True when word stands for a missing allele: a code listed, or any way of writing the
    /// number 0 (00, +0, -0) when 0 is listed, as the readers that take alleles for numbers do.
    bool missing_allele(std::string_view word) const;
};

/// The codes of a missing allele from a comma-separated list such as "0,-,?"; empty words
/// are refused (an empty list when any word is empty).
std::vector<std::string> missing_list(std::string_view text);

/// The sex a sex column gives: 1, M, m male; 2, F, f female; 0, x, ? and the missing-parent
/// codes unknown. False when the word is none of them.
bool read_sex(std::string_view word, const Conventions& conventions, Sex& sex);

/// Where the frequencies of a marker come from when no frequency file gives them.
enum class FrequencySource {
    kAllTyped,      ///< counted over every typed person (a man once on the X)
    kTypedFounders  ///< counted over the typed founders
};

/// One line of a text file that holds words: its number from 1 and its words.
struct TextLine {
    int number = 0;                       ///< the line number in the file
    std::vector<std::string_view> words;  ///< split at the blank bytes (kBlankBytes)
};

/// Lines kept past the next read of their file, whose words would point into text read over
/// by then: each kept line's words are copied into text of its own.
class KeptLines {
  public:
    /// Keeps a copy of line.
    void keep(const TextLine& line);
    /// The lines kept, in the order kept.
    const std::vector<TextLine>& lines() const { return lines_; }

  private:
    std::vector<TextLine> lines_;
    std::deque<std::string> text_;  // by line; a deque, so that no line's text moves
};

/// True when line, the first line of a pedigree file, whose sex column is sex_column (from 0)
/// after the two parent columns, is a line of column names, which no person line can be: the sex
/// column holds a name (two characters or more, the first a letter) that is no sex code, and the
/// parent columns no missing-parent code. Any other first line is a person line, read and
/// checked as every other.
bool column_names(const TextLine& line, std::size_t sex_column, const Conventions& conventions);

/// Told, after each block a TextFile reads, the file's path, the bytes of it read so far and
/// its size (0 when it has none, as a pipe).
using ReadProgress =
    std::function<void(const std::string& path, std::uint64_t read, std::uint64_t size)>;

/// While it lives, every TextFile opened on this thread tells progress (when set) what it
/// reads, so that each reader reports without passing it on. Scopes nest.
class ReadProgressScope {
  public:
    /// Tells progress from now on.
    explicit ReadProgressScope(const ReadProgress& progress);
    /// Tells the scope's before.
    ~ReadProgressScope();
    ReadProgressScope(const ReadProgressScope&) = delete;
    ReadProgressScope& operator=(const ReadProgressScope&) = delete;

  private:
    const ReadProgress* before_;
};

/// Tells the progress of the innermost ReadProgressScope of this thread, if any, that read bytes
/// of path's size are read: the readers of files that are no text files report through it.
void tell_read_progress(const std::string& path, std::uint64_t read, std::uint64_t size);

/// A text file handed out line by line without blank lines and comment lines (the first word
/// starts with "#"), read as LineReader reads it.
class TextFile {
  public:
    /// Opens the file; throws ReadError "FILE: cannot open: why" when it cannot.
    explicit TextFile(std::string path);
    /// The next line that holds words; false at the end. The words point into the line, which
    /// lasts until the next call. Throws ReadError at a line or an input over the limits of
    /// lines.h and when the file cannot be read.
    bool next(TextLine& line);
    /// The file's name as given.
    const std::string& path() const { return path_; }
    /// "FILE:LINE: what", the habit of every message about a line.
    std::string at(int line, std::string_view what) const;
    /// "FILE: what", for what no single line carries.
    std::string in_file(std::string_view what) const;

  private:
    std::string path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_;
    LineReader lines_;
    int number_ = 0;
};

/// The faults of a read, gathered so that the user sees them all at once, up to kMaxFaults.
class Faults {
  public:
    /// Notes "FILE:LINE: what" of file's line (0: "FILE: what", of no single line); throws
    /// ReadError, the file read no further, when kMaxFaults are noted.
    void at(const TextFile& file, int line, std::string_view what);
    /// Notes the messages of error, thrown while file's line was read; throws as at does.
    void add(const TextFile& file, int line, const ReadError& error);
    /// Notes the messages of error, thrown while line of the file at path was read (a file that
    /// is no text file: a VCF, a BCF); throws as at does.
    void add(std::string_view path, int line, const ReadError& error);
    /// How many faults are noted.
    std::size_t count() const { return faults_.size(); }
    /// Throws a ReadError of every fault noted, by line (those of no line last), and forgets
    /// them; does nothing when none is noted.
    void refuse_if_any();
    /// The faults noted, by line, followed by those of error: what a read that stopped gives.
    ReadError with(const ReadError& error);

  private:
    /// Throws ReadError when kMaxFaults are noted.
    void stop_if_full(std::string_view path) const;
    struct Fault {
        int line;
        std::string message;
    };
    std::vector<Fault> faults_;
};

}  // namespace readers

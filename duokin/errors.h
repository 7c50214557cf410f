// Fatal errors, file handles and line reads shared by every stage of duokin.
#pragma once

#include <cstdio>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace duokin {

/// The source unit name that every fatal report carries.
inline constexpr std::string_view kUnit = "duokin";

/// Longest piece that one line read takes: the size of the line buffer less its terminator.
inline constexpr std::size_t kLinePiece = 1999;

/// A fatal report on its way out: main writes it to the standard error stream and ends with
/// status 1, so every stream is flushed and closed on the way. It is written there and not at
/// the throw, so that a run with pairs in flight can finish those before it reports.
struct FatalError {
    /// The whole report, "Error on line %d of source file %s:\n %s%s\n\n" filled in.
    std::string report;
};

/// Ends the run with the report "Error on line %d of source file %s:\n %s%s\n\n" by throwing
/// FatalError.
[[noreturn]] void error_func(int line, std::string_view unit, std::string_view message,
                             std::string_view detail);

/// Writes a fatal report to the standard error stream.
void print_report(const FatalError& error);

/// error_func with the unit name of duokin and the line of the statement that calls it.
[[noreturn]] void fatal(std::string_view message, std::string_view detail = {},
                        std::source_location where = std::source_location::current());

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open C stream, closed when it goes out of scope.
using File = std::unique_ptr<std::FILE, FileCloser>;

/// Opens a file with the std::fopen mode; empty when it cannot be opened.
File open_file(const char* name, const char* mode);

/// Fatal "Could not write file <name>" when a write to the stream has failed so far.
void check_written(std::FILE* out, const char* name);

/// Closes a written file; fatal "Could not write file <name>" when a write or the close failed.
void close_written(File& out, const char* name);

/// Keeps a second duokin out of the working directory while this one runs: an exclusive lock
/// on the directory itself, which the system drops when the process ends, so no file is added
/// and a killed run leaves nothing stale. Fatal when another run holds it.
class DirectoryLock {
  public:
    DirectoryLock();
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    int fd_;
};

/// Reads the next piece of a line into piece, as fgets with a 2000-byte buffer would: at most
/// kLinePiece characters, ending after a newline. False when nothing is left to read.
bool read_piece(std::FILE* in, std::string& piece);

/// Longest LINKAGE data file copied: far beyond any real one (FASTLINK reads a few loci), so
/// that an endless source is refused before it fills the disk.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{16} << 20;

/// Copies the file source to target unchanged, line ends and all. Returns 1; a file that cannot
/// be opened or written is fatal, and so is a source longer than kMaxDataFileBytes, whose partial
/// copy is removed.
int file_copy(const char* source, const char* target);

}  // namespace duokin

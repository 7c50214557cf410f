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

/// Thrown once a fatal report has been written; main turns it into exit status 1, so every
/// stream is flushed and closed on the way out.
struct FatalError {};

/// Writes "Error on line %d of source file %s:\n %s%s\n\n" to the standard error stream and
/// ends the run with exit status 1 by throwing FatalError.
[[noreturn]] void error_func(int line, std::string_view unit, std::string_view message,
                             std::string_view detail);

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

/// Reads the next piece of a line into piece, as fgets with a 2000-byte buffer would: at most
/// kLinePiece characters, ending after a newline. False when nothing is left to read.
bool read_piece(std::FILE* in, std::string& piece);

/// Copies the file source to target unchanged, line ends and all; a line longer than one piece
/// is copied whole. Returns 1; a file that cannot be opened is fatal.
int file_copy(const char* source, const char* target);

}  // namespace duokin

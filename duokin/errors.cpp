#include "errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace duokin {

void error_func(int line, std::string_view unit, std::string_view message,
                std::string_view detail) {
    // Each text ends at a zero byte, as the "%s" of the report's format has it.
    const auto text = [](std::string_view s) { return s.substr(0, s.find('\0')); };
    FatalError error;
    error.report = "Error on line " + std::to_string(line) + " of source file ";
    error.report.append(text(unit)).append(":\n ").append(text(message)).append(text(detail));
    error.report.append("\n\n");
    throw error;
}

void print_report(const FatalError& error) {
    std::fwrite(error.report.data(), 1, error.report.size(), stderr);
}

void fatal(std::string_view message, std::string_view detail, std::source_location where) {
    error_func(static_cast<int>(where.line()), kUnit, message, detail);
}

File open_file(const char* name, const char* mode) { return File(std::fopen(name, mode)); }

void check_written(std::FILE* out, const char* name) {
    // A full disk often shows only when the buffer goes out, so it is flushed first.
    if (std::fflush(out) != 0 || std::ferror(out)) fatal("Could not write file ", name);
}

void close_written(File& out, const char* name) {
    check_written(out.get(), name);
    if (std::fclose(out.release()) != 0) fatal("Could not write file ", name);
}

DirectoryLock::DirectoryLock() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Where the system cannot lock, the run goes on unguarded, as it always could.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd_);
        fatal("Another duokin run is working in this directory");
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool read_piece(std::FILE* in, std::string& piece) {
    piece.clear();
    while (piece.size() < kLinePiece) {
        const int c = std::getc(in);
        if (c == EOF) break;
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

int file_copy(const char* source, const char* target) {
    const File in = open_file(source, "rb");
    if (!in) fatal("Could not open file: ", source);
    File out = open_file(target, "wb");
    if (!out) fatal("Could not open file: ", target);
    // Copied in blocks of bytes, so that the copy equals the source, zero bytes and all.
    std::array<char, 65536> block;
    std::size_t copied = 0;
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
        copied += got;
        if (copied > kMaxDataFileBytes) {
            out.reset();
            std::remove(target);
            fatal("A LINKAGE data file is never longer than 16 MiB; refused: ", source);
        }
        if (std::fwrite(block.data(), 1, got, out.get()) != got) {
            fatal("Could not write file ", target);
        }
    }
    close_written(out, target);
    return 1;
}

}  // namespace duokin

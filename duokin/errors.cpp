#include "errors.h"

namespace duokin {

void error_func(int line, std::string_view unit, std::string_view message,
                std::string_view detail) {
    std::fprintf(stderr, "Error on line %d of source file %.*s:\n %.*s%.*s\n\n", line,
                 static_cast<int>(unit.size()), unit.data(), static_cast<int>(message.size()),
                 message.data(), static_cast<int>(detail.size()), detail.data());
    throw FatalError{};
}

void fatal(std::string_view message, std::string_view detail, std::source_location where) {
    error_func(static_cast<int>(where.line()), kUnit, message, detail);
}

File open_file(const char* name, const char* mode) { return File(std::fopen(name, mode)); }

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
    const File out = open_file(target, "wb");
    if (!out) fatal("Could not open file: ", target);
    // Written with fwrite rather than as a C string, so that a stray zero byte is copied too.
    for (std::string piece; read_piece(in.get(), piece);) {
        std::fwrite(piece.data(), 1, piece.size(), out.get());
    }
    return 1;
}

}  // namespace duokin

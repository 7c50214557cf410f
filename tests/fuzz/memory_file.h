// The harnesses' bytes as a read stream, without touching the disk, or as a file for the
// readers that open files by name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/// A read stream over size bytes at data (an empty stream when size is 0).
inline std::FILE* memory_file(const std::uint8_t* data, std::size_t size) {
    static const char kNothing = 0;
    if (size == 0) {
        std::FILE* empty = ::fmemopen(const_cast<char*>(&kNothing), 1, "r");
        std::fgetc(empty);
        return empty;
    }
    return ::fmemopen(const_cast<std::uint8_t*>(data), size, "r");
}

/// A new file in /tmp holding text, for the caller to remove; aborts when it cannot be written.
inline std::string write_temporary(const std::string& text) {
    char name[] = "/tmp/corvane-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    return name;
}

// The harnesses' bytes as a read stream, without touching the disk.
#pragma once

#include <cstdint>
#include <cstdio>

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

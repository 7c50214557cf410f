// Drives a whole preparer run on arbitrary bytes as its typed answers. Every run ends, with
// status 0 and a parameter file, or with status 1 and nothing written to the parameter file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame.h"
#include "memory_file.h"

inline void fuzz_dialog(const prep::Variant& variant, prep::Session session,
                        const std::uint8_t* data, std::size_t size) {
    std::FILE* in = memory_file(data, size);
    char* console_text = nullptr;
    std::size_t console_size = 0;
    std::FILE* out = ::open_memstream(&console_text, &console_size);
    char* para_text = nullptr;
    std::size_t para_size = 0;
    std::FILE* para = ::open_memstream(&para_text, &para_size);

    const int status = prep::run_on_streams(variant, session, in, out, out, para);
    std::fflush(para);
    if (status != 0 && status != 1) std::abort();
    if ((status == 0) != (para_size > 0)) std::abort();

    std::fclose(in);
    std::fclose(out);
    std::fclose(para);
    std::free(console_text);
    std::free(para_text);
}

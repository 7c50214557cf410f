// Runs a preparer in-process on scripted input, catching what it prints and writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame.h"
#include "test_files.h"

namespace prep_test {

/// A stream that collects what is written to it into a string.
class MemoryStream {
  public:
    MemoryStream() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryStream() {
        std::fclose(file_);
        std::free(data_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    /// The stream to write to.
    std::FILE* file() const { return file_; }
    /// Everything written so far.
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

using test_support::input_stream;

/// What one run showed and wrote.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string para;
};

/// Runs `session` of `variant` on `input`, with the banner, as the program would.
inline RunResult run(const prep::Variant& variant, prep::Session session, std::string_view input) {
    std::FILE* in = input_stream(input);
    MemoryStream out, err, para;
    RunResult result;
    result.status = prep::run_on_streams(variant, session, in, out.file(), err.file(), para.file());
    std::fclose(in);
    result.out = out.text();
    result.err = err.text();
    result.para = para.text();
    return result;
}

/// How many times `part` stands in `text`.
inline int occurrences(const std::string& text, std::string_view part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace prep_test

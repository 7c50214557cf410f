// Test helpers for duokin: a scratch working directory, memory streams and fatal reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "errors.h"
#include "test_files.h"

namespace duokin::testing {

/// Makes a fresh directory the working directory for the life of the object.
class ScratchDir {
  public:
    ScratchDir() : home_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "duokin-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

  private:
    std::filesystem::path home_;
    std::filesystem::path dir_;
};

using test_support::read_file;
using test_support::write_file;

/// A read stream over text, closed when it goes out of scope.
inline File text_stream(const std::string& text) { return File(test_support::input_stream(text)); }

/// Runs action, which must end in a fatal report, and returns the report with the line number
/// replaced by N.
template <typename Action>
std::string fatal_report(Action action) {
    bool stopped = false;
    std::string err;
    try {
        action();
    } catch (const FatalError& error) {
        stopped = true;
        err = error.report;
    }
    EXPECT_TRUE(stopped) << "no fatal error";
    const auto at = err.find("line ");
    const auto end = err.find(' ', at + 5);
    if (at != std::string::npos && end != std::string::npos) err.replace(at + 5, end - at - 5, "N");
    return err;
}

/// The whole report that error_func writes for a message and a detail.
inline std::string report_of(const std::string& message, const std::string& detail = "") {
    return "Error on line N of source file duokin:\n " + message + detail + "\n\n";
}

}  // namespace duokin::testing

// PREFIX.log, the record of how a set of outputs was made: the program's version, the command
// line, each input file with its size, and every line the run printed, warnings and summary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace corvane {

/// The command line (argv[0] to argv[argc - 1]) as a shell reads it back: an argument that
/// holds anything but letters, digits and "-_./=:,+@%" is put in single quotes.
std::string command_text(int argc, char** argv);

/// The log of one run, written with its outputs.
class RunLog {
  public:
    /// Starts with "PROGRAM (corvane) VERSION", "command: COMMAND" and an "input: FILE, N bytes"
    /// line for each of inputs (", not a regular file" or ", cannot be read: why" when it has
    /// no size).
    RunLog(const char* program, const std::string& command, const std::vector<std::string>& inputs);

    /// Prints line, which ends in a newline, on stream and notes it.
    void print(std::FILE* stream, const std::string& line);
    /// Notes line, printed elsewhere.
    void note(const std::string& line) { text_ += line; }
    /// What is noted.
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace corvane

/*
 * Gathers the text of a run's log in memory. The constructor lays down the heading, taking each
 * input's size at that moment, and print() then appends each line it sends to a stream, so the
 * text keeps the order of the calls. command_text() makes one string of the arguments, which a
 * caller can pass as the command.
 */
#include "run_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "corvane_version.h"

namespace corvane {

namespace {

// The bytes a shell takes in an argument as they are.
constexpr std::string_view kPlainBytes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./=:,+@%";

std::string quoted(std::string_view argument) {
    // An empty argument needs quotes too: bare, it would vanish from the command line.
    if (!argument.empty() && argument.find_first_not_of(kPlainBytes) == std::string_view::npos) {
        return std::string(argument);
    }
    std::string text = "'";
    for (const char c : argument) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes them, adds an escaped
            // quote and opens them again: it's becomes 'it'\''s'.
            text += "'\\''";
        } else {
            text += c;
        }
    }
    return text + "'";
}

std::string input_line(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "input: " + path + ", cannot be read: " + std::strerror(errno) + "\n";
    }
    if (!S_ISREG(status.st_mode)) return "input: " + path + ", not a regular file\n";
    return "input: " + path + ", " + std::to_string(status.st_size) + " bytes\n";
}

}  // namespace

std::string command_text(int argc, char** argv) {
    std::string text;
    for (int k = 0; k < argc; ++k) {
        if (k > 0) text += ' ';
        text += quoted(argv[k]);
    }
    return text;
}

RunLog::RunLog(const char* program, const std::string& command,
               const std::vector<std::string>& inputs)
    : text_(std::string(program) + " (corvane) " + kVersion + "\ncommand: " + command + "\n") {
    for (const std::string& input : inputs) text_ += input_line(input);
}

void RunLog::print(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    text_ += line;
}

}  // namespace corvane

// Runs the examples of one document (README.md, or a man page's source man/<program>.1.in) and
// compares what they print with what the document shows, byte for byte.
//
// An example is a block whose first line starts with "$ ": a fenced block in Markdown, a
// ".Bd -literal" ... ".Ed" or ".EX" ... ".EE" display in a man page (roff escapes read as roff
// reads them). Every line that starts with "$ " is a command; a command goes on over the next
// lines while the shell would ask for more (an open quote, a backslash at the end of the line).
// The lines under a command, up to the next command or the end of the block, are what it prints
// on the standard output and the standard error together. A line "..." alone stands for any
// number of lines, none included.
//
// Each example runs in a fresh scratch directory that holds a copy of examples/ (as a checkout
// and the installed documentation do), its commands one after the other in one bash, with the
// programs built first on PATH, the standard input empty, LC_ALL=C, TZ=UTC, COLUMNS=80 and the
// clock at 17 December 1997, noon (faketime), the day the preparers' examples show. The place
// where the Debian package installs the documentation, /usr/share/doc/corvane, stands for the
// scratch directory.
//
// usage: doc_examples DOCUMENT EXAMPLES_DIR VERSION PROGRAM_DIR...
// (VERSION replaces @PROJECT_VERSION@ in a man page's source.) Exit status 0 when every
// example prints what the document shows, 1 when one does not, 2 for a document it cannot read.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

constexpr std::string_view kPrompt = "$ ";
constexpr std::string_view kAnyLines = "...";
constexpr std::string_view kInstalledDocs = "/usr/share/doc/corvane";
constexpr std::string_view kClock = "1997-12-17 12:00:00";
// Ends the output of one command in the run's output; no program prints it.
constexpr std::string_view kEndOfCommand = "\036\n";

// A block of a document: the number of its first line, from 1, and its lines as they read.
struct Block {
    int line = 0;
    std::vector<std::string> lines;
};

struct Command {
    int line = 0;
    std::string text;                // without the prompt, continuation lines included
    std::vector<std::string> shown;  // what the document shows it prints
};

struct Example {
    int line = 0;
    std::vector<Command> commands;
};

struct DocumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

void replace_all(std::string& text, std::string_view what, std::string_view by) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
}

// The fenced blocks of a Markdown text: a line of three or more backquotes or tildes (indented
// as in a list item or not) opens one, a line of at least as many of the same closes it.
std::vector<Block> markdown_blocks(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t indent = lines[i].find_first_not_of(' ');
        if (indent == std::string::npos || (lines[i][indent] != '`' && lines[i][indent] != '~')) {
            continue;
        }
        const char mark = lines[i][indent];
        const std::size_t length =
            std::min(lines[i].find_first_not_of(mark, indent), lines[i].size()) - indent;
        if (length < 3) continue;
        const std::string fence(length, mark);
        Block block{static_cast<int>(i) + 2, {}};
        for (++i; i < lines.size(); ++i) {
            const std::size_t at = lines[i].find_first_not_of(' ');
            if (at != std::string::npos && lines[i].compare(at, length, fence) == 0 &&
                lines[i].find_first_not_of(std::string(1, mark) + " ", at) == std::string::npos) {
                break;
            }
            const std::size_t cut = std::min(indent, lines[i].find_first_not_of(' '));
            block.lines.push_back(lines[i].substr(std::min(cut, lines[i].size())));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// One line of a literal display as roff prints it.
std::string roff_text(std::string_view line, int number) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        const std::string_view rest = line.substr(i + 1);
        static const std::pair<std::string_view, std::string_view> kEscapes[] = {
            {"e", "\\"},   {"\\", "\\"}, {"&", ""},    {"-", "-"},   {"(aq", "'"},
            {"(dq", "\""}, {"(ga", "`"}, {"(ti", "~"}, {"(ha", "^"}, {"(rs", "\\"},
        };
        bool known = false;
        for (const auto& [escape, meaning] : kEscapes) {
            if (rest.starts_with(escape)) {
                text += meaning;
                i += escape.size();
                known = true;
                break;
            }
        }
        if (!known) {
            throw DocumentError(
                "line " + std::to_string(number) +
                ": a roff escape the example test cannot read: " + std::string(line.substr(i)));
        }
    }
    return text;
}

// The literal displays of a man page's source, as roff prints them.
std::vector<Block> man_blocks(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool display = lines[i].starts_with(".Bd -literal");
        if (!display && lines[i] != ".EX") continue;
        const std::string_view end = display ? ".Ed" : ".EE";
        Block block{static_cast<int>(i) + 2, {}};
        for (++i; i < lines.size() && lines[i] != end; ++i) {
            if (lines[i].starts_with(".\\\"")) continue;
            const int number = static_cast<int>(i) + 1;
            if (lines[i].empty()) {
                throw DocumentError("line " + std::to_string(number) +
                                    ": an empty line in a literal display, which roff may join "
                                    "with the next: write \\& for it");
            }
            if (lines[i].starts_with('.') || lines[i].starts_with('\'')) {
                throw DocumentError("line " + std::to_string(number) +
                                    ": a request inside a literal display: " + lines[i]);
            }
            block.lines.push_back(roff_text(lines[i], number));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// True while the shell would ask for more: an open quote or a backslash at the very end.
bool shell_wants_more(std::string_view text) {
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
        } else if (c == '\\') {
            if (i + 1 == text.size()) return true;
            ++i;
        } else if (quote == '"') {
            if (c == '"') quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
            i = std::min(text.find('\n', i), text.size());
        }
    }
    return quote != 0;
}

std::vector<Example> examples_of(const std::vector<Block>& blocks) {
    std::vector<Example> examples;
    for (const Block& block : blocks) {
        if (block.lines.empty() || !block.lines.front().starts_with(kPrompt)) continue;
        Example example{block.line, {}};
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            const std::string& line = block.lines[i];
            if (!line.starts_with(kPrompt)) {
                example.commands.back().shown.push_back(line);
                continue;
            }
            Command command{block.line + static_cast<int>(i), line.substr(kPrompt.size()), {}};
            while (shell_wants_more(command.text) && i + 1 < block.lines.size()) {
                command.text += "\n" + block.lines[++i];
            }
            example.commands.push_back(std::move(command));
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

// Whether the printed lines are the shown ones, each "..." standing for any number of lines.
bool matches(const std::vector<std::string>& shown, const std::vector<std::string>& printed) {
    // fits[j]: the shown lines so far match the first j printed lines.
    std::vector<bool> fits(printed.size() + 1, false);
    fits[0] = true;
    for (const std::string& want : shown) {
        std::vector<bool> next(printed.size() + 1, false);
        for (std::size_t j = 0; j <= printed.size(); ++j) {
            if (want == kAnyLines) {
                next[j] = fits[j] || (j > 0 && next[j - 1]);
            } else {
                next[j] = j > 0 && fits[j - 1] && printed[j - 1] == want;
            }
        }
        fits = std::move(next);
    }
    return fits[printed.size()];
}

// What each command of the example printed, in order; fewer when the shell ended early.
std::vector<std::string> run(const Example& example, const fs::path& examples_dir,
                             const std::string& path) {
    std::string scratch_name = (fs::temp_directory_path() / "corvane-doc-XXXXXX").string();
    if (::mkdtemp(scratch_name.data()) == nullptr) throw std::runtime_error("no scratch directory");
    const fs::path scratch = scratch_name;
    const fs::path work = scratch / "work";
    fs::create_directory(work);
    fs::copy(examples_dir, work / "examples", fs::copy_options::recursive);

    std::string script;
    for (const Command& command : example.commands) {
        std::string text = command.text;
        replace_all(text, kInstalledDocs, work.string());
        script += text + "\ncorvane_status=$?; printf '\\036\\n'; (exit $corvane_status)\n";
    }
    write_file(scratch / "example.sh", script);
    const std::string shell =
        "cd " + shell_quoted(work) + " && PATH=" + shell_quoted(path) +
        ":\"$PATH\" LC_ALL=C TZ=UTC COLUMNS=80 FAKETIME_DONT_FAKE_MONOTONIC=1 "
        // faketime preloads itself ahead of the sanitizer runtime of a sanitized build.
        "ASAN_OPTIONS=verify_asan_link_order=0:\"$ASAN_OPTIONS\" faketime " +
        shell_quoted(std::string(kClock)) + " bash --noprofile --norc " +
        shell_quoted(scratch / "example.sh") + " < /dev/null > " +
        shell_quoted(scratch / "output") + " 2>&1";
    if (std::system(shell.c_str()) == -1) throw std::runtime_error("no shell to run the example");
    const std::string output = read_file(scratch / "output");
    fs::remove_all(scratch);

    std::vector<std::string> printed;
    for (std::size_t at = 0, end; (end = output.find(kEndOfCommand, at)) != std::string::npos;
         at = end + kEndOfCommand.size()) {
        printed.push_back(output.substr(at, end - at));
    }
    return printed;
}

// The printed text as lines, a missing newline at the end shown as such.
std::vector<std::string> printed_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "\\ (no newline at the end)");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

void show_lines(const char* title, const std::vector<std::string>& lines) {
    std::printf("%s\n", title);
    for (const std::string& line : lines) std::printf("  |%s\n", line.c_str());
}

// Runs one example and tells where it differs; true when it prints what is shown.
bool check(const Example& example, const std::string& name, const fs::path& examples_dir,
           const std::string& path) {
    const std::vector<std::string> printed = run(example, examples_dir, path);
    for (std::size_t i = 0; i < example.commands.size(); ++i) {
        const Command& command = example.commands[i];
        if (i >= printed.size()) {
            std::printf("%s:%d: the shell ended before `%s`\n", name.c_str(), command.line,
                        command.text.c_str());
            return false;
        }
        const std::vector<std::string> got = printed_lines(printed[i]);
        if (!matches(command.shown, got)) {
            std::printf("%s:%d: `%s` prints other lines than the document shows\n", name.c_str(),
                        command.line, command.text.c_str());
            show_lines("shown:", command.shown);
            show_lines("printed:", got);
            return false;
        }
    }
    std::printf("%s:%d: as shown (%zu commands)\n", name.c_str(), example.line,
                example.commands.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: doc_examples DOCUMENT EXAMPLES_DIR VERSION PROGRAM_DIR...\n");
        return 2;
    }
    const fs::path document = argv[1];
    const std::string name = document.filename().string();
    std::string path = fs::absolute(argv[4]).string();
    for (int i = 5; i < argc; ++i) path += ":" + fs::absolute(argv[i]).string();

    std::vector<Example> examples;
    try {
        std::string text = read_file(document);
        if (text.empty()) throw DocumentError("cannot be read, or is empty");
        const bool man_page = document.extension() == ".in" || document.extension() == ".1";
        if (man_page) replace_all(text, "@PROJECT_VERSION@", argv[3]);
        const std::vector<std::string> lines = lines_of(text);
        examples = examples_of(man_page ? man_blocks(lines) : markdown_blocks(lines));
    } catch (const DocumentError& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 2;
    }
    int differ = 0;
    for (const Example& example : examples) {
        if (!check(example, name, fs::absolute(argv[2]), path)) ++differ;
    }
    std::printf("%s: %d of %zu examples differ from what the programs print\n", name.c_str(),
                differ, examples.size());
    return differ == 0 ? 0 : 1;
}

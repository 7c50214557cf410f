// predulan at a real pseudo-terminal, answered line by line as a person types.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the terminal until `text` shows after position `from`; false when the program is gone.
bool read_until(int terminal, std::string& seen, std::size_t& from, const std::string& text) {
    // The search comes before the read because one read may bring several questions at once; the
    // next one may already be in `seen`. A question split over two reads is found too, as the
    // pieces are joined before searching again.
    while (seen.find(text, from) == std::string::npos) {
        char buffer[512];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // On Linux, reading the master side fails with EIO once the child's side is closed, so an
        // error here means the end just as 0 does.
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    // Moving past the match keeps a later step from being satisfied by text that was already
    // matched.
    from = seen.find(text, from) + text.size();
    return true;
}

void read_to_end(int terminal, std::string& seen) {
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
}

// The question the program must show, having read only the lines typed before it, and the
// line then typed.
struct Step {
    std::string question;
    std::string typed;
};

TEST(Terminal, TypedAnswersAreReadLineByLine) {
    // mkdtemp writes the directory's final name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/predulan-terminal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;

    int terminal = -1;
    // The child gets the terminal as its standard input, output and error; `terminal` is the
    // parent's end, used both to type and to read what is shown.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program writes dulan.par into its working directory, hence the change of directory
        // first; a relative PREDULAN_BIN would be looked up from there. If either call fails, the
        // child leaves with 127, which the status check below reports, and _exit keeps it from
        // running the parent's test cleanup.
        if (::chdir(dir.c_str()) == 0) ::execl(PREDULAN_BIN, "predulan", nullptr);
        ::_exit(127);
    }

    // "bmi -9" answers two questions at once: the column question follows with nothing more typed.
    const std::vector<Step> steps = {
        {"The title of this run?", "  Typed at a terminal"},
        {"How many traits you want to analyse?", "1"},
        {"Name of the #1 trait?", "bmi -9"},
        {"Which column does the #1 trait's start", "1"},
        {"How many columns does the #1 trait have", "5"},
        {"How many markers you want to analyse?", "1"},
        {"Name of the #1 marker?", "m1"},
        {"Missing value of the #1 marker?", "0"},
        {"Which column does the #1 marker's start", "7"},
        {"len>=4 means genotype", "4"},
        {"How many alleles for marker?", "1"},
        {"Name of the #1 allele?", "A"},
        {"Frequency of the #1 allele?", "1.0"},
        {"How many covariates you want to analyse?", "0"},
    };
    std::string seen;
    std::size_t from = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(read_until(terminal, seen, from, step.question))
            << "no question \"" << step.question << "\"; the terminal showed:\n"
            << seen;
        // The terminal hands input over by whole lines, so without the newline the program would
        // go on waiting.
        const std::string line = step.typed + "\n";
        ASSERT_EQ(::write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // Output is drained before waitpid, since a child blocked on a full terminal buffer would
    // never exit and the wait would not return.
    read_to_end(terminal, seen);
    ::close(terminal);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    // No step waits for this question, because the -9 typed after "bmi" has already answered it;
    // it must still have been shown.
    EXPECT_NE(seen.find("Missing value of the #1 trait?"), std::string::npos);

    std::ifstream para(dir / "dulan.par");
    std::ostringstream text;
    text << para.rdbuf();
    const std::string written = text.str();
    // The title keeps its leading blanks. What follows " (" on the first line is not compared, and
    // the check below starts after the first newline.
    EXPECT_EQ(written.substr(0, written.find(" (")), "  Typed at a terminal");
    EXPECT_EQ(written.substr(written.find('\n') + 1),
              "99999999\n"
              "    1    1    0\n"
              "bmi       -9.000000\n"
              "m1            0\n"
              "(t1,F5,t7,a4)\n"
              "\n"
              "m1            1    1\n"
              "A = 1.000000\n"
              ";\n"
              "1 = {A/A}\n"
              ";\n");
    fs::remove_all(dir);
}

}  // namespace

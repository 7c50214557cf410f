// Runs every case folder under tests/cases/<program>/<case>/ in a fresh temporary directory and
// compares what the program printed and wrote with the golden files of the case.
//
// A case folder holds:
//   input/            files copied into the working directory before the run
//   args              the program's arguments, one a line (none: no arguments)
//   stdin             the scripted standard input (none: the input is empty)
//   bin/              test doubles put first on PATH
//   doubles           (empty) put the shared test doubles of tests/doubles/ first on PATH; they
//                     note where they ran, and a successful -j run must have run every
//                     exchange in a private directory
//   faketime          the date and time the program's clock shows (run under faketime)
//   closed            descriptors, such as "1" or "0 1 2", closed when the program starts
//   setup             a shell script run in the working directory before the program, with
//                     CORVANE_SOURCE_DIR set to the top of the source tree
//   expected/stdout, expected/stderr, expected/status (default 0)
//   expected/files/   every file there must be in the working directory, byte for byte
//   expected/absent   names, one a line, that must not be in the working directory
//
// Every duokin, duoscan and duocheck case runs a second time with "-j 4" before its own
// arguments, against the same golden files: a run on several threads must not differ from the
// serial one in any byte.
// A duokin case with a file "builtin" runs twice more, with "--engine builtin" and with
// "-j 4 --engine builtin": the same console, exit status, duokin.out, exp.tmp and obs.tmp, and
// none of the LINKAGE programs' working files.
//
// In stderr, "Error on line 123 of" is compared as "Error on line N of": the number is a line of
// the program's own source, which moves whenever the code does.
//
// CORVANE_UPDATE_GOLDEN=1 rewrites stdout, stderr, status and the files already under
// expected/files/ from the run, for review with git diff.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kPrograms = {
    // clang-format off
    {"duokin", DUOKIN_BIN},
    {"prevantor", PREVANTOR_BIN},
    {"predulan", PREDULAN_BIN},
    {"preduokin", PREDUOKIN_BIN},
    {"duoscan", DUOSCAN_BIN},
    {"duocheck", DUOCHECK_BIN},
    // clang-format on
};

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

std::string mask_source_lines(std::string text) {
    constexpr std::string_view kBefore = "Error on line ";
    for (std::size_t at = text.find(kBefore); at != std::string::npos;
         at = text.find(kBefore, at + 1)) {
        const std::size_t digits = at + kBefore.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > digits && text.compare(end, 3, " of") == 0)
            text.replace(digits, end - digits, "N");
    }
    return text;
}

// One run of a case: the case folder, relative to CASES_DIR, and arguments put before the case's.
struct CaseRun {
    std::string name;
    std::vector<std::string> extra_args;
    bool builtin = false;  // compares what the builtin engine writes, no working files
};

std::vector<CaseRun> case_runs(const std::vector<std::string>& extra_args,
                               const std::string& only_program = "", bool builtin = false) {
    std::vector<CaseRun> runs;
    for (const auto& [program, binary] : kPrograms) {
        if (binary.empty() || (!only_program.empty() && program != only_program)) continue;
        const fs::path dir = fs::path(CASES_DIR) / program;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_directory() || (builtin && !fs::exists(entry.path() / "builtin"))) {
                continue;
            }
            runs.push_back({program + "/" + entry.path().filename().string(), extra_args, builtin});
        }
    }
    std::sort(runs.begin(), runs.end(),
              [](const CaseRun& a, const CaseRun& b) { return a.name < b.name; });
    return runs;
}

// Names a run by its case in test output.
void PrintTo(const CaseRun& run, std::ostream* out) {
    *out << run.name;
    for (const std::string& arg : run.extra_args) *out << " " << arg;
}

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream text(read_file(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

class GoldenCase : public ::testing::TestWithParam<CaseRun> {
  protected:
    void SetUp() override {
        case_dir_ = fs::path(CASES_DIR) / GetParam().name;
        std::string mode;
        for (const std::string& arg : GetParam().extra_args) mode += arg + "_";
        work_ = fs::temp_directory_path() / ("corvane-case-" + std::to_string(::getpid()) + "-" +
                                             mode + fs::path(GetParam().name).filename().string());
        fs::remove_all(work_);
        fs::create_directories(work_);
        if (fs::is_directory(case_dir_ / "input")) {
            fs::copy(case_dir_ / "input", work_, fs::copy_options::recursive);
        }
    }

    void TearDown() override {
        if (!HasFailure()) fs::remove_all(work_);
    }

    RunResult run_program() {
        const std::string program = GetParam().name.substr(0, GetParam().name.find('/'));
        std::string command = "cd " + shell_quoted(work_) + " && ";
        if (fs::exists(case_dir_ / "setup")) {
            command += "CORVANE_SOURCE_DIR=" + shell_quoted(SOURCE_DIR) + " sh " +
                       shell_quoted(case_dir_ / "setup") + " && ";
        }
        command += "{ ";
        if (fs::is_directory(case_dir_ / "bin")) {
            command += "PATH=" + shell_quoted(case_dir_ / "bin") + ":\"$PATH\" ";
        } else if (fs::exists(case_dir_ / "doubles")) {
            command += "PATH=" + shell_quoted(fs::path(SOURCE_DIR) / "tests/doubles") +
                       ":\"$PATH\" DOUBLES_LOG=" + shell_quoted(runs_log()) + " ";
        }
        if (fs::exists(case_dir_ / "faketime")) {
            std::string when = read_file(case_dir_ / "faketime");
            when.erase(when.find_last_not_of("\n") + 1);
            command += "faketime " + shell_quoted(when) + " ";
        }
        if (fs::exists(case_dir_ / "closed")) {
            // Closed by the shell that becomes the program, so that faketime still has them.
            std::string exec = "exec \"$@\"";
            std::istringstream descriptors(read_file(case_dir_ / "closed"));
            for (int fd = 0; descriptors >> fd;) exec += " " + std::to_string(fd) + ">&-";
            command += "sh -c " + shell_quoted(exec) + " sh ";
        }
        const fs::path in = fs::exists(case_dir_ / "stdin") ? case_dir_ / "stdin" : "/dev/null";
        const fs::path out = work_.string() + ".stdout";
        const fs::path err = work_.string() + ".stderr";
        command += shell_quoted(kPrograms.at(program));
        std::vector<std::string> args = GetParam().extra_args;
        if (fs::exists(case_dir_ / "args")) {
            for (const std::string& arg : lines_of(case_dir_ / "args")) args.push_back(arg);
        }
        for (const std::string& arg : args) command += " " + shell_quoted(arg);
        command += " <" + shell_quoted(in) + " >" + shell_quoted(out) + " 2>" + shell_quoted(err) +
                   "; echo $? >" + shell_quoted(work_.string() + ".status") + "; }";
        std::system(command.c_str());
        RunResult run{read_file(out), mask_source_lines(read_file(err)),
                      std::atoi(read_file(work_.string() + ".status").c_str())};
        fs::remove(out);
        fs::remove(err);
        fs::remove(work_.string() + ".status");
        return run;
    }

    // Compares one golden text; on a mismatch shows a short diff, or rewrites it when asked.
    void expect_same(const fs::path& golden, const std::string& actual, const std::string& what) {
        const std::string expected = fs::exists(golden) ? read_file(golden) : std::string();
        if (expected == actual) return;
        if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
            fs::create_directories(golden.parent_path());
            write_file(golden, actual);
            return;
        }
        const fs::path actual_copy = work_.string() + ".actual";
        write_file(actual_copy, actual);
        const std::string diff = "diff -u " + shell_quoted(golden) + " " +
                                 shell_quoted(actual_copy) + " | head -n 60 >&2";
        std::system(diff.c_str());
        fs::remove(actual_copy);
        ADD_FAILURE() << what << " differs from " << golden << " (working directory " << work_
                      << ")";
    }

    // Where the shared doubles note the directory each exchange ran in.
    fs::path runs_log() const { return work_.string() + ".runs"; }

    fs::path case_dir_;
    fs::path work_;
};

// What the builtin engine writes, and the LINKAGE programs' working files, which it never does.
const std::set<std::string> kBuiltinWrites = {"duokin.out", "exp.tmp", "obs.tmp"};
const std::vector<std::string> kWorkingFiles = {"pedfile.dat", "datafile.dat", "outfile.dat",
                                                "outfile.exp", "outfile.obs",  "linkage.out"};

TEST_P(GoldenCase, MatchesGoldenFiles) {
    const RunResult run = run_program();
    const fs::path expected = case_dir_ / "expected";
    expect_same(expected / "stdout", run.out, "standard output");
    expect_same(expected / "stderr", run.err, "standard error");
    expect_same(expected / "status", std::to_string(run.status) + "\n", "exit status");
    if (fs::is_directory(expected / "files")) {
        for (const auto& entry : fs::recursive_directory_iterator(expected / "files")) {
            if (!entry.is_regular_file()) continue;
            const fs::path name = fs::relative(entry.path(), expected / "files");
            if (GetParam().builtin && !kBuiltinWrites.contains(name.string())) continue;
            if (!fs::exists(work_ / name)) {
                ADD_FAILURE() << name << " was not written";
                continue;
            }
            expect_same(entry.path(), read_file(work_ / name), name.string());
        }
    }
    // A run that succeeds with -j ran every exchange in a private directory: none fell back to
    // the working directory, where the serial run would have given the same files.
    const bool with_jobs = !GetParam().extra_args.empty() && GetParam().extra_args[0] == "-j";
    if (with_jobs && run.status == 0 && fs::exists(runs_log())) {
        for (const std::string& dir : lines_of(runs_log())) {
            EXPECT_TRUE(dir.starts_with((work_ / ".duokin-jobs/").string()))
                << "an exchange ran in " << dir;
        }
    }
    fs::remove(runs_log());
    if (GetParam().builtin) {
        for (const std::string& name : kWorkingFiles) {
            EXPECT_FALSE(fs::exists(work_ / name)) << name << " written by the builtin engine";
        }
    }
    if (fs::exists(expected / "absent")) {
        for (const std::string& name : lines_of(expected / "absent")) {
            if (!name.empty()) {
                EXPECT_FALSE(fs::exists(work_ / name)) << name << " is left behind";
            }
        }
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenCase);

std::string test_name(const ::testing::TestParamInfo<CaseRun>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, ::testing::ValuesIn(case_runs({})), test_name);

INSTANTIATE_TEST_SUITE_P(Builtin, GoldenCase,
                         ::testing::ValuesIn(case_runs({"--engine", "builtin"}, "duokin", true)),
                         test_name);

INSTANTIATE_TEST_SUITE_P(BuiltinFourJobs, GoldenCase,
                         ::testing::ValuesIn(case_runs({"-j", "4", "--engine", "builtin"}, "duokin",
                                                       true)),
                         test_name);

INSTANTIATE_TEST_SUITE_P(FourJobs, GoldenCase,
                         ::testing::ValuesIn(case_runs({"-j", "4"}, "duokin")), test_name);

INSTANTIATE_TEST_SUITE_P(DuoscanFourJobs, GoldenCase,
                         ::testing::ValuesIn(case_runs({"-j", "4"}, "duoscan")), test_name);

INSTANTIATE_TEST_SUITE_P(DuocheckFourJobs, GoldenCase,
                         ::testing::ValuesIn(case_runs({"-j", "4"}, "duocheck")), test_name);

}  // namespace

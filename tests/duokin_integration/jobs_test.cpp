// duokin -j against the serial run, and the ways a run ends: a signal in the middle of a run,
// a run killed outright, a full disk, endless input, and a second run in a directory where one
// is working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fastlink_support.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using fastlink_support::Chromosome;
using fastlink_support::data_file;
using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

// A fresh directory for one test, removed afterwards.
class WorkDir {
  public:
    WorkDir() {
        std::string name = (fs::temp_directory_path() / "duokin-jobs-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
    }
    ~WorkDir() { fs::remove_all(path_); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A three-generation family of 40: two founder couples with four children each, one child of
// each marrying the other, six married-in spouses, and 22 grandchildren. Without loops. The
// founders are untyped; everyone else has a 4-allele genotype passed on by Mendel's rules from
// the founders' hidden genotypes (a fixed draw, so every run sees the same file).
std::string forty_person_family() {
    struct Person {
        int father = 0;
        int mother = 0;
        int sex = 1;
        int alleles[2] = {0, 0};
        bool typed = true;
    };
    std::vector<Person> people(1);  // ids from 1
    unsigned seed = 12345;
    const auto draw = [&seed](int range) {
        seed = seed * 1103515245U + 12345U;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
    };
    const auto founder = [&](int sex, bool typed) {
        people.push_back({0, 0, sex, {draw(4) + 1, draw(4) + 1}, typed});
        return static_cast<int>(people.size()) - 1;
    };
    const auto child = [&](int father, int mother, int sex) {
        const Person& f = people[father];
        const Person& m = people[mother];
        people.push_back({father, mother, sex, {f.alleles[draw(2)], m.alleles[draw(2)]}, true});
        return static_cast<int>(people.size()) - 1;
    };
    std::vector<std::pair<int, int>> couples;
    for (int family = 0; family < 2; ++family) {
        const int father = founder(1, false);
        const int mother = founder(2, false);
        for (int k = 0; k < 4; ++k) couples.push_back({father, mother});
    }
    std::vector<int> second(8);
    for (int k = 0; k < 8; ++k) second[k] = child(couples[k].first, couples[k].second, 1 + k % 2);
    // Child 0 of the first family (a son) marries child 5 of the second (a daughter); the
    // others but two marry into the family from outside.
    std::vector<std::pair<int, int>> parents = {{second[0], second[5]}};
    for (int k : {1, 2, 3, 4, 6, 7}) {
        const int spouse = founder(people[second[k]].sex == 1 ? 2 : 1, true);
        parents.push_back(people[second[k]].sex == 1 ? std::pair{second[k], spouse}
                                                     : std::pair{spouse, second[k]});
    }
    for (std::size_t k = 0; people.size() < 41; k = (k + 1) % parents.size()) {
        child(parents[k].first, parents[k].second, 1 + draw(2));
    }

    // The linked layout: first child, next paternal and next maternal sib, in file order.
    const int n = static_cast<int>(people.size()) - 1;
    std::ostringstream out;
    for (int id = 1; id <= n; ++id) {
        const Person& p = people[id];
        int first_child = 0, next_patsib = 0, next_matsib = 0;
        for (int other = n; other >= 1; --other) {
            if (people[other].father == id || people[other].mother == id) first_child = other;
            if (other > id && p.father != 0 && people[other].father == p.father)
                next_patsib = other;
            if (other > id && p.mother != 0 && people[other].mother == p.mother)
                next_matsib = other;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%2d %2d %2d %2d %2d %2d %2d %2d  0  1  %d %d  Ped: 1\n",
                      1, id, p.father, p.mother, first_child, next_patsib, next_matsib, p.sex,
                      p.typed ? p.alleles[0] : 0, p.typed ? p.alleles[1] : 0);
        out << line;
    }
    return out.str();
}

std::string run_in(const fs::path& dir, const std::string& args,
                   const std::string& environment = "") {
    const std::string command = "cd " + shell_quoted(dir) + " && " + environment + " " +
                                shell_quoted(DUOKIN_BIN) + " " + args +
                                " > console.out 2> console.err; echo $? > status";
    std::system(command.c_str());
    return read_file(dir / "status");
}

// Every file a run leaves, by name, with its content.
std::vector<std::pair<std::string, std::string>> files_in(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DuokinJobs, EightJobsLeaveWhatTheSerialRunLeaves) {
    REQUIRE_FASTLINK();
    const std::string pedigree = forty_person_family();
    WorkDir serial;
    WorkDir parallel;
    for (const WorkDir* dir : {&serial, &parallel}) {
        write_file(dir->path() / "exp.dat", data_file(1, Chromosome::kAutosome));
        write_file(dir->path() / "obs.dat", data_file(4, Chromosome::kAutosome));
        write_file(dir->path() / "duokin.ped", pedigree);
    }
    EXPECT_EQ(run_in(serial.path(), ""), "0\n") << read_file(serial.path() / "console.err");
    EXPECT_EQ(run_in(parallel.path(), "-j 8"), "0\n");
    const std::string report = read_file(serial.path() / "duokin.out");
    EXPECT_NE(report.find("#IND in PED:    40"), std::string::npos) << report;
    EXPECT_NE(report.find("39 40 :"), std::string::npos);
    EXPECT_EQ(files_in(parallel.path()), files_in(serial.path()));
}

TEST(DuokinJobs, FindTheProgramsOnARelativeSearchPathAsTheSerialRunDoes) {
    const std::string cases = std::string(SOURCE_DIR) + "/tests/cases/duokin/two-pedigrees/input";
    WorkDir serial;
    WorkDir parallel;
    for (const WorkDir* dir : {&serial, &parallel}) {
        fs::copy(cases, dir->path());
        fs::copy(std::string(SOURCE_DIR) + "/tests/doubles", dir->path() / "programs");
        // mlink notes where it ran, outside the files compared.
        write_file(dir->path() / "programs/mlink",
                   "#!/bin/sh\npwd >> \"$RUNS\"\n" +
                       read_file(std::string(SOURCE_DIR) + "/tests/doubles/mlink"));
    }
    const fs::path runs = parallel.path().string() + ".runs";
    const std::string environment = "RUNS=" + shell_quoted(runs) + " PATH=programs:\"$PATH\"";
    EXPECT_EQ(run_in(serial.path(), "", environment), "0\n");
    EXPECT_EQ(run_in(parallel.path(), "-j 2", environment), "0\n");
    EXPECT_EQ(files_in(parallel.path()), files_in(serial.path()));
    // Every pair ran in a private directory: none had to be run again in the working one.
    const std::string where = read_file(runs);
    fs::remove(runs);
    EXPECT_NE(where.find("/.duokin-jobs/"), std::string::npos) << where;
    EXPECT_EQ(where.find(parallel.path().string() + "\n"), std::string::npos) << where;
}

// Stand-ins for unknown and mlink that take long enough to be caught running.
fs::path slow_doubles(const fs::path& dir) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    for (const char* name : {"unknown", "mlink"}) {
        write_file(bin / name, "#!/bin/sh\nexec sleep 30\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    return bin;
}

// The processes whose working directory lies inside dir.
std::vector<std::string> processes_inside(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd.string().starts_with(dir.string() + "/")) {
            found.push_back(entry.path().filename().string() + " in " + cwd.string());
        }
    }
    return found;
}

bool wait_until(const auto& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(DuokinJobs, ASignalStopsEverythingAndLeavesNoPrivateDirectory) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        WorkDir work;
        write_file(work.path() / "exp.dat", "exp\n");
        write_file(work.path() / "obs.dat", "obs\n");
        write_file(work.path() / "duokin.ped", forty_person_family());
        const std::string path = slow_doubles(work.path()).string() + ":" + std::getenv("PATH");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::chdir(work.path().c_str());
            ::setenv("PATH", path.c_str(), 1);
            ::freopen("/dev/null", "w", stdout);
            ::execl(DUOKIN_BIN, "duokin", "-j", "3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const fs::path jobs = work.path() / ".duokin-jobs";
        ASSERT_TRUE(wait_until([&] { return processes_inside(jobs).size() >= 3; }))
            << "the LINKAGE stand-ins never ran";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(fs::exists(jobs));
        EXPECT_TRUE(wait_until([&] { return processes_inside(work.path()).empty(); }))
            << processes_inside(work.path()).front();
    }
}

TEST(DuokinJobs, ASecondRunInTheSameDirectoryRefusesAtOnce) {
    WorkDir work;
    write_file(work.path() / "exp.dat", "exp\n");
    write_file(work.path() / "obs.dat", "obs\n");
    write_file(work.path() / "duokin.ped", "");
    // The lock a running duokin holds: on the directory itself.
    const int held = ::open(work.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    for (const char* args : {"", "-j 4"}) {
        EXPECT_EQ(run_in(work.path(), args), "1\n");
        const std::string err = read_file(work.path() / "console.err");
        EXPECT_NE(err.find(" Another duokin run is working in this directory\n\n"),
                  std::string::npos)
            << err;
        EXPECT_FALSE(fs::exists(work.path() / "exp.tmp"));
        EXPECT_FALSE(fs::exists(work.path() / "duokin.out"));
    }
    ::close(held);
    EXPECT_EQ(run_in(work.path(), ""), "0\n");
}

// The data files of the shared doubles: the expected case gives sibs' sharing, the observed
// one two alleles shared.
constexpr const char* kSibsData =
    "sibs\nHOMOZYGOTE CARRIER   :  0.25000\nHETEROZYGOTE CARRIER :  0.50000\n"
    "NORMAL               :  0.25000\n";
constexpr const char* kIbd2Data =
    "ibd2\nHOMOZYGOTE CARRIER   :  1.00000\nHETEROZYGOTE CARRIER :  0.00000\n"
    "NORMAL               :  0.00000\n";

// Pedigree ped of n unrelated persons.
std::string unrelated(int ped, int n) {
    std::string lines;
    for (int id = 1; id <= n; ++id) {
        char line[80];
        std::snprintf(line, sizeof line, "%2d %2d  0  0  0  0  0  1  0  1  1 2  Ped: %d\n", ped, id,
                      ped);
        lines += line;
    }
    return lines;
}

// The report block of a two-person pedigree run with kSibsData and kIbd2Data.
std::string two_person_block(int ped) {
    return "PED#:  " + std::string(ped < 10 ? "   " : "  ") + std::to_string(ped) +
           "  #IND in PED:     2\n\nPair IDs  p[0]  p[1]  p[2]  kinship\n"
           "-----------------------------------\n 1  2 :  0.000 0.000 1.000   0.500\n";
}

void write_data_files(const fs::path& dir) {
    write_file(dir / "exp.dat", kSibsData);
    write_file(dir / "obs.dat", kIbd2Data);
}

std::string shared_doubles() { return std::string(SOURCE_DIR) + "/tests/doubles"; }

// Starts duokin in dir, its own process group's leader as at a terminal, with PATH as given,
// DUOKIN_PID set to its process id and the console in console.out and console.err; in_child
// runs in the child before duokin starts.
pid_t start_duokin(const fs::path& dir, const std::vector<std::string>& args,
                   const std::string& path, const std::function<void()>& in_child = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("DUOKIN_PID", std::to_string(::getpid()).c_str(), 1);
    if (!::freopen("console.out", "w", stdout) || !::freopen("console.err", "w", stderr)) {
        ::_exit(127);
    }
    if (in_child) in_child();
    std::vector<char*> argv = {const_cast<char*>("duokin")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(DUOKIN_BIN, argv.data());
    ::_exit(127);
}

// The wait status of a started duokin; one that has not ended after a minute is killed and
// gives -1, so that a run that never ends fails its test rather than hanging it.
int wait_for(pid_t pid) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// The processes working in dir or below it.
std::vector<std::string> processes_in(const fs::path& dir) {
    std::vector<std::string> found = processes_inside(dir);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        if (fs::read_symlink(entry.path() / "cwd", error) == dir && !error) {
            found.push_back(entry.path().filename().string() + " in " + dir.string());
        }
    }
    return found;
}

const std::vector<std::vector<std::string>> kSerialAndJobs = {{}, {"-j", "2"}};

std::string described(const std::vector<std::string>& args) {
    return args.empty() ? "serial run" : "duokin -j 2";
}

// Ctrl-C at the terminal, SIGTERM or SIGHUP while mlink runs: the run stops as the serial
// program never did (it ignored SIGINT while a program ran, and a SIGTERM left mlink running
// with exp.tmp standing as datafile.dat). Whatever the mode, the working copies are back under
// their own names, no half output stays, nothing runs on, duokin.out holds whole blocks only,
// and duokin ends by the signal.
TEST(DuokinJobs, AStopSignalDuringALinkageRunLeavesTheWorkingFilesSound) {
    for (const auto& args : kSerialAndJobs) {
        for (const auto& [signal, name] :
             {std::pair{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}}) {
            SCOPED_TRACE(described(args) + ", SIG" + name);
            WorkDir work;
            write_data_files(work.path());
            write_file(work.path() / "duokin.ped", unrelated(1, 2) + unrelated(2, 2));
            const fs::path bin = work.path() / "bin";
            fs::create_directory(bin);
            fs::copy(shared_doubles() + "/unknown", bin / "unknown");
            // At the second pedigree: half an output, the signal to duokin's process group (as
            // the terminal sends Ctrl-C), and a run that goes on until it is stopped.
            write_file(bin / "mlink",
                       "#!/bin/sh\nif grep -q '^ 2 ' pedfile.dat; then\n"
                       "  head -n 2 datafile.dat | tail -n 1 > outfile.dat\n"
                       "  kill -s " +
                           std::string(name) +
                           " -- -\"$DUOKIN_PID\"\n"
                           "  exec sleep 60\nfi\nexec " +
                           shell_quoted(shared_doubles() + "/mlink") + "\n");
            fs::permissions(bin / "mlink", fs::perms::owner_all);
            const pid_t pid =
                start_duokin(work.path(), args, bin.string() + ":" + std::getenv("PATH"));
            const int status = wait_for(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(read_file(work.path() / "exp.tmp"), kSibsData);
            EXPECT_EQ(read_file(work.path() / "obs.tmp"), kIbd2Data);
            for (const char* gone : {"datafile.dat", "outfile.dat", ".duokin-jobs"}) {
                EXPECT_FALSE(fs::exists(work.path() / gone)) << gone;
            }
            const std::string report = read_file(work.path() / "duokin.out");
            if (args.empty()) {
                EXPECT_EQ(report, two_person_block(1));
            } else {
                EXPECT_TRUE(report.empty() || report == two_person_block(1)) << report;
            }
            EXPECT_TRUE(wait_until([&] { return processes_in(work.path()).empty(); }))
                << processes_in(work.path()).front();
        }
    }
}

// A run killed outright: its -j children keep neither the directory lock nor their LINKAGE
// programs, and nothing of a serial run's programs runs on either (the shell's own child, which
// no signal to the shell reaches, included); they all die with duokin. Only the hidden directory
// of -j stays, and the next run removes it.
TEST(DuokinJobs, EverythingDiesWithARunKilledOutrightAndTheNextRunClearsUp) {
    for (const auto& args : kSerialAndJobs) {
        SCOPED_TRACE(described(args));
        WorkDir work;
        write_file(work.path() / "exp.dat", "exp\n");
        write_file(work.path() / "obs.dat", "obs\n");
        write_file(work.path() / "duokin.ped", forty_person_family());
        const fs::path bin = work.path() / "bin";
        fs::create_directory(bin);
        const fs::path started = work.path() / "started";
        write_file(bin / "unknown", "#!/bin/sh\ntouch " + shell_quoted(started) + "\nsleep 30\n");
        fs::permissions(bin / "unknown", fs::perms::owner_all);
        const pid_t pid = start_duokin(work.path(), args, bin.string() + ":" + std::getenv("PATH"));
        ASSERT_TRUE(wait_until([&] { return fs::exists(started); }))
            << "the LINKAGE stand-in never ran";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_TRUE(wait_until([&] { return processes_in(work.path()).empty(); }))
            << processes_in(work.path()).front();
        const int dir = ::open(work.path().c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_EQ(::flock(dir, LOCK_EX | LOCK_NB), 0) << "a child still holds the directory lock";
        ::close(dir);
        EXPECT_EQ(fs::exists(work.path() / ".duokin-jobs"), !args.empty());

        write_data_files(work.path());
        write_file(work.path() / "duokin.ped", unrelated(1, 2));
        EXPECT_EQ(run_in(work.path(), "", "PATH=" + shell_quoted(shared_doubles()) + ":\"$PATH\""),
                  "0\n")
            << read_file(work.path() / "console.err");
        EXPECT_FALSE(fs::exists(work.path() / ".duokin-jobs"));
    }
}

// Gives a FIFO's writing end once duokin has opened the FIFO for reading: -1 after a minute.
int open_when_read(const fs::path& fifo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > deadline) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A pedigree file that sends nothing (a FIFO whose writer is silent): SIGTERM ends the run
// while it waits to read, with -j too, which used to act on signals only while it waited for
// its children.
TEST(DuokinJobs, AStopSignalEndsARunWaitingForItsPedigreeFile) {
    for (const auto& args : kSerialAndJobs) {
        SCOPED_TRACE(described(args));
        WorkDir work;
        write_data_files(work.path());
        ASSERT_EQ(::mkfifo((work.path() / "duokin.ped").c_str(), 0644), 0);
        const pid_t pid = start_duokin(work.path(), args, std::getenv("PATH"));
        const int writer = open_when_read(work.path() / "duokin.ped");
        ASSERT_GE(writer, 0) << "duokin never opened its pedigree file";
        // With -j the pool, made after the pedigree file is opened, is there before the signal.
        if (!args.empty()) {
            ASSERT_TRUE(wait_until([&] { return fs::exists(work.path() / ".duokin-jobs"); }));
        }
        ::kill(pid, SIGTERM);
        const int status = wait_for(pid);
        ::close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_FALSE(fs::exists(work.path() / ".duokin-jobs"));
    }
}

// A person line and then blanks without end (from a FIFO): reading stops at the limit of a
// line, the pedigree before the over-long line is reported, and the line is refused.
TEST(DuokinJobs, EndlessBlanksAfterAPersonLineAreRefusedAtTheLimit) {
    for (const auto& args : kSerialAndJobs) {
        SCOPED_TRACE(described(args));
        WorkDir work;
        write_data_files(work.path());
        const fs::path fifo = work.path() / "duokin.ped";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            const int out = ::open(fifo.c_str(), O_WRONLY);
            const std::string lines = unrelated(1, 2);
            if (::write(out, lines.data(), lines.size()) < 0) ::_exit(1);
            const std::string blanks(4096, ' ');
            while (::write(out, blanks.data(), blanks.size()) > 0) {
            }
            ::_exit(0);
        }
        const pid_t pid =
            start_duokin(work.path(), args, shared_doubles() + ":" + std::getenv("PATH"));
        const int status = wait_for(pid);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(
            read_file(work.path() / "console.err")
                .find(" Line longer than 1999 characters:\n" + std::string(80, ' ') + "...\n"),
            std::string::npos)
            << read_file(work.path() / "console.err");
        EXPECT_EQ(read_file(work.path() / "duokin.out"), two_person_block(1));
    }
}

// A disk that fills up in the middle of the second pedigree's block (a file size limit stands
// in for it): the part of the block that was written is cut off again, so duokin.out holds the
// first block whole and nothing of the second.
TEST(DuokinJobs, AFullDiskLeavesOnlyWholeBlocks) {
    // The first block (148 bytes) fits, the second (a pedigree of 8, 1174 bytes) does not; every
    // other file the run writes stays below the limit.
    constexpr rlim_t kLimit = 1024;
    for (const auto& args : kSerialAndJobs) {
        SCOPED_TRACE(described(args));
        WorkDir work;
        write_data_files(work.path());
        write_file(work.path() / "duokin.ped", unrelated(1, 2) + unrelated(2, 8));
        const pid_t pid =
            start_duokin(work.path(), args, shared_doubles() + ":" + std::getenv("PATH"), [] {
                const rlimit limit{kLimit, kLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // A write past the limit fails, as on a full disk.
                ::signal(SIGXFSZ, SIG_IGN);
            });
        const int status = wait_for(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(read_file(work.path() / "console.err").find(" Could not write file duokin.out\n"),
                  std::string::npos)
            << read_file(work.path() / "console.err");
        EXPECT_EQ(read_file(work.path() / "duokin.out"), two_person_block(1));
    }
}

}  // namespace

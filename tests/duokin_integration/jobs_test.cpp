// duokin -j against the serial run, and the ways a run ends: a signal in the middle of a run,
// and a second run in a directory where one is working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

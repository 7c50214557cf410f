// preduokin run with a stand-in between it and the C library that fails a rename or raises a
// signal at a chosen call: the four files are afterwards either all new or all as they were, and
// no temporary is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using test_support::write_file;

const std::vector<std::string> kOutputs = {"duokin.ped", "exp.dat", "obs.dat", "duokin.key"};

struct Outcome {
    int status = -1;
    std::string err;
};

class Interposed : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "preduokin-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
        write_file(dir_ / "ped.txt",
                   "f dad 0 0 1 1 1 2\nf mum 0 0 2 1 3 4\nf kid dad mum 2 1 1 3\n");
        fs::create_directory(dir_ / "new");
        fs::copy_file(dir_ / "ped.txt", dir_ / "new/ped.txt");
        ASSERT_EQ(run_in(dir_ / "new", "").status, 0);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // Runs preduokin in dir with the fault planned ("" for none); a signal's end reads 128 + it.
    Outcome run_in(const fs::path& dir, const std::string& plan) {
        std::string command = "cd " + shell_quoted(dir) + " && ";
        if (!plan.empty()) {
            // The sanitizers' runtime need not come first when the stand-in is preloaded.
            command +=
                "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                "LD_PRELOAD=" +
                shell_quoted(INTERPOSE_LIB) + " CORVANE_TEST_FAULT=" + shell_quoted(plan) + " ";
        }
        command += shell_quoted(PREDUOKIN_BIN) + " ped.txt 2>" + shell_quoted(dir_ / "err") +
                   "; echo $? >" + shell_quoted(dir_ / "status");
        std::system(command.c_str());
        return {std::atoi(read_file(dir_ / "status").c_str()), read_file(dir_ / "err")};
    }

    void write_old_set() {
        for (const std::string& name : kOutputs) write_file(dir_ / name, "old " + name + "\n");
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name != "new" && name != "err" && name != "status") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void expect_old_set() {
        EXPECT_EQ(entries(), (std::vector<std::string>{"duokin.key", "duokin.ped", "exp.dat",
                                                       "obs.dat", "ped.txt"}));
        for (const std::string& name : kOutputs) {
            EXPECT_EQ(read_file(dir_ / name), "old " + name + "\n") << name;
        }
    }

    void expect_new_set() {
        EXPECT_EQ(entries(), (std::vector<std::string>{"duokin.key", "duokin.ped", "exp.dat",
                                                       "obs.dat", "ped.txt"}));
        for (const std::string& name : kOutputs) {
            EXPECT_EQ(read_file(dir_ / name), read_file(dir_ / "new" / name)) << name;
        }
    }

    fs::path dir_;
};

TEST_F(Interposed, ALastRenameThatFailsPutsTheOldSetBack) {
    write_old_set();
    const Outcome run = run_in(dir_, "rename 4 EIO");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\npreduokin: cannot rename duokin.key."), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(" to duokin.key: Input/output error\n")) << run.err;
    expect_old_set();
}

TEST_F(Interposed, ALastRenameThatFailsRemovesTheNewFilesWhereThereWereNone) {
    EXPECT_EQ(run_in(dir_, "rename 4 EIO").status, 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"ped.txt"});
}

// Where an old file cannot be kept as a second link, it is moved aside, and removed once the set
// is whole.
TEST_F(Interposed, AnOldFileThatCannotBeLinkedIsMovedAside) {
    write_old_set();
    EXPECT_EQ(run_in(dir_, "link 1 EPERM").status, 0);
    expect_new_set();
    write_old_set();
    EXPECT_EQ(run_in(dir_, "link 4 EPERM").status, 0);
    expect_new_set();
}

TEST_F(Interposed, ASignalWhileWritingRemovesTheTemporariesAndEndsTheRun) {
    write_old_set();
    EXPECT_EQ(run_in(dir_, "fwrite 2 15").status, 128 + 15);
    expect_old_set();
    EXPECT_EQ(run_in(dir_, "fwrite 4 2").status, 128 + 2);
    expect_old_set();
}

TEST_F(Interposed, ASignalWhileRenamingWaitsUntilTheSetIsWhole) {
    write_old_set();
    EXPECT_EQ(run_in(dir_, "rename 2 2").status, 128 + 2);
    expect_new_set();
}

}  // namespace

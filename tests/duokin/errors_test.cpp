/*
 * Exercises the error reports, the piecewise line reader and the file copy. The error tests catch
 * the FatalError that a failing call throws and compare its text, since the report travels inside
 * the exception until print_report writes it to the standard error stream. The copy tests use
 * relative file names inside a ScratchDir, so that object has to exist before the first write.
 */
#include "errors.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace duokin {
namespace {

using testing::fatal_report;
using testing::read_file;
using testing::report_of;
using testing::ScratchDir;
using testing::write_file;

TEST(ErrorFunc, CarriesTheFixedReportToTheStandardErrorStream) {
    try {
        error_func(42, "duokin", "Could not open file: ", "exp.dat");
        ADD_FAILURE() << "error_func returned";
    } catch (const FatalError& error) {
        ::testing::internal::CaptureStderr();
        print_report(error);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Error on line 42 of source file duokin:\n Could not open file: exp.dat\n\n");
    }
}

TEST(ErrorFunc, FatalReportsTheLineOfItsCaller) {
    // The 2 is the distance from this line to the fatal call, so a line added or removed between
    // them breaks the test.
    const int line = __LINE__ + 2;
    try {
        fatal("Out of memory");
    } catch (const FatalError& error) {
        EXPECT_EQ(error.report, "Error on line " + std::to_string(line) +
                                    " of source file duokin:\n Out of memory\n\n");
    }
}

TEST(ReadPiece, SplitsLongLinesAndKeepsLineEnds) {
    const std::string long_line(2500, 'x');
    const File in = testing::text_stream(long_line + "\nshort\r\nlast");
    std::string piece;
    ASSERT_TRUE(read_piece(in.get(), piece));
    // A piece holds at most 1999 characters: the 2500 x's come back as 1999, then 501 with their
    // newline.
    EXPECT_EQ(piece, std::string(1999, 'x'));
    ASSERT_TRUE(read_piece(in.get(), piece));
    EXPECT_EQ(piece, std::string(501, 'x') + "\n");
    ASSERT_TRUE(read_piece(in.get(), piece));
    EXPECT_EQ(piece, "short\r\n");
    ASSERT_TRUE(read_piece(in.get(), piece));
    EXPECT_EQ(piece, "last");
    EXPECT_FALSE(read_piece(in.get(), piece));
}

TEST(FileCopy, CopiesEveryByte) {
    ScratchDir dir;
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and what follows it; a plain literal would end there.
    const std::string text = "first\n"s + std::string(5000, 'y') + "\nzero\0byte\nno newline"s;
    for (const std::string& source : {std::string(), text}) {
        write_file("exp.dat", source);
        // The longer old content would leave a tail behind if the target were not truncated.
        write_file("exp.tmp", "an older copy, longer than the new one");
        EXPECT_EQ(file_copy("exp.dat", "exp.tmp"), 1);
        EXPECT_EQ(read_file("exp.tmp"), source);
    }
}

TEST(FileCopy, NamesTheFileThatCannotBeOpened) {
    ScratchDir dir;
    EXPECT_EQ(fatal_report([] { file_copy("exp.dat", "exp.tmp"); }),
              report_of("Could not open file: ", "exp.dat"));
    // A missing source must be noticed before the target is created.
    EXPECT_FALSE(std::filesystem::exists("exp.tmp"));

    write_file("obs.dat", "data\n");
    std::filesystem::create_directory("obs.tmp");
    EXPECT_EQ(fatal_report([] { file_copy("obs.dat", "obs.tmp"); }),
              report_of("Could not open file: ", "obs.tmp"));
}

}  // namespace
}  // namespace duokin

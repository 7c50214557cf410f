/*
 * Carries a run from the command line to an exit status. preparer_main sorts out the arguments and
 * hands a plain run to run_preparer, which secures the standard descriptors, creates the parameter
 * file and passes it to run_on_streams for the banner and the session. A Stop thrown by the
 * session becomes a message and a status there. Write errors are looked for at the flush and again
 * at the close, because buffered output can fail at either.
 */
#include "frame.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "corvane_version.h"
#include "standard_descriptors.h"

namespace prep {

namespace {

// Closes the file when an exception other than Stop leaves the run; otherwise run_preparer closes
// it by hand to see the result.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void report(const Variant& variant, std::FILE* err, const std::string& message) {
    if (message.empty()) return;
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(variant.name.size()), variant.name.data(),
                 message.c_str());
}

// A parameter file that could not be written whole must not end the run as a success.
std::string write_failure(const Variant& variant) {
    return printf_text("could not write the parameter file %s", variant.para_file);
}

void print_usage(const Variant& variant, std::FILE* out) {
    std::fprintf(out, "usage: %.*s [--help | --version]\n", static_cast<int>(variant.name.size()),
                 variant.name.data());
}

void print_help(const Variant& variant, std::FILE* out) {
    print_usage(variant, out);
    std::fputc('\n', out);
    std::fwrite(variant.help_text.data(), 1, variant.help_text.size(), out);
    std::fprintf(out,
                 "\n"
                 "  --help     print this help and exit\n"
                 "  --version  print the version and exit\n");
}

}  // namespace

void PrintTitle(const Variant& variant, std::FILE* out) {
    std::fwrite(variant.program_line.data(), 1, variant.program_line.size(), out);
    std::fprintf(out, "\tCORVANE:\tCorvane Package\n");
    std::fprintf(out, "\tRevision %s (%s)\n", variant.revision, variant.revision_date);
    std::fprintf(out, "\tCopyright (c) the Corvane developers.\n");
    std::fprintf(out, "\tReleased under the MIT licence, without any warranty.\n\n\n");
}

// Belongs before the questions for numbers and words: those leave their newline in the input, and
// a line read after them would stop at it and give an empty title.
std::string GetTitle(Console& console) {
    return ask_line(console, "\n\n The title of this run?(no more than 70 characters)\n",
                    kTitleLength);
}

void GetVariables(Console& console, const Variant& variant, VariableTables& tables) {
    GetTMCInfo(console, variant, kTrait, tables);
    GetTMCInfo(console, variant, kMarker, tables);
    GetTMCInfo(console, variant, kCovariate, tables);
}

int run_on_streams(const Variant& variant, Session session, std::FILE* in, std::FILE* out,
                   std::FILE* err, std::FILE* fp_para) {
    PrintTitle(variant, out);
    Console console{Scanner(in), out};
    try {
        session(console, fp_para);
    } catch (const Stop& stop) {
        // Brings the dialog out before the message, so the two appear in order when both streams
        // share a terminal.
        std::fflush(out);
        report(variant, err, stop.what());
        return stop.status();
    }
    std::fflush(out);
    // The flush shows a failure of the last buffer, ferror one of an earlier write.
    if (std::fflush(fp_para) != 0 || std::ferror(fp_para)) {
        report(variant, err, write_failure(variant));
        return 1;
    }
    return 0;
}

int run_preparer(const Variant& variant, Session session, std::FILE* in, std::FILE* out,
                 std::FILE* err) {
    // Must come before the file is opened: a new file gets the lowest free descriptor, so with
    // descriptor 1 closed the parameter file would receive the questions.
    if (!corvane::open_standard_descriptors()) {
        report(variant, err,
               printf_text("cannot open /dev/null for a closed standard stream: %s",
                           std::strerror(errno)));
        return 1;
    }
    // Mode "w" empties an existing file at once, before the first question is asked.
    std::unique_ptr<std::FILE, CloseFile> fp_para(std::fopen(variant.para_file, "w"));
    if (!fp_para) {
        std::fprintf(err, "can't open parameter file %s \n", variant.para_file);
        return 1;
    }
    const int status = run_on_streams(variant, session, in, out, err, fp_para.get());
    // release() keeps the deleter from closing the file a second time. A failed close changes the
    // result only of a run that had succeeded; a stop keeps its own status and message.
    if (std::fclose(fp_para.release()) != 0 && status == 0) {
        report(variant, err, write_failure(variant));
        return 1;
    }
    return status;
}

int preparer_main(const Variant& variant, Session session, std::span<char* const> args,
                  std::FILE* in, std::FILE* out, std::FILE* err) {
    if (args.empty()) return run_preparer(variant, session, in, out, err);
    // An option counts only when it stands alone: "--help --version" prints the usage and returns
    // 2.
    const std::string_view only = args.size() == 1 ? args[0] : "";
    if (only == "--help") {
        print_help(variant, out);
    } else if (only == "--version") {
        std::fprintf(out, "%.*s (corvane) %s\n", static_cast<int>(variant.name.size()),
                     variant.name.data(), corvane::kVersion);
    } else {
        print_usage(variant, err);
        return 2;
    }
    // A full disk or a closed pipe must not pass for a printed help.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        report(variant, err, "could not write the standard output");
        return 1;
    }
    return 0;
}

}  // namespace prep

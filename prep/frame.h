// The frame both preparers share: parameter file, banner, title question and the run's end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "scanner.h"
#include "variables.h"
#include "variant.h"

namespace prep {

/// Longest run title kept: the field holds 79 characters.
inline constexpr std::size_t kTitleLength = 79;

/// The answers every preparer collects.
struct SharedAnswers {
    /// The run title as typed, cut to kTitleLength characters.
    std::string title_str;
    /// The traits, markers and covariates.
    VariableTables tables;
};

/// A program's own part of a run: its whole dialog, then its parameter file written to fp_para.
using Session = void (*)(Console& console, std::FILE* fp_para);

/// Writes the banner: the program line, the package and revision lines and the rights notice.
void PrintTitle(const Variant& variant, std::FILE* out);

/// Asks the run title and reads it as the rest of the line, blanks included.
std::string GetTitle(Console& console);

/// Asks about the traits, then the markers, then the covariates.
void GetVariables(Console& console, const Variant& variant, VariableTables& tables);

/// Runs a whole preparer on given streams: banner, dialog and writer; a stop is reported on
/// `err` and its status returned, else 0 (1 when the parameter stream took a write error).
int run_on_streams(const Variant& variant, Session session, std::FILE* in, std::FILE* out,
                   std::FILE* err, std::FILE* fp_para);

/// Runs a whole preparer in the current directory: opens /dev/null on a closed descriptor 0, 1
/// or 2 and creates the variant's parameter file first, then as run_on_streams; returns the
/// process's exit status.
int run_preparer(const Variant& variant, Session session, std::FILE* in, std::FILE* out,
                 std::FILE* err);

/// Runs a preparer as its process's main, given the arguments after the program name: none runs
/// it as run_preparer; "--help" or "--version" alone prints that on `out` and returns 0; anything
/// else prints the usage on `err` and returns 2. Only a run creates the parameter file.
int preparer_main(const Variant& variant, Session session, std::span<char* const> args,
                  std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace prep

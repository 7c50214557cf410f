// The standard streams' descriptors 0, 1 and 2, made sure of before a program opens any file.
#pragma once

namespace corvane {

/// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the
/// program opens later takes a standard stream's place (a parameter file on descriptor 1 would
/// receive the questions); false, with errno set, when /dev/null cannot be opened.
bool open_standard_descriptors();

}  // namespace corvane

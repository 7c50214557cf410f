// Pedigree files read from text, for the tests of every stage.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pedfile.h"
#include "test_files.h"

namespace preduokin_test {

/// The pedigrees of text read as the file "ped.txt"; messages receives the faults.
inline std::vector<preduokin::Pedigree> read_text(std::string_view text,
                                                  std::vector<std::string>& messages,
                                                  preduokin::ReadRequest request = {}) {
    std::FILE* in = test_support::input_stream(text);
    preduokin::Faults faults("ped.txt");
    std::vector<preduokin::Pedigree> pedigrees = preduokin::read_pedigree_file(in, request, faults);
    std::fclose(in);
    messages = faults.messages();
    return pedigrees;
}

/// One message, or the messages joined by newlines.
inline std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& message : messages) out += (out.empty() ? "" : "\n") + message;
    return out;
}

}  // namespace preduokin_test

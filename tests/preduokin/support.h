// Studies read from text by the shared readers into preduokin's pedigrees, for the tests of
// every stage.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marker.h"
#include "pedigrees.h"
#include "readers.h"
#include "test_files.h"

namespace preduokin_test {

/// The study of text read as the pre-makeped file "ped.txt", its faults (named "ped.txt") into
/// messages; nothing when it is refused.
inline std::variant<readers::Study, readers::ReadError> read_study_text(
    std::string_view text, std::vector<std::string>& messages, readers::ReadOptions options = {}) {
    std::string dir = (std::filesystem::temp_directory_path() / "preduokin-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return readers::ReadError("cannot make a directory");
    const std::string path = dir + "/ped.txt";
    test_support::write_file(path, text);
    readers::Warnings warnings;
    readers::ReadResult read = readers::read_pre_makeped(path, options, warnings);
    std::filesystem::remove_all(dir);
    messages.clear();
    if (const auto* error = std::get_if<readers::ReadError>(&read)) {
        for (std::string message : error->messages) {
            if (message.starts_with(path)) message.replace(0, path.size(), "ped.txt");
            messages.push_back(std::move(message));
        }
    }
    return read;
}

/// The pedigrees of text at marker as preduokin takes them; messages receives the faults.
inline std::vector<preduokin::Pedigree> read_text(std::string_view text,
                                                  std::vector<std::string>& messages,
                                                  readers::ReadOptions options = {},
                                                  int marker = 1) {
    const auto read = read_study_text(text, messages, options);
    if (!messages.empty()) return {};
    preduokin::Faults faults("ped.txt");
    std::vector<preduokin::Pedigree> pedigrees =
        preduokin::linkage_pedigrees(std::get<readers::Study>(read), marker, faults);
    messages = faults.messages();
    return pedigrees;
}

/// The first marker of text as preduokin takes it, faults receiving what it refuses; nothing
/// when the readers refuse text.
inline std::optional<preduokin::Marker> marker_of(std::string_view text, preduokin::Faults& faults,
                                                  readers::ReadOptions options = {}) {
    std::vector<std::string> messages;
    const auto read = read_study_text(text, messages, options);
    if (!messages.empty()) return std::nullopt;
    const std::vector<preduokin::Pedigree> pedigrees = read_text(text, messages, options);
    return preduokin::linkage_marker(std::get<readers::Study>(read).markers[0], pedigrees, faults);
}

/// One message, or the messages joined by newlines.
inline std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& message : messages) out += (out.empty() ? "" : "\n") + message;
    return out;
}

}  // namespace preduokin_test

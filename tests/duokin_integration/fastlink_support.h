// What the tests that run FASTLINK's real unknown and mlink share: finding the programs and
// the LINKAGE data files of the pair method.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace fastlink_support {

/// The first executable program of that name on PATH; empty when there is none.
inline std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path == nullptr ? "" : path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate =
            std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (!std::filesystem::is_directory(candidate) && ::access(candidate.c_str(), X_OK) == 0)
            return std::filesystem::absolute(candidate).string();
    }
    return {};
}

/// Whether an executable program of that name is on PATH.
inline bool on_path(const std::string& program) { return !find_on_path(program).empty(); }

/// Whether the tests run in CI, where no test may be skipped.
inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

/// The sex codes of the LINKAGE pedigree layout.
inline constexpr int kMale = 1;
inline constexpr int kFemale = 2;

/// Where the marker lies.
enum class Chromosome { kAutosome, kX };

/// A LINKAGE data file: a marker with the given allele frequencies, then the pair locus (an
/// affection locus with a very rare recessive, fully penetrant allele) at recombination
/// fraction 0. On the X a male penetrance line follows the female one.
inline std::string data_file(std::span<const double> frequencies, bool x_linked) {
    std::ostringstream out;
    out << "2 2 " << (x_linked ? 1 : 0) << " 5\n0 0.0 0.0 0\n1 2\n3 " << frequencies.size() << '\n';
    for (std::size_t a = 0; a < frequencies.size(); ++a) {
        out << (a > 0 ? " " : "") << frequencies[a];
    }
    out << "\n1 2\n0.9999999 0.0000001\n1\n0.0 0.0 1.0\n"
        << (x_linked ? "0.0 1.0\n" : "") << "2\n0 0\n0.0\n1 0.1 0.09\n";
    return out.str();
}

/// The same with a marker of equally frequent alleles.
inline std::string data_file(int marker_alleles, Chromosome chromosome) {
    const std::vector<double> frequencies(static_cast<std::size_t>(marker_alleles),
                                          1.0 / marker_alleles);
    return data_file(frequencies, chromosome == Chromosome::kX);
}

}  // namespace fastlink_support

/// Skips the test when FASTLINK is missing, but fails it in CI.
#define REQUIRE_FASTLINK()                                                                   \
    do {                                                                                     \
        if (!fastlink_support::on_path("unknown") || !fastlink_support::on_path("mlink")) {  \
            const char* why =                                                                \
                "FASTLINK's unknown and mlink are not on PATH (Debian package fastlink)";    \
            if (fastlink_support::in_ci()) GTEST_FAIL() << why << "; CI never skips a test"; \
            GTEST_SKIP() << why;                                                             \
        }                                                                                    \
    } while (false)

// Feeds arbitrary bytes to the study readers and scans what they accept. The first byte picks
// the layout: its low three bits 0, 6 or 7 the pre-makeped layout, 1 MERLIN's, 2 PLINK's, 3 the
// linked layout, 4 PLINK's binary set, 5 a VCF with a .fam. The rest is the pedigree file; for
// MERLIN, PLINK and the linked layout a line "--" splits off the data (or map) file before it
// and, for MERLIN, a second "--" the map file; for the binary set the .bim, "--", the .fam, "--",
// the .bed; for a VCF the .fam, "--", the VCF. Refusals are expected; a study
// accepted must hold parents, genotypes and frequencies in range, and every row duoscan
// computes for it must be three probabilities summing to 1 (a pedigree alone's too); a refusal
// must name its faults.
// Anything else is a fault.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "format.h"
#include "linkage.h"
#include "memory_file.h"
#include "pedigree_sharing.h"
#include "readers.h"
#include "scan.h"

namespace {

// Large studies are read, but only small ones are scanned, to keep each run short.
constexpr std::size_t kMostScannedPersons = 40;
constexpr std::size_t kMostScannedMarkers = 6;

std::vector<std::string> split(const std::string& text, std::size_t parts) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (pieces.size() + 1 < parts) {
        const std::size_t end = text.find("\n--\n", at);
        if (end == std::string::npos) break;
        pieces.push_back(text.substr(at, end - at + 1));
        at = end + 4;
    }
    pieces.push_back(text.substr(at));
    while (pieces.size() < parts) pieces.insert(pieces.begin(), "");
    return pieces;
}

void check_study(const readers::Study& study) {
    for (const readers::StudyMarker& m : study.markers) {
        if (m.alleles.empty() || m.alleles.size() != m.frequencies.size()) std::abort();
        const double sum = std::accumulate(m.frequencies.begin(), m.frequencies.end(), 0.0);
        if (std::fabs(sum - 1.0) > 1e-9) std::abort();
    }
    for (const readers::StudyFamily& f : study.families) {
        const int n = static_cast<int>(f.persons.size());
        if (f.genotypes.markers() != study.markers.size()) std::abort();
        for (const readers::StudyPerson& p : f.persons) {
            if ((p.father == -1) != (p.mother == -1) || p.father >= n || p.mother >= n) {
                std::abort();
            }
        }
        for (std::size_t m = 0; m < study.markers.size(); ++m) {
            if (f.genotypes[m].size() != f.persons.size()) std::abort();
            for (const readers::Genotype& g : f.genotypes[m]) {
                for (const int a : g) {
                    if (a < 0 || a > static_cast<int>(study.markers[m].alleles.size())) {
                        std::abort();
                    }
                }
            }
        }
    }
}

void check_rows(const duoscan::FamilyValues& values) {
    for (const duoscan::PairSharing& p : values.rows) {
        for (const double v : p) {
            if (!(v > -1e-9 && v < 1 + 1e-9)) std::abort();
        }
        if (std::fabs(p[0] + p[1] + p[2] - 1.0) > 1e-6) std::abort();
    }
}

// A pedigree alone: every row's sharing three probabilities summing to 1, its kinship one too.
void scan_pedigree(const readers::Study& study) {
    for (const readers::StudyFamily& family : study.families) {
        if (family.persons.size() > kMostScannedPersons) continue;
        const duoscan::FamilyPlan plan = duoscan::plan_family(family);
        const std::vector<duoscan::PedigreePair> rows = duoscan::pedigree_sharing(family, plan);
        if (rows.size() != plan.rows()) std::abort();
        for (const duoscan::PedigreePair& pair : rows) {
            for (const duoscan::PairSharing& p : {pair.copies, pair.genes}) {
                for (const double v : p) {
                    if (!(v > -1e-9 && v < 1 + 1e-9)) std::abort();
                }
                if (std::fabs(p[0] + p[1] + p[2] - 1.0) > 1e-6) std::abort();
            }
            if (!(pair.kinship > -1e-9 && pair.kinship < 1 + 1e-9)) std::abort();
        }
        duoscan::format_pedigree_rows(family, plan, rows);
    }
}

void scan(const readers::Study& study) {
    if (study.markers.empty()) return scan_pedigree(study);
    if (study.markers.size() > kMostScannedMarkers) return;
    for (const readers::StudyFamily& family : study.families) {
        if (family.persons.size() > kMostScannedPersons) continue;
        const duoscan::FamilyPlan plan = duoscan::plan_family(family);
        for (std::size_t m = 0; m < study.markers.size(); ++m) {
            const readers::StudyMarker& marker = study.markers[m];
            const duoscan::FamilyValues expected =
                duoscan::expected_values(family, plan, marker.x_linked, 1);
            if (!expected.fault.empty()) continue;
            check_rows(expected);
            const duoscan::FamilyValues observed =
                duoscan::observed_values(family, plan, marker, m, expected, 1);
            if (!observed.fault.empty()) continue;
            check_rows(observed);
            if (observed.rows.size() != plan.rows()) std::abort();
            duoscan::format_rows(family, plan, marker, marker.name, observed, expected, true, 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int layout = data[0] & 7;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    readers::Warnings warnings;
    readers::ReadResult result;
    std::vector<std::string> files;
    if (layout == 1) {
        const std::vector<std::string> pieces = split(text, 3);  // data, map, pedigree
        for (const std::string& piece : pieces) files.push_back(write_temporary(piece));
        result = readers::read_merlin({files[0], files[2], files[1], ""}, {}, warnings);
    } else if (layout == 2 || layout == 4) {
        const bool bed = layout == 4;
        const std::vector<std::string> pieces = split(text, bed ? 3 : 2);
        char prefix[] = "/tmp/study-fuzz-plink-XXXXXX";
        const int fd = ::mkstemp(prefix);
        if (fd < 0) std::abort();
        ::close(fd);
        files = {prefix};
        for (const char* extension : bed ? std::vector{".bim", ".fam", ".bed"}
                                         : std::vector{".map", ".ped"}) {
            files.push_back(prefix + std::string(extension));
        }
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            std::FILE* out = std::fopen(files[k + 1].c_str(), "wb");
            if (out == nullptr) std::abort();
            std::fwrite(pieces[k].data(), 1, pieces[k].size(), out);
            std::fclose(out);
        }
        result = bed ? readers::read_plink_bed(prefix, {}, warnings)
                     : readers::read_plink(prefix, {}, warnings);
    } else if (layout == 5) {
        const std::vector<std::string> pieces = split(text, 2);  // .fam, VCF
        for (const std::string& piece : pieces) files.push_back(write_temporary(piece));
        result = readers::read_vcf(files[1], files[0], {}, warnings);
    } else if (layout == 3) {
        const std::vector<std::string> pieces = split(text, 2);  // data, pedigree
        for (const std::string& piece : pieces) files.push_back(write_temporary(piece));
        result = readers::read_linkage({files[1], files[0]}, {}, warnings);
    } else {
        files.push_back(write_temporary(text));
        result = readers::read_pre_makeped(files[0], {}, warnings);
    }
    for (const std::string& file : files) std::remove(file.c_str());
    if (const auto* study = std::get_if<readers::Study>(&result)) {
        check_study(*study);
        scan(*study);
    } else if (const auto& error = std::get<readers::ReadError>(result);
               error.messages.empty() ||
               std::any_of(error.messages.begin(), error.messages.end(),
                           [](const std::string& message) { return message.empty(); })) {
        std::abort();  // a refusal must say why
    }
    return 0;
}

// The reader of PLINK's binary set: PREFIX.bim lists the markers, PREFIX.fam the persons, and
// PREFIX.bed holds their genotypes packed, two bits a person, one block of bytes a marker
// (SNP-major, after three magic bytes). Only the blocks of the markers analysed are read.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "plink_markers.h"
#include "readers.h"

namespace readers {

namespace {

constexpr unsigned char kMagic[] = {0x6c, 0x1b};
constexpr unsigned char kSnpMajor = 0x01;
constexpr unsigned char kIndividualMajor = 0x00;
constexpr long long kHeaderBytes = 3;
constexpr std::size_t kPersonsPerByte = 4;
// The two-bit codes of a genotype: both alleles the .bim's first, missing, one of each, both
// the second.
constexpr unsigned kFirstHomozygote = 0;
constexpr unsigned kMissing = 1;
constexpr unsigned kHeterozygote = 2;
constexpr unsigned kSecondHomozygote = 3;

// Persons decoded together: their codes at a marker lie in a few bytes of its block, which are
// then read once for all of them rather than once for each.
constexpr std::size_t kPersonsDecoded = 64;

std::string count_text(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The blocks of the markers chosen (indexes into the .bim, in analysis order) one after
// another, as the .bed holds them, once its magic bytes and its size are checked.
std::vector<unsigned char> packed_blocks(const std::string& prefix, std::size_t bim_markers,
                                         std::size_t persons,
                                         const std::vector<std::size_t>& chosen) {
    const std::string path = prefix + ".bed";
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) throw ReadError{path + ": cannot open: " + std::strerror(errno)};
    struct stat status {};
    if (::fstat(::fileno(in.get()), &status) != 0) {
        throw ReadError{path + ": cannot read: " + std::strerror(errno)};
    }
    unsigned char head[kHeaderBytes] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, in.get());
    if (got < 2 || head[0] != kMagic[0] || head[1] != kMagic[1]) {
        throw ReadError{path +
                        ": not a PLINK 1 binary genotype file (it does not start with the "
                        "bytes 6c 1b)"};
    }
    if (got == sizeof head && head[2] == kIndividualMajor) {
        throw ReadError{path +
                        ": individual-major, which is not read: write it SNP-major "
                        "(plink --bfile " +
                        prefix + " --make-bed --out NEWPREFIX)"};
    }
    if (got < sizeof head || head[2] != kSnpMajor) {
        throw ReadError{path + ": a mode byte other than SNP-major's 01 or individual-major's 00"};
    }
    const std::size_t block = (persons + kPersonsPerByte - 1) / kPersonsPerByte;
    const auto size = static_cast<unsigned long long>(status.st_size);
    const unsigned long long expected = kHeaderBytes + 1ULL * bim_markers * block;
    if (size != expected) {
        throw ReadError{path + ": " + std::to_string(size) + " bytes, where the " +
                        count_text(bim_markers, "marker", "markers") + " of " + prefix +
                        ".bim and the " + count_text(persons, "person", "persons") + " of " +
                        prefix + ".fam make " + std::to_string(expected)};
    }
    std::vector<unsigned char> blocks(chosen.size() * block);
    long long next = kHeaderBytes;  // where the file stands
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const auto at = static_cast<long long>(kHeaderBytes + chosen[k] * block);
        if (at != next && ::fseeko(in.get(), at, SEEK_SET) != 0) {
            throw ReadError{path + ": cannot read: " + std::strerror(errno)};
        }
        if (std::fread(blocks.data() + k * block, 1, block, in.get()) != block) {
            throw ReadError{path + ": cannot read: " +
                            (std::ferror(in.get()) ? std::strerror(errno) : "cut short")};
        }
        next = at + static_cast<long long>(block);
        tell_read_progress(path, static_cast<std::uint64_t>(next), size);
    }
    return blocks;
}

// The two-bit codes of count persons from first at every marker, by person then marker.
void decode_persons(const std::vector<unsigned char>& blocks, std::size_t block, std::size_t first,
                    std::size_t count, std::size_t markers, std::vector<std::uint8_t>& codes) {
    for (std::size_t k = 0; k < markers; ++k) {
        const unsigned char* bytes = blocks.data() + k * block;
        for (std::size_t p = 0; p < count; ++p) {
            const std::size_t i = first + p;
            codes[p * markers + k] = static_cast<std::uint8_t>(
                (bytes[i / kPersonsPerByte] >> (2 * (i % kPersonsPerByte))) & 3U);
        }
    }
}

Study read_files(const std::string& prefix, const ReadOptions& options, Warnings& warnings,
                 Faults& faults) {
    PlinkMarkers list = read_plink_markers(prefix + ".bim", true, warnings, faults);
    if (options.map.empty() && list.cm_per_unit != 1.0) {
        warnings.push_back(prefix +
                           ".bim: every centimorgan position is 0: the base-pair "
                           "positions are taken, 1 Mb counted as 1 cM");
    }
    const std::vector<std::size_t> chosen =
        chosen_markers(list.markers, list.order, options.map, options.subsets, warnings, faults);
    TextFile file(prefix + ".fam");
    const KeptLines kept = fam_lines(file, faults);
    const std::vector<TextLine>& lines = kept.lines();
    const std::vector<unsigned char> blocks =
        packed_blocks(prefix, list.markers.size(), lines.size(), chosen);
    const std::size_t block = (lines.size() + kPersonsPerByte - 1) / kPersonsPerByte;

    const Conventions& conventions = options.conventions;
    const std::string_view missing = conventions.missing_alleles.front();
    std::vector<StudyMarker> markers;
    for (const std::size_t m : chosen) markers.push_back(list.markers[m]);
    StudyBuilder builder(file, markers.size(), conventions, faults);
    PersonFilter persons(options.subsets);
    // The alleles of each two-bit code at each marker, worked out once for every person.
    std::vector<StudyBuilder::CodedAlleles> codes(markers.size());
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const std::array<std::string, 2>& pair = list.alleles[chosen[k]];
        // A heterozygote's alleles in label order, whatever the .bim's order: the genotype
        // then reads the same from any layout.
        const std::string_view first = std::min<std::string_view>(pair[0], pair[1]);
        const std::string_view second = std::max<std::string_view>(pair[0], pair[1]);
        codes[k][kFirstHomozygote] = {pair[0], pair[0]};
        codes[k][kMissing] = {missing, missing};
        codes[k][kHeterozygote] = {first, second};
        codes[k][kSecondHomozygote] = {pair[1], pair[1]};
    }
    std::vector<std::uint8_t> decoded(kPersonsDecoded * markers.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t slot = i % kPersonsDecoded;
        if (slot == 0) {
            decode_persons(blocks, block, i, std::min(kPersonsDecoded, lines.size() - i),
                           markers.size(), decoded);
        }
        const PersonWords person = person_words(file, lines[i], conventions, faults);
        const bool typed = persons.types(person.family, person.id);
        const std::span<const std::uint8_t> person_codes(decoded.data() + slot * markers.size(),
                                                         typed ? markers.size() : 0);
        try {
            builder.add(person, person_codes, codes);
        } catch (const ReadError& error) {
            faults.add(file, lines[i].number, error);
        }
    }
    return finished_plink_study(builder, markers, list.cm_per_unit, persons, options, file,
                                warnings, faults);
}

}  // namespace

ReadResult read_plink_bed(const std::string& prefix, const ReadOptions& options,
                          Warnings& warnings) {
    Faults faults;
    try {
        return read_files(prefix, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

}  // namespace readers

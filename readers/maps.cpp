/*
 * Turns chromosome codes into sortable keys, orders markers by them and drops the haploid ones.
 * plain_code normalises a code and chromosome_key reduces it to a number or a name, so map_order
 * and chromosome_kind agree on which spellings mean the same chromosome. The marker list is only
 * read, and the results are indexes into it. read_map_file calls map_order first, removes the
 * markers without a position, then hands the remaining order to analysed_markers, which preserves
 * it.
 */
#include "maps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>
#include <tuple>

namespace readers {

namespace {

// The code in capitals without its "chr" prefix, and its number when it is one (else -1).
std::pair<std::string, int> plain_code(std::string_view chromosome) {
    std::string name(chromosome);
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The size test leaves a bare "chr" as a name of its own, not an empty one; "chr7" becomes
    // "7".
    if (name.size() > 3 && name.starts_with("CHR")) name.erase(0, 3);
    int number = -1;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        // The whole name must be digits: for "1A" the parse stops at the A and the number goes
        // back to -1, so it stays a name.
        if (error != std::errc() || end != name.data() + name.size()) number = -1;
    }
    return {name, number};
}

// PLINK's numbers of the chromosomes it names.
constexpr int kXNumber = 23;
constexpr int kYNumber = 24;
constexpr int kXYNumber = 25;
constexpr int kMTNumber = 26;
// Past every number: the other names, in byte order.
constexpr int kOtherNames = 1000;

// The number of a code, the named chromosomes by PLINK's numbers, the other names past them.
std::tuple<int, std::string> chromosome_key(const std::string& chromosome) {
    auto [name, number] = plain_code(chromosome);
    // The name is dropped so that spellings of one number, such as "chr01" and "1", give equal
    // keys; "X" and "23" meet the same way below.
    if (number >= 0) return {number, ""};
    if (name == "X") return {kXNumber, ""};
    if (name == "Y") return {kYNumber, ""};
    if (name == "XY") return {kXYNumber, ""};
    if (name == "MT" || name == "M") return {kMTNumber, ""};
    return {kOtherNames, std::move(name)};
}

std::string markers_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " marker" : " markers");
}

}  // namespace

ChromosomeKind chromosome_kind(std::string_view chromosome) {
    switch (std::get<0>(chromosome_key(std::string(chromosome)))) {
        case 0:
            return ChromosomeKind::kUnplaced;
        case kXNumber:
            return ChromosomeKind::kX;
        case kYNumber:
            return ChromosomeKind::kY;
        case kXYNumber:
            return ChromosomeKind::kPseudoautosomal;
        case kMTNumber:
            return ChromosomeKind::kMitochondrial;
        default:
            return ChromosomeKind::kAutosome;
    }
}

std::vector<std::size_t> map_order(const std::vector<StudyMarker>& markers) {
    std::vector<std::size_t> order(markers.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::tuple<int, std::string>> keys;
    // Keys are indexed like markers, not like order, so the comparison looks them up by the index
    // being sorted and parses no code again.
    for (const StudyMarker& m : markers) keys.push_back(chromosome_key(m.chromosome));
    // order starts ascending, so a stable sort keeps ties in the markers' own sequence.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return markers[a].position < markers[b].position;
    });
    return order;
}

std::vector<std::size_t> analysed_markers(const std::vector<StudyMarker>& markers,
                                          const std::vector<std::size_t>& order,
                                          const TextFile& map, Warnings& warnings) {
    return analysed_markers(markers, order, map.path(), warnings);
}

std::vector<std::size_t> analysed_markers(const std::vector<StudyMarker>& markers,
                                          const std::vector<std::size_t>& order,
                                          const std::string& map, Warnings& warnings) {
    std::vector<std::size_t> analysed;
    std::size_t haploid = 0;
    std::size_t unplaced = 0;
    for (const std::size_t m : order) {
        const ChromosomeKind kind = chromosome_kind(markers[m].chromosome);
        if (kind == ChromosomeKind::kY || kind == ChromosomeKind::kMitochondrial) {
            ++haploid;
            continue;
        }
        unplaced += kind == ChromosomeKind::kUnplaced;
        analysed.push_back(m);
    }
    // Tested before the warnings, so a refusal adds none. The haploid count tells a map of Y and
    // MT markers only from an empty order, which returns an empty result.
    if (analysed.empty() && haploid > 0) {
        throw ReadError{map +
                        ": every marker is on the Y or MT, whose haploid loci are not analysed"};
    }
    if (haploid > 0) {
        warnings.push_back(map + ": " + markers_text(haploid) +
                           " on the Y or MT left out: their haploid loci are not analysed");
    }
    if (unplaced > 0) {
        warnings.push_back(map + ": " + markers_text(unplaced) +
                           " on chromosome 0 (unplaced) taken as autosomal");
    }
    return analysed;
}

}  // namespace readers

/*
 * Orders markers by chromosome and position: each chromosome name becomes a sort key of a number
 * and a text, and the marker indexes, not the markers, are sorted by it.
 */
#include "maps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <numeric>
#include <tuple>

namespace readers {

namespace {

// Numbered chromosomes first by number, then the named ones in PLINK's order, then the rest.
std::tuple<int, std::string> chromosome_key(const std::string& chromosome) {
    std::string name = chromosome;
    if (name.size() > 3 && (name.starts_with("chr") || name.starts_with("CHR"))) {
        name.erase(0, 3);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole name must read as a number: "chr07" gives 7, while "1p" goes on to the names
    // below.
    if (error == std::errc() && end == name.data() + name.size()) return {number, ""};
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    constexpr std::array<std::string_view, 4> kNamed = {"X", "Y", "XY", "MT"};
    for (std::size_t k = 0; k < kNamed.size(); ++k) {
        // X gets 23, Y 24, XY 25 and MT 26, just as those numbers themselves do, so "X" and "23"
        // sort together.
        if (name == kNamed[k]) return {23 + static_cast<int>(k), ""};
    }
    return {1000, name};
}

}  // namespace

bool x_chromosome(std::string_view chromosome) {
    return chromosome == "X" || chromosome == "x" || chromosome == "23" || chromosome == "chrX" ||
           chromosome == "chr23";
}

std::vector<std::size_t> map_order(const std::vector<StudyMarker>& markers) {
    std::vector<std::size_t> order(markers.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::tuple<int, std::string>> keys;
    // Keys are held by marker index, so the comparison finds them whatever the order so far.
    for (const StudyMarker& m : markers) keys.push_back(chromosome_key(m.chromosome));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return markers[a].position < markers[b].position;
    });
    return order;
}

}  // namespace readers

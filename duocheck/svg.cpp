#include "svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "writers.h"

namespace duocheck {

namespace {

// The plot: k0 from kLeft rightwards, k2 from kBottom upwards, kSide units for 1.
constexpr double kLeft = 80.0;
constexpr double kBottom = 540.0;
constexpr double kSide = 480.0;
constexpr int kCurvePoints = 64;
constexpr double kWidth = 900.0;
constexpr double kHeight = 600.0;
constexpr double kLegend = 730.0;
// A label's line height, and the width of one of its characters, about, at its font size.
constexpr double kLabelHeight = 13.0;
constexpr double kLabelCharacter = 6.3;
constexpr double kLabelTop = 50.0;
// Below the legend, the lines that say what the drawing leaves out.
constexpr double kNotesTop = 84 + 22 * (kNamedCount + 2) + 4;
constexpr double kNotesBottom = kNotesTop + 14 * 7;
// Beyond kDotsAtMost typed pairs the dots give way to a density of kCells by kCells squares
// over the plot, so that the drawing stays one a renderer takes whatever the number of pairs.
constexpr int kCells = 48;
// The most flagged pairs labelled, the most significant first; the table holds them all.
constexpr std::size_t kLabelsAtMost = 40;

// A colour for each named relationship in the order of kNamed, then one for any other.
constexpr std::array<const char*, kNamedCount + 1> kColours = {
    "#7b3294", "#1b9e77", "#d95f02", "#3366cc", "#e7298a", "#888888", "#b8860b"};

std::string number(double value) { return decimal(value, 1); }

std::string x_of(double k0) { return number(kLeft + kSide * k0); }
std::string y_of(double k2) { return number(kBottom - kSide * k2); }

std::string text_at(double x, double y, const std::string& text, const std::string& extra = "") {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" +
           xml_escaped(text) + "</text>\n";
}

std::string pair_name(std::span<const PersonName> names, const PairToTest& pair) {
    const PersonName& a = names[pair.first];
    const PersonName& b = names[pair.second];
    return a.family == b.family ? a.family + ": " + a.id + " & " + b.id
                                : a.family + ": " + a.id + " & " + b.family + ": " + b.id;
}

// Where a named relationship's words are centred: above its cross, clear of the k2 axis.
double named_label_x(const NamedRelationship& named) {
    const double x = kLeft + kSide * named.kappa[0];
    return named.kappa[0] > 0.0 ? x : x + 4 + kLabelCharacter * std::strlen(named.words) / 2;
}

std::string frame() {
    std::string s;
    // The triangle of proper kappas, and inside it the region relatives can reach, whose edge
    // is k = (t^2, 2t(1 - t), (1 - t)^2).
    s += "<path d=\"M" + x_of(0) + " " + y_of(0) + " L" + x_of(1) + " " + y_of(0) + " L" + x_of(0) +
         " " + y_of(1) + " Z\" fill=\"none\" stroke=\"#000000\"/>\n";
    s += "<path d=\"M" + x_of(0) + " " + y_of(0) + " L" + x_of(1) + " " + y_of(0);
    for (int i = kCurvePoints; i >= 0; --i) {
        const double t = static_cast<double>(i) / kCurvePoints;
        s += " L" + x_of(t * t) + " " + y_of((1 - t) * (1 - t));
    }
    s += " Z\" fill=\"#f2f2f2\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";
    for (int i = 0; i <= 4; ++i) {
        const double v = i / 4.0;
        const std::string label = decimal(v, 2);
        s += "<line x1=\"" + x_of(v) + "\" y1=\"" + y_of(0) + "\" x2=\"" + x_of(v) + "\" y2=\"" +
             number(kBottom + 6) + "\" stroke=\"#000000\"/>\n";
        s += text_at(kLeft + kSide * v, kBottom + 20, label, " text-anchor=\"middle\"");
        s += "<line x1=\"" + number(kLeft - 6) + "\" y1=\"" + y_of(v) + "\" x2=\"" + x_of(0) +
             "\" y2=\"" + y_of(v) + "\" stroke=\"#000000\"/>\n";
        s += text_at(kLeft - 10, kBottom - kSide * v + 4, label, " text-anchor=\"end\"");
    }
    s += text_at(kLeft + kSide / 2, kBottom + 44, "k0: chance to share no allele IBD",
                 " text-anchor=\"middle\"");
    s += text_at(
        24, kBottom - kSide / 2, "k2: chance to share both alleles IBD",
        " text-anchor=\"middle\" transform=\"rotate(-90 24 " + number(kBottom - kSide / 2) + ")\"");
    // The named relationships, each a cross with its words.
    for (int i = 0; i < kNamedCount; ++i) {
        const Kappa& k = kNamed[i].kappa;
        const double x = kLeft + kSide * k[0], y = kBottom - kSide * k[2];
        s += "<path d=\"M" + number(x - 5) + " " + number(y - 5) + " L" + number(x + 5) + " " +
             number(y + 5) + " M" + number(x - 5) + " " + number(y + 5) + " L" + number(x + 5) +
             " " + number(y - 5) + "\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n";
        s += text_at(named_label_x(kNamed[i]), y - 10, kNamed[i].words,
                     " font-size=\"12\" fill=\"#444444\" text-anchor=\"middle\"");
    }
    return s;
}

std::string legend() {
    std::string s = text_at(kLegend, 60, "stated relationship", " font-weight=\"bold\"");
    for (int i = 0; i <= kNamedCount; ++i) {
        const double y = 84 + 22 * i;
        s += "<circle cx=\"" + number(kLegend + 8) + "\" cy=\"" + number(y - 4) +
             "\" r=\"5\" fill=\"" + kColours[i] + "\"/>\n";
        s += text_at(kLegend + 20, y, i < kNamedCount ? kNamed[i].words : "other");
    }
    s += "<circle cx=\"" + number(kLegend + 8) + "\" cy=\"" +
         number(84 + 22 * (kNamedCount + 1) - 4) +
         "\" r=\"6\" fill=\"none\" stroke=\"#cc0000\" stroke-width=\"2\"/>\n";
    s += text_at(kLegend + 20, 84 + 22 * (kNamedCount + 1), "flagged");
    return s;
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 character at text[at] that XML allows, or 0.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' ? 1 : 0;
    const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                               : c >= 0xE0 && c <= 0xEF ? 3
                               : c >= 0xF0 && c <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF.
    if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) > 0x9F) ||
        (c == 0xF0 && byte(1) < 0x90) || (c == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

std::string dot(std::span<const PersonName> names, const PairToTest& pair, const PairResult& r) {
    const int colour = pair.stated.named < 0 ? kNamedCount : pair.stated.named;
    std::string s = "<circle cx=\"" + x_of(r.estimate[0]) + "\" cy=\"" + y_of(r.estimate[2]) +
                    "\" r=\"4\" fill=\"" + kColours[colour] + "\" fill-opacity=\"0.7\"";
    if (r.flagged) s += " stroke=\"#cc0000\" stroke-width=\"2\"";
    return s + "><title>" + xml_escaped(pair_name(names, pair)) + ": stated " +
           xml_escaped(stated_words(pair.stated)) + ", most likely " + kNamed[r.likely].words +
           ", log10 LR " + decimal(r.log10_ratio, 2) + "</title></circle>\n";
}

// The room a label takes.
struct Box {
    double x0, y0, x1, y1;
};

bool overlaps(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Where a label starts and its baseline.
struct Place {
    double x, y;
};

Box box_of(const Place& place, double width) {
    return {place.x, place.y - kLabelHeight + 2, place.x + width, place.y + 2};
}

// Where labels may go: the canvas right of the k2 axis, below the title and above the k0
// axis's ticks.
constexpr Box kRoom = {kLeft, kLabelTop - kLabelHeight + 2, kWidth, kBottom + 6};

bool inside(const Box& box) {
    return box.x0 >= kRoom.x0 && box.y0 >= kRoom.y0 && box.x1 <= kRoom.x1 && box.y1 <= kRoom.y1;
}

// The place of a label of the given width beside its dot at (x, y): there, or else up the
// column beside the dot and then up columns further left, or else the nearest place of the
// grid of those columns and rows over the whole room; the first that lies in the room and
// covers no label already placed. Only the few most significant pairs are labelled, and the
// room bounds the columns and rows, so that each search takes a bounded time.
std::optional<Place> label_place(double width, double x, double y, std::span<const Box> taken) {
    const double step = width + 10;
    const auto at = [&](int column, int row) {
        return Place{x + 7 - step * column, y + 4 - kLabelHeight * row};
    };
    const auto free = [&](const Place& place) {
        const Box box = box_of(place, width);
        if (!inside(box)) return false;
        for (const Box& b : taken) {
            if (overlaps(b, box)) return false;
        }
        return true;
    };
    for (int column = 0; at(column, 0).x >= kRoom.x0; ++column) {
        for (int row = 0; row == 0 || box_of(at(column, row), width).y0 >= kRoom.y0; ++row) {
            if (free(at(column, row))) return at(column, row);
        }
    }
    // Columns and rows are counted from the dot's own, leftwards and upwards; one more column
    // is the one beside the dot moved into the room, for a label too wide for the others.
    const int left = static_cast<int>(std::floor((x + 7 - kRoom.x0) / step));
    const int right = static_cast<int>(std::ceil((x + 7 + width - kRoom.x1) / step));
    const int up = static_cast<int>(std::floor((y + 6 - kLabelHeight - kRoom.y0) / kLabelHeight));
    const int down = static_cast<int>(std::ceil((y + 6 - kRoom.y1) / kLabelHeight));
    std::vector<double> columns;
    for (int column = right; column <= left; ++column) columns.push_back(at(column, 0).x);
    if (width <= kRoom.x1 - kRoom.x0) {
        columns.push_back(std::clamp(x + 7, kRoom.x0, kRoom.x1 - width));
    }
    std::vector<Place> grid;
    for (const double lx : columns) {
        for (int row = down; row <= up; ++row) grid.push_back({lx, at(0, row).y});
    }
    const auto distance = [&](const Place& place) {
        const double dx = place.x - (x + 7), dy = place.y - (y + 4);
        return dx * dx + dy * dy;
    };
    std::stable_sort(grid.begin(), grid.end(),
                     [&](const Place& a, const Place& b) { return distance(a) < distance(b); });
    for (const Place& place : grid) {
        if (free(place)) return place;
    }
    return std::nullopt;
}

// A flagged pair's label at its place, joined to its dot at (x, y) by a line when not beside it.
std::string label(const std::string& text, double x, double y, const Place& place) {
    const double lx = place.x, ly = place.y;
    std::string s;
    if (ly != y + 4 || lx != x + 7) {
        s += "<line x1=\"" + number(x) + "\" y1=\"" + number(y) + "\" x2=\"" + number(lx) +
             "\" y2=\"" + number(ly - 4) + "\" stroke=\"#cc0000\" stroke-width=\"0.5\"/>\n";
    }
    return s + text_at(lx, ly, text, " font-size=\"11\" fill=\"#cc0000\" class=\"flagged\"");
}

int cell_of(double k) {
    return std::clamp(static_cast<int>(std::floor(k * kCells)), 0, kCells - 1);
}

using Cell = Drawing::Cell;

// The typed pairs as a grid of squares over the triangle, each of the colour most of its pairs
// are stated, shaded by the logarithm of their count and edged red when one is flagged.
std::string density(std::span<const Cell> cells) {
    int most = 0;
    for (const Cell& cell : cells) {
        most = std::max(most, std::accumulate(cell.by_colour.begin(), cell.by_colour.end(), 0));
    }
    const double side = kSide / kCells;
    std::string s;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            const Cell& cell = cells[static_cast<std::size_t>(i * kCells + j)];
            const int count = std::accumulate(cell.by_colour.begin(), cell.by_colour.end(), 0);
            if (count == 0) continue;
            const auto colour = static_cast<std::size_t>(
                std::max_element(cell.by_colour.begin(), cell.by_colour.end()) -
                cell.by_colour.begin());
            const double shade = 0.25 + 0.75 * std::log1p(count) / std::log1p(most);
            s += "<rect x=\"" + number(kLeft + side * i) + "\" y=\"" +
                 number(kBottom - side * (j + 1)) + "\" width=\"" + number(side) + "\" height=\"" +
                 number(side) + "\" fill=\"" + kColours[colour] + "\" fill-opacity=\"" +
                 decimal(shade, 2) + "\"";
            if (cell.flagged > 0) s += " stroke=\"#cc0000\" stroke-width=\"1\"";
            s += "><title>" + std::to_string(count) + " pairs at k0 " +
                 decimal(static_cast<double>(i) / kCells, 3) + " to " +
                 decimal(static_cast<double>(i + 1) / kCells, 3) + ", k2 " +
                 decimal(static_cast<double>(j) / kCells, 3) + " to " +
                 decimal(static_cast<double>(j + 1) / kCells, 3) + ", " +
                 std::to_string(cell.flagged) + " flagged, most stated " +
                 (colour < kNamedCount ? kNamed[colour].words : "other") + "</title></rect>\n";
        }
    }
    return s;
}

// Lines under the legend saying what the drawing leaves out: the pairs drawn as cells, and the
// flagged pairs left without a label.
std::string notes(bool cells, std::size_t labelled, std::size_t flagged) {
    std::vector<std::string> lines;
    if (cells) {
        lines.insert(lines.end(), {"a square: the pairs of a", "cell, coloured as most are",
                                   "stated, darker the more,", "edged red: one is flagged"});
    }
    if (labelled < flagged) {
        lines.insert(lines.end(), {std::to_string(labelled) + " of " + std::to_string(flagged) +
                                       " flagged pairs",
                                   "labelled, by log10 LR;", "all are in the .rel table"});
    }
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        s += text_at(kLegend, kNotesTop + 14.0 * static_cast<double>(i), lines[i],
                     " font-size=\"11\"");
    }
    return s;
}

}  // namespace

std::string xml_escaped(const std::string& text) {
    std::string s;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        switch (c) {
            case '&':
                s += "&amp;";
                break;
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '"':
                s += "&quot;";
                break;
            default: {
                // Labels come in whatever bytes the file holds; XML takes UTF-8 without
                // control characters, so anything else shows as the replacement character.
                const std::size_t length = utf8_length(text, at);
                if (length == 0) {
                    s += kReplacement;
                    ++at;
                    continue;
                }
                s.append(text, at, length);
                at += length;
                continue;
            }
        }
        ++at;
    }
    return s;
}

void Drawing::count(const PairToTest& pair, const PairResult& result) {
    Cell& cell = cells_[static_cast<std::size_t>(cell_of(result.estimate[0]) * kCells +
                                                 cell_of(result.estimate[2]))];
    ++cell.by_colour[pair.stated.named < 0 ? kNamedCount : pair.stated.named];
    if (result.flagged) ++cell.flagged;
}

void Drawing::add(const PairToTest& pair, const PairResult& result) {
    if (result.markers == 0) return;
    ++typed_;
    if (typed_ <= kDotsAtMost) {
        pairs_.push_back(pair);
        results_.push_back(result);
        return;
    }
    if (cells_.empty()) {
        cells_.resize(static_cast<std::size_t>(kCells) * kCells);
        for (std::size_t k = 0; k < pairs_.size(); ++k) count(pairs_[k], results_[k]);
        pairs_ = {};
        results_ = {};
    }
    count(pair, result);
}

std::string Drawing::text(std::span<const PersonName> names,
                          std::span<const PairToTest> flagged_pairs,
                          std::span<const PairResult> flagged_results) const {
    const std::string width = number(kWidth), height = number(kHeight);
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
        width + " " + height + "\" width=\"" + width + "\" height=\"" + height +
        "\" font-family=\"sans-serif\" font-size=\"14\">\n<rect width=\"" + width + "\" height=\"" +
        height + "\" fill=\"#ffffff\"/>\n";
    s += text_at(kLeft, 30, "IBD coefficients of every pair, as estimated",
                 " font-size=\"16\" font-weight=\"bold\"");
    s += frame() + legend();
    const bool cells = typed_ > kDotsAtMost;
    if (cells) {
        s += density(cells_);
    } else {
        for (std::size_t k = 0; k < pairs_.size(); ++k) {
            if (!results_[k].flagged) s += dot(names, pairs_[k], results_[k]);
        }
    }
    // The flagged pairs are drawn over the others, the worst first, and the first few labelled;
    // a label that would cover another moves, joined to its dot by a line. Among many pairs
    // only those labelled are dots.
    std::vector<Box> taken = {{kLegend - 10, 40, kWidth, kNotesBottom}};
    for (const NamedRelationship& named : kNamed) {
        const double y = kBottom - kSide * named.kappa[2];
        const double half = kLabelCharacter * std::strlen(named.words) / 2;
        const double centre = named_label_x(named);
        taken.push_back({centre - half, y - 10 - kLabelHeight, centre + half, y - 8});
    }
    const std::vector<std::size_t> flagged = flagged_order(flagged_results);
    std::string labels;
    std::size_t labelled = 0;
    const std::size_t dots = cells ? std::min(flagged.size(), kLabelsAtMost) : flagged.size();
    for (std::size_t n = 0; n < dots; ++n) {
        const std::size_t k = flagged[n];
        s += dot(names, flagged_pairs[k], flagged_results[k]);
        if (n >= kLabelsAtMost) continue;
        const std::string caption = pair_name(names, flagged_pairs[k]);
        const double x = kLeft + kSide * flagged_results[k].estimate[0];
        const double y = kBottom - kSide * flagged_results[k].estimate[2];
        const double label_width = kLabelCharacter * static_cast<double>(caption.size());
        if (const std::optional<Place> place = label_place(label_width, x, y, taken)) {
            taken.push_back(box_of(*place, label_width));
            labels += label(caption, x, y, *place);
            ++labelled;
        }
    }
    return s + labels + notes(cells, labelled, flagged.size()) + "</svg>\n";
}

}  // namespace duocheck

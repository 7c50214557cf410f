#include "svg.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// A flagged pair's label beside its dot at (x, y), moved up, and then into a column further
// left, until it covers no label already placed.
std::string label(const std::string& text, double x, double y, std::vector<Box>& taken) {
    const double width = kLabelCharacter * static_cast<double>(text.size());
    double lx = x + 7, ly = y + 4;
    const auto box = [&] { return Box{lx, ly - kLabelHeight + 2, lx + width, ly + 2}; };
    const auto free = [&] {
        for (const Box& b : taken) {
            if (overlaps(b, box())) return false;
        }
        return true;
    };
    while (!free()) {
        ly -= kLabelHeight;
        if (ly < kLabelTop) lx -= width + 10, ly = y + 4;
    }
    taken.push_back(box());
    std::string s;
    if (ly != y + 4 || lx != x + 7) {
        s += "<line x1=\"" + number(x) + "\" y1=\"" + number(y) + "\" x2=\"" + number(lx) +
             "\" y2=\"" + number(ly - 4) + "\" stroke=\"#cc0000\" stroke-width=\"0.5\"/>\n";
    }
    return s + text_at(lx, ly, text, " font-size=\"11\" fill=\"#cc0000\" class=\"flagged\"");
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

std::string svg_text(std::span<const PersonName> names, std::span<const PairToTest> pairs,
                     std::span<const PairResult> results) {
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
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (results[k].markers > 0 && !results[k].flagged) s += dot(names, pairs[k], results[k]);
    }
    // The flagged pairs are drawn over the others, the worst first, each labelled; a label
    // that would cover another moves up, joined to its dot by a line.
    std::vector<Box> taken = {{kLegend - 10, 40, kWidth, 84 + 22 * (kNamedCount + 1) + 10}};
    for (const NamedRelationship& named : kNamed) {
        const double y = kBottom - kSide * named.kappa[2];
        const double half = kLabelCharacter * std::strlen(named.words) / 2;
        const double centre = named_label_x(named);
        taken.push_back({centre - half, y - 10 - kLabelHeight, centre + half, y - 8});
    }
    std::string labels;
    for (std::size_t k : flagged_order(results)) {
        s += dot(names, pairs[k], results[k]);
        const double x = kLeft + kSide * results[k].estimate[0];
        const double y = kBottom - kSide * results[k].estimate[2];
        labels += label(pair_name(names, pairs[k]), x, y, taken);
    }
    return s + labels + "</svg>\n";
}

}  // namespace duocheck

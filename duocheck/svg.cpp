#include "svg.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "writers.h"

namespace duocheck {

namespace {

// The plot: k0 from kLeft rightwards, k2 from kBottom upwards, kSide units for 1.
constexpr double kLeft = 80.0;
constexpr double kBottom = 540.0;
constexpr double kSide = 480.0;
constexpr int kCurvePoints = 64;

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
        s += text_at(x + 8, y - 8, kNamed[i].words, " font-size=\"12\" fill=\"#444444\"");
    }
    return s;
}

std::string legend() {
    std::string s = text_at(590, 60, "stated relationship", " font-weight=\"bold\"");
    for (int i = 0; i <= kNamedCount; ++i) {
        const double y = 84 + 22 * i;
        s += "<circle cx=\"598\" cy=\"" + number(y - 4) + "\" r=\"5\" fill=\"" + kColours[i] +
             "\"/>\n";
        s += text_at(610, y, i < kNamedCount ? kNamed[i].words : "other");
    }
    s += "<circle cx=\"598\" cy=\"" + number(84 + 22 * (kNamedCount + 1) - 4) +
         "\" r=\"6\" fill=\"none\" stroke=\"#cc0000\" stroke-width=\"2\"/>\n";
    s += text_at(610, 84 + 22 * (kNamedCount + 1), "flagged");
    return s;
}

}  // namespace

std::string xml_escaped(const std::string& text) {
    std::string s;
    for (char c : text) {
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
            default:
                s += c;
        }
    }
    return s;
}

std::string svg_text(std::span<const PersonName> names, std::span<const PairToTest> pairs,
                     std::span<const PairResult> results) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 600\" width=\"800\" "
        "height=\"600\" font-family=\"sans-serif\" font-size=\"14\">\n"
        "<rect width=\"800\" height=\"600\" fill=\"#ffffff\"/>\n";
    s += text_at(kLeft, 30, "IBD coefficients of every pair, as estimated",
                 " font-size=\"16\" font-weight=\"bold\"");
    s += frame() + legend();
    // The flagged pairs are drawn last, over the others, and labelled.
    std::string labels;
    for (int flagged = 0; flagged < 2; ++flagged) {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const PairResult& r = results[k];
            if (r.markers == 0 || r.flagged != (flagged == 1)) continue;
            const int colour = pairs[k].stated.named < 0 ? kNamedCount : pairs[k].stated.named;
            const double x = kLeft + kSide * r.estimate[0], y = kBottom - kSide * r.estimate[2];
            s += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"4\" fill=\"" +
                 kColours[colour] + "\" fill-opacity=\"0.7\"";
            if (r.flagged) s += " stroke=\"#cc0000\" stroke-width=\"2\"";
            s += "><title>" + xml_escaped(pair_name(names, pairs[k])) + ": stated " +
                 xml_escaped(stated_words(pairs[k].stated)) + ", most likely " +
                 kNamed[r.likely].words + ", log10 LR " + decimal(r.log10_ratio, 2) +
                 "</title></circle>\n";
            if (r.flagged) {
                labels += text_at(x + 7, y + 4, pair_name(names, pairs[k]),
                                  " font-size=\"11\" fill=\"#cc0000\" class=\"flagged\"");
            }
        }
    }
    return s + labels + "</svg>\n";
}

}  // namespace duocheck

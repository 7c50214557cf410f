#include "writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace duocheck {

namespace {

// The most decimals a number is written with, and the digits of the largest double before its
// point.
constexpr int kMaxDecimals = 17;
constexpr std::size_t kIntegerDigits = 309;

// A pair's evidence of likelihood: NA where no marker is typed in both.
std::string ratio_text(const PairResult& result) {
    return result.markers == 0 ? "NA" : decimal(result.log10_ratio, 2);
}

}  // namespace

std::string decimal(double value, int digits) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // What printf's "%.*f" writes, rounded alike, without its parsing of a format; room for the
    // sign and the point too.
    std::array<char, kIntegerDigits + kMaxDecimals + 2> text;
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                      std::clamp(digits, 0, kMaxDecimals));
    std::string s(text.data(), written.ptr);
    // Rounding a small negative value to zero keeps its sign: "-0.00" reads as a fault.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string rel_header(bool between) {
    return std::string(between ? "family1\tid1\tfamily2\tid2" : "family\tid1\tid2") +
           "\tmarkers\tstated\tk0\tk1\tk2\tlikely\tlog10_lr\tflag\n";
}

std::string rel_lines(std::span<const PersonName> names, std::span<const PairToTest> pairs,
                      std::span<const PairResult> results, bool between) {
    // Appended a field at a time: the lines of millions of pairs are written while the threads
    // wait for the next block.
    std::string text;
    const auto field = [&](const std::string& value) {
        text += value;
        text += '\t';
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const PersonName& a = names[pairs[k].first];
        const PersonName& b = names[pairs[k].second];
        const PairResult& r = results[k];
        field(a.family);
        field(a.id);
        if (between) field(b.family);
        field(b.id);
        field(std::to_string(r.markers));
        field(stated_words(pairs[k].stated));
        for (double k_i : r.estimate) field(r.markers == 0 ? "NA" : decimal(k_i, 3));
        text += r.likely < 0 ? "NA" : kNamed[r.likely].words;
        text += '\t';
        field(ratio_text(r));
        text += r.flagged ? "yes\n" : "no\n";
    }
    return text;
}

std::string mendel_text(std::span<const PersonName> names, std::span<const MendelLine> errors) {
    std::string text = "family\tmarker\tfather\tmother\tgenotypes\n";
    // Every error a person is named in, and those where they are the child their parents
    // cannot have: a parent is named in the errors of each of their children.
    std::vector<int> counts(names.size(), 0), as_child(names.size(), 0);
    for (const MendelLine& e : errors) {
        text += names[e.genotypes.front().first].family + "\t" + e.marker + "\t";
        for (std::size_t parent = 0; parent < 2; ++parent) {
            for (std::size_t k = 0; k < e.parents.size(); ++k) {
                text += (k == 0 ? "" : ",") + names[e.parents[k][parent]].id;
            }
            text += "\t";
        }
        // Where untyped persons join several nuclear families, no one of them is the child.
        const bool one = e.parents.size() == 1;
        for (std::size_t i = 0; i < e.genotypes.size(); ++i) {
            const auto& [person, genotype] = e.genotypes[i];
            text += (i == 0 ? "" : " ") + names[person].id + "=" + genotype;
            ++counts[person];
            if (one && person != e.parents[0][0] && person != e.parents[0][1]) ++as_child[person];
        }
        text += "\n";
    }
    text += "\nfamily\tperson\terrors\tas_child\n";
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (counts[p] > 0) {
            text += names[p].family + "\t" + names[p].id + "\t" + std::to_string(counts[p]) + "\t" +
                    std::to_string(as_child[p]) + "\n";
        }
    }
    return text;
}

std::vector<std::size_t> flagged_order(std::span<const PairResult> results) {
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (results[k].flagged) order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return results[a].log10_ratio > results[b].log10_ratio;
    });
    return order;
}

std::string flagged_line(std::span<const PersonName> names, const PairToTest& pair,
                         const PairResult& result) {
    const PersonName& a = names[pair.first];
    const PersonName& b = names[pair.second];
    std::string line = a.family + " " + a.id + " & ";
    if (b.family != a.family) line += b.family + " ";
    return line + b.id + ": stated " + stated_words(pair.stated) + ", most likely " +
           kNamed[result.likely].words + ", log10 LR " + ratio_text(result) + " over " +
           std::to_string(result.markers) + " markers\n";
}

}  // namespace duocheck

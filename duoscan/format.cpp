/*
 * Turns the computed sharing of one family into text, one string per output file, gathered in a
 * Chunk for the caller to write. format_rows serves a family at a marker and format_pedigree_rows
 * a study without markers; both walk the same triangle of person pairs and take their numbers from
 * a single running row index, so the value vectors must be in that order. Values go through
 * fixed_text, which yields text of a fixed width, and that width is what reserve_rows counts on.
 * The two remaining functions write SOLAR's texts, and format_rows calls one of them for a family
 * left out.
 */
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace duoscan {

namespace {

constexpr int kDecimals = 5;       // as MERLIN prints its probabilities
// The text of two zeros that format_rows compares with has this many decimals, so the two must
// change together. It is also the last power of ten that kScale holds.
constexpr int kSolarDecimals = 7;  // as SOLAR's own matrices hold them

// The texts of 00 to 99, two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    // The text of k starts at index 2k: 37 puts '3' at 74 and '7' at 75.
    for (int k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// A probability with a fixed number of decimals, rounded half away from zero; the core's
// round-off below 0 or above 1 is clamped away first.
template <int decimals>
std::array<char, 2 + decimals> fixed_text(double value) {
    static constexpr std::array<double, 8> kScale = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    constexpr auto kWhole = static_cast<unsigned>(kScale[decimals]);
    value = std::clamp(value, 0.0, 1.0);
    // Works on an integer so that a carry reaches every digit: with 5 decimals 0.123456 becomes
    // 12346, and 0.999999 becomes 100000, whose whole part gives the leading 1 of "1.00000".
    const auto scaled = static_cast<unsigned>(std::llround(value * kScale[decimals]));
    unsigned fraction = scaled % kWhole;
    std::array<char, 2 + decimals> text;
    text[0] = static_cast<char>('0' + scaled / kWhole);
    text[1] = '.';
    int k = decimals + 2;
    // Fills the decimals from the right, two at a time, with k just past the pair to write. For
    // 12346 it writes 46, then 23, and leaves 1 with k at 3; an odd number of decimals ends this
    // way, and the single digit goes in after the loop.
    for (; k >= 4; k -= 2, fraction /= 100) {
        std::copy_n(&kDigitPairs[2 * (fraction % 100)], 2, &text[k - 2]);
    }
    if (k == 3) text[2] = static_cast<char>('0' + fraction);
    return text;
}

template <std::size_t size>
void append(std::string& out, const std::array<char, size>& text) {
    // The array has no terminating null, so the length must be passed.
    out.append(text.data(), size);
}

// Texts, each after a separator.
template <std::size_t count, std::size_t size>
void append_each(std::string& out, char separator,
                 const std::array<std::array<char, size>, count>& texts) {
    for (const auto& text : texts) {
        out += separator;
        append(out, text);
    }
}

std::string position_text(const readers::StudyMarker& marker) {
    if (!marker.has_position) return "NA";
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same number,
    // whatever the locale.
    const auto [end, error] = std::to_chars(text, text + sizeof text, marker.position);
    return std::string(text, end);
}

// Room for the rows of .ibd, .kin and .tsv, so that they grow without copying: the ids take at
// most the longest one's room, and a value a space or tab and its digits.
void reserve_rows(Chunk& chunk, const readers::StudyFamily& family, const FamilyPlan& plan,
                  const std::string& name, const std::string& where) {
    std::size_t longest = 0;
    for (const int k : plan.written) longest = std::max(longest, family.persons[k].id.size());
    const std::size_t ids = family.id.size() + 2 * longest + 3;  // with their separators and \n
    // A separator, "0." and the decimals: 8 characters for 5 decimals.
    constexpr std::size_t kValue = 3 + kDecimals;
    chunk.ibd.reserve(chunk.rows * (ids + name.size() + 3 * kValue));
    chunk.kin.reserve(chunk.rows * (ids + name.size() + kValue));
    // Seven values are the three observed, their pihat and the three expected. The table without
    // markers has four, so there this is more than enough.
    chunk.tsv.reserve(chunk.rows * (ids + where.size() + 7 * kValue));
}

}  // namespace

Chunk format_rows(const readers::StudyFamily& family, const FamilyPlan& plan,
                  const readers::StudyMarker& marker, const std::string& label,
                  const FamilyValues& observed, const FamilyValues& expected, bool solar,
                  bool left_out) {
    Chunk chunk;
    chunk.rows = observed.rows.size();
    chunk.computed = !left_out;
    const std::string chromosome = marker.chromosome.empty() ? "NA" : marker.chromosome;
    const std::string where = "\t" + marker.name + "\t" + chromosome + "\t" + position_text(marker);
    const std::string name = " " + label;
    reserve_rows(chunk, family, plan, name, where);
    // Runs over the lower triangle with its diagonal: (0,0), (1,0), (1,1), (2,0), (2,1), so a = 2,
    // b = 1 is row 4. For n written persons each value vector needs n(n+1)/2 entries.
    std::size_t row = 0;
    for (std::size_t a = 0; a < plan.written.size(); ++a) {
        const std::string& id1 = family.persons[plan.written[a]].id;
        const std::string head = family.id + " " + id1 + " ";
        const std::string tsv_head = family.id + "\t" + id1 + "\t";
        for (std::size_t b = 0; b <= a; ++b, ++row) {
            const std::string& id2 = family.persons[plan.written[b]].id;
            const PairSharing& p = observed.rows[row];
            const PairSharing& e = expected.rows[row];
            const std::array<std::array<char, 2 + kDecimals>, 3> shared = {
                fixed_text<kDecimals>(p[0]), fixed_text<kDecimals>(p[1]),
                fixed_text<kDecimals>(p[2])};
            // MERLIN's files count genes: they differ from the rows only where a member may
            // be inbred, and on the X, where a man's gene counts as both of his.
            const pedigree::IbdGeneSharing& g = observed.genes[row];
            chunk.ibd += head;
            chunk.ibd += id2;
            chunk.ibd += name;
            // When the counts equal the row exactly, the texts already made for the table serve
            // here too.
            if (g.counts == p) {
                append_each(chunk.ibd, ' ', shared);
            } else {
                append_each(chunk.ibd, ' ',
                            std::array{fixed_text<kDecimals>(g.counts[0]),
                                       fixed_text<kDecimals>(g.counts[1]),
                                       fixed_text<kDecimals>(g.counts[2])});
            }
            chunk.ibd += '\n';

            chunk.kin += head;
            chunk.kin += id2;
            chunk.kin += name;
            chunk.kin += ' ';
            append(chunk.kin, fixed_text<kDecimals>(g.kinship));
            chunk.kin += '\n';

            chunk.tsv += tsv_head;
            chunk.tsv += id2;
            chunk.tsv += where;
            if (left_out) {
                // One NA for each of p0, p1, p2 and pihat, which keeps the expected values in
                // their own columns.
                chunk.tsv += "\tNA\tNA\tNA\tNA";
            } else {
                append_each(chunk.tsv, '\t', shared);
                chunk.tsv += '\t';
                // Half the chance of one shared copy plus the chance of two: 0.25, 0.5, 0.25 gives
                // 0.50000.
                append(chunk.tsv, fixed_text<kDecimals>(p[1] / 2 + p[2]));
            }
            for (const double v : {e[0], e[1], e[2]}) {
                chunk.tsv += '\t';
                append(chunk.tsv, fixed_text<kDecimals>(v));
            }
            chunk.tsv += '\n';

            // A left-out family gets its SOLAR rows after the loops, so none may be added here.
            if (!solar || left_out) continue;
            // SOLAR takes a pair it is not given as sharing nothing; the diagonal is always there.
            std::string values;
            values += ',';
            append(values, fixed_text<kSolarDecimals>(p[1] / 2 + p[2]));
            values += ',';
            append(values, fixed_text<kSolarDecimals>(p[2]));
            // Compares the rounded texts, so a pair whose values are both below 0.00000005 is
            // dropped as well.
            if (a != b && values == ",0.0000000,0.0000000") continue;
            chunk.solar += id1 + ',' + id2 + values + '\n';
        }
    }
    if (solar && left_out) {
        chunk.solar = solar_unknown_rows(family);
    } else if (solar) {
        // Persons not written (parents a repair added) are in SOLAR's pedigree all the same.
        for (std::size_t k = 0; k < family.persons.size(); ++k) {
            // Written persons already have their diagonal row from the loops; adding one here
            // would duplicate it.
            if (std::find(plan.written.begin(), plan.written.end(), static_cast<int>(k)) ==
                plan.written.end()) {
                chunk.solar += family.persons[k].id + ',' + family.persons[k].id + ",-1,-1\n";
            }
        }
    }
    return chunk;
}

std::string solar_unknown_rows(const readers::StudyFamily& family) {
    std::string rows;
    // Goes over all the family's persons, not just those in plan.written, so format_rows has no
    // one to add afterwards.
    for (const readers::StudyPerson& p : family.persons) rows += p.id + ',' + p.id + ",-1,-1\n";
    return rows;
}

std::string solar_pedigree_text(const readers::Study& study) {
    std::string text = "FAMID,ID,FA,MO,SEX\n";
    for (const readers::StudyFamily& family : study.families) {
        for (const readers::StudyPerson& p : family.persons) {
            text += family.id + ',' + p.id + ',';
            // A parent is an index into the same family's persons, with -1 for none.
            text += p.father == -1 ? "0" : family.persons[p.father].id;
            text += ',';
            text += p.mother == -1 ? "0" : family.persons[p.mother].id;
            text += ',';
            text += p.sex == readers::Sex::kMale ? '1' : p.sex == readers::Sex::kFemale ? '2' : '0';
            text += '\n';
        }
    }
    return text;
}

Chunk format_pedigree_rows(const readers::StudyFamily& family, const FamilyPlan& plan,
                           const std::vector<PedigreePair>& rows) {
    // computed stays false and solar empty, since no marker's values are involved.
    Chunk chunk;
    chunk.rows = rows.size();
    const std::string name = std::string(" ") + kNoMarker;
    reserve_rows(chunk, family, plan, name, "");
    std::size_t row = 0;
    for (std::size_t a = 0; a < plan.written.size(); ++a) {
        const std::string& id1 = family.persons[plan.written[a]].id;
        const std::string head = family.id + " " + id1 + " ";
        const std::string tsv_head = family.id + "\t" + id1 + "\t";
        for (std::size_t b = 0; b <= a; ++b, ++row) {
            const std::string& id2 = family.persons[plan.written[b]].id;
            const PedigreePair& pair = rows[row];
            const auto kinship = fixed_text<kDecimals>(pair.kinship);
            chunk.ibd += head;
            chunk.ibd += id2;
            chunk.ibd += name;
            // The .ibd file takes genes while the table below takes copies; both have three
            // values, so a swap would still compile and look well formed.
            for (const double v : pair.genes) {
                chunk.ibd += ' ';
                append(chunk.ibd, fixed_text<kDecimals>(v));
            }
            chunk.ibd += '\n';

            chunk.kin += head;
            chunk.kin += id2;
            chunk.kin += name;
            chunk.kin += ' ';
            append(chunk.kin, kinship);
            chunk.kin += '\n';

            chunk.tsv += tsv_head;
            chunk.tsv += id2;
            for (const double v : pair.copies) {
                chunk.tsv += '\t';
                append(chunk.tsv, fixed_text<kDecimals>(v));
            }
            chunk.tsv += '\t';
            append(chunk.tsv, kinship);
            chunk.tsv += '\n';
        }
    }
    return chunk;
}

}  // namespace duoscan

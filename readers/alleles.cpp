#include "alleles.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace readers {

namespace {

std::optional<long long> integer_of(const std::string& label) {
    long long value = 0;
    const char* first = label.data() + (label.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(first, label.data() + label.size(), value);
    if (error != std::errc() || end != label.data() + label.size() || first == end) {
        return std::nullopt;
    }
    return value;
}

// The order of the labels met: by value when every one is a whole number, else by bytes. Two
// numbers of one value ("9" and "09") are one allele written two ways, which is refused.
std::vector<std::string> ordered(const LabelTable& met, const TextFile& pedfile) {
    std::vector<std::pair<long long, std::size_t>> numbers;
    for (std::size_t k = 0; k < met.labels().size(); ++k) {
        const std::optional<long long> value = integer_of(met.labels()[k]);
        if (!value) break;
        numbers.emplace_back(*value, k);
    }
    std::vector<std::string> labels;
    if (numbers.size() != met.labels().size()) {
        labels = met.labels();
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0 && numbers[k].first == numbers[k - 1].first) {
            const std::size_t late = std::max(numbers[k].second, numbers[k - 1].second);
            const std::size_t early = std::min(numbers[k].second, numbers[k - 1].second);
            throw ReadError{pedfile.at(
                met.lines()[late],
                "allele " + met.labels()[late] + " is allele " + met.labels()[early] + " (line " +
                    std::to_string(met.lines()[early]) + ") written another way")};
        }
        labels.push_back(met.labels()[numbers[k].second]);
    }
    return labels;
}

// Sets the alleles of marker as given, else in the order of the labels met, and returns the new
// number of each label met (by its number as met; 0 for untyped).
std::vector<int> numbering(StudyMarker& marker, const LabelTable& met,
                           const GivenFrequencies* given, const TextFile& pedfile) {
    marker.alleles = given != nullptr ? given->labels : ordered(met, pedfile);
    std::unordered_map<std::string, int> number;
    for (std::size_t a = 0; a < marker.alleles.size(); ++a) {
        number.emplace(marker.alleles[a], static_cast<int>(a) + 1);
    }
    std::vector<int> renumber(met.labels().size() + 1, 0);
    for (std::size_t k = 0; k < met.labels().size(); ++k) {
        const auto found = number.find(met.labels()[k]);
        if (found == number.end()) {
            throw ReadError{pedfile.at(met.lines()[k], "allele " + met.labels()[k] +
                                                           " of marker " + marker.name +
                                                           " is not in the frequency file " +
                                                           given->file)};
        }
        renumber[k + 1] = found->second;
    }
    return renumber;
}

// The alleles of one marker counted over the families.
struct Tally {
    std::vector<double> counts;  // by allele number from 1, as the frequency source says
    std::vector<char> carried;   // by allele number from 1: some typed person carries it
};

// Renumbers the genotypes of the first renumber.size() markers and counts their alleles as
// source says, a man once on the X. Family by family: the genotypes of one family lie together
// in memory, those of one marker far apart.
std::vector<Tally> renumber_and_count(Study& study, const std::vector<std::vector<int>>& renumber,
                                      FrequencySource source) {
    std::vector<Tally> tallies(renumber.size());
    for (std::size_t m = 0; m < renumber.size(); ++m) {
        tallies[m].counts.assign(study.markers[m].alleles.size(), 0.0);
        tallies[m].carried.assign(study.markers[m].alleles.size(), 0);
    }
    for (StudyFamily& family : study.families) {
        for (std::size_t m = 0; m < renumber.size(); ++m) {
            const bool x_linked = study.markers[m].x_linked;
            Tally& tally = tallies[m];
            std::vector<Genotype>& genotypes = family.genotypes[m];
            for (std::size_t k = 0; k < genotypes.size(); ++k) {
                Genotype& g = genotypes[k];
                if (g[0] == 0) continue;
                g = {renumber[m][g[0]], renumber[m][g[1]]};
                const StudyPerson& p = family.persons[k];
                const bool counted = source == FrequencySource::kAllTyped || p.father == -1;
                const bool once = x_linked && p.sex == Sex::kMale;
                for (int c = 0; c < (once ? 1 : 2); ++c) {
                    const auto a = static_cast<std::size_t>(g[c] - 1);
                    tally.carried[a] = 1;
                    if (counted) tally.counts[a] += 1.0;
                }
            }
        }
    }
    return tallies;
}

// The frequencies of marker from its tally; an allele carried but not counted counts once.
std::vector<double> frequencies_of(Tally& tally, const StudyMarker& marker,
                                   std::vector<std::string>& uncarried) {
    std::vector<double>& counts = tally.counts;
    // Frequency 0 would make the carrier's family impossible.
    for (std::size_t a = 0; a < counts.size(); ++a) {
        if (tally.carried[a] != 0 && counts[a] == 0.0) {
            counts[a] = 1.0;
            uncarried.push_back(marker.alleles[a]);
        }
    }
    const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
    for (double& c : counts) c /= total;
    return std::move(counts);
}

}  // namespace

void set_alleles(Study& study, const std::vector<LabelTable>& labels,
                 const std::vector<GivenFrequencies>& given, FrequencySource source,
                 const TextFile& pedfile, Warnings& warnings) {
    // A refusal at one marker comes after the warnings of the markers before it, as when each
    // marker is done in turn.
    std::vector<std::vector<int>> renumber;
    std::optional<ReadError> refusal;
    try {
        for (std::size_t m = 0; m < study.markers.size(); ++m) {
            const bool listed = m < given.size() && !given[m].labels.empty();
            renumber.push_back(
                numbering(study.markers[m], labels[m], listed ? &given[m] : nullptr, pedfile));
        }
    } catch (ReadError& error) {
        refusal = std::move(error);
    }
    std::vector<Tally> tallies = renumber_and_count(study, renumber, source);
    for (std::size_t m = 0; m < renumber.size(); ++m) {
        StudyMarker& marker = study.markers[m];
        if (m < given.size() && !given[m].labels.empty()) {
            marker.frequencies = given[m].frequencies;
        } else if (marker.alleles.empty()) {
            marker.alleles = {""};
            marker.frequencies = {1.0};
        } else {
            std::vector<std::string> uncarried;
            marker.frequencies = frequencies_of(tallies[m], marker, uncarried);
            if (!uncarried.empty()) {
                std::string list;
                for (const std::string& a : uncarried) list += " " + a;
                warnings.push_back(pedfile.in_file(
                    "marker " + marker.name + ": no typed founder carries allele" +
                    (uncarried.size() == 1 ? "" : "s") + list + ", counted once each"));
            }
        }
    }
    if (refusal) throw *refusal;
}

}  // namespace readers

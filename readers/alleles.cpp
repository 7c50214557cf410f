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
std::vector<std::string> ordered(const LabelTable& met, const TextFile& pedfile, Faults& faults) {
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
            faults.at(pedfile, met.lines()[late],
                      "allele " + met.labels()[late] + " is allele " + met.labels()[early] +
                          " (line " + std::to_string(met.lines()[early]) + ") written another way");
        }
        labels.push_back(met.labels()[numbers[k].second]);
    }
    return labels;
}

std::vector<double> counted(const Study& study, std::size_t m, FrequencySource source,
                            std::size_t alleles, std::vector<std::string>& uncarried) {
    std::vector<double> counts(alleles, 0.0);
    std::vector<bool> carried(alleles, false);
    for (const StudyFamily& family : study.families) {
        for (std::size_t k = 0; k < family.persons.size(); ++k) {
            const StudyPerson& p = family.persons[k];
            const Genotype& g = family.genotypes[m][k];
            if (g[0] == 0) continue;
            const bool founder = p.father == -1;
            const bool once = study.markers[m].x_linked && p.sex == Sex::kMale;
            for (int c = 0; c < (once ? 1 : 2); ++c) {
                const auto a = static_cast<std::size_t>(g[c] - 1);
                carried[a] = true;
                if (source == FrequencySource::kAllTyped || founder) counts[a] += 1.0;
            }
        }
    }
    // Frequency 0 would make the carrier's family impossible.
    for (std::size_t a = 0; a < alleles; ++a) {
        if (carried[a] && counts[a] == 0.0) {
            counts[a] = 1.0;
            uncarried.push_back(study.markers[m].alleles[a]);
        }
    }
    const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
    for (double& c : counts) c /= total;
    return counts;
}

}  // namespace

void set_alleles(Study& study, const std::vector<LabelTable>& labels,
                 const std::vector<GivenFrequencies>& given, FrequencySource source,
                 const TextFile& pedfile, Warnings& warnings, Faults& faults) {
    for (std::size_t m = 0; m < study.markers.size(); ++m) {
        StudyMarker& marker = study.markers[m];
        const LabelTable& met = labels[m];
        const std::size_t found_before = faults.count();
        const bool listed = m < given.size() && !given[m].labels.empty();
        marker.alleles = listed ? given[m].labels : ordered(met, pedfile, faults);
        std::unordered_map<std::string, int> number;
        for (std::size_t a = 0; a < marker.alleles.size(); ++a) {
            number.emplace(marker.alleles[a], static_cast<int>(a) + 1);
        }
        std::vector<int> renumber(met.labels().size() + 1, 0);
        for (std::size_t k = 0; k < met.labels().size(); ++k) {
            const auto found = number.find(met.labels()[k]);
            if (found == number.end()) {
                faults.at(pedfile, met.lines()[k],
                          "allele " + met.labels()[k] + " of marker " + marker.name +
                              " is not in the frequency file " + given[m].file);
                continue;
            }
            renumber[k + 1] = found->second;
        }
        // A marker whose alleles cannot all be numbered is refused below, uncounted.
        if (faults.count() != found_before) continue;
        for (StudyFamily& family : study.families) {
            for (Genotype& g : family.genotypes[m]) g = {renumber[g[0]], renumber[g[1]]};
        }
        if (listed) {
            marker.frequencies = given[m].frequencies;
        } else if (marker.alleles.empty()) {
            marker.alleles = {""};
            marker.frequencies = {1.0};
        } else {
            std::vector<std::string> uncarried;
            marker.frequencies = counted(study, m, source, marker.alleles.size(), uncarried);
            if (!uncarried.empty()) {
                std::string list;
                for (const std::string& a : uncarried) list += " " + a;
                warnings.push_back(pedfile.in_file(
                    "marker " + marker.name + ": no typed founder carries allele" +
                    (uncarried.size() == 1 ? "" : "s") + list + ", counted once each"));
            }
        }
    }
    faults.refuse_if_any();
}

}  // namespace readers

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

// Sets the alleles of marker as given, else in the order of the labels met, and returns the new
// number of each label met (by its number as met; 0 for untyped, and for a label that has none,
// which is a fault).
std::vector<int> numbering(StudyMarker& marker, const LabelTable& met,
                           const GivenFrequencies* given, const TextFile& pedfile, Faults& faults) {
    marker.alleles = given != nullptr ? given->labels : ordered(met, pedfile, faults);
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
                          " is not in the frequency file " + given->file);
            continue;
        }
        // A frequency of 0 would make the carrier's family impossible.
        if (given != nullptr && given->frequencies[found->second - 1] == 0.0) {
            faults.at(pedfile, met.lines()[k],
                      "allele " + met.labels()[k] + " of marker " + marker.name +
                          " is carried, but its frequency in the frequency file " + given->file +
                          " (line " + std::to_string(given->lines[found->second - 1]) + ") is 0");
        }
        renumber[k + 1] = found->second;
    }
    return renumber;
}

// The alleles of every marker counted over the families, in one block: marker m's allele
// number a at first[m] + a, where a is 1 to the marker's count and 0 counts the untyped.
struct Tally {
    std::vector<std::size_t> first;  // by marker, and the end
    std::vector<double> counts;      // as the frequency source says
    std::vector<char> carried;       // some typed person carries the allele
};

// Renumbers the genotypes of the first renumber.size() markers and counts their alleles as
// source says, a man once on the X. Family by family: the genotypes of one family lie together
// in memory, those of one marker far apart. Without branches: an untyped genotype counts at 0.
Tally renumber_and_count(Study& study, const std::vector<std::vector<int>>& renumber,
                         FrequencySource source) {
    Tally tally;
    tally.first.push_back(0);
    for (std::size_t m = 0; m < renumber.size(); ++m) {
        tally.first.push_back(tally.first.back() + study.markers[m].alleles.size() + 1);
    }
    tally.counts.assign(tally.first.back(), 0.0);
    tally.carried.assign(tally.first.back(), 0);
    std::vector<double> first_copy;   // by person: 1 when counted
    std::vector<double> second_copy;  // the same on the X: 0 for a man
    for (StudyFamily& family : study.families) {
        first_copy.clear();
        second_copy.clear();
        for (const StudyPerson& p : family.persons) {
            const bool counted = source == FrequencySource::kAllTyped || p.father == -1;
            first_copy.push_back(counted ? 1.0 : 0.0);
            second_copy.push_back(counted && p.sex != Sex::kMale ? 1.0 : 0.0);
        }
        for (std::size_t m = 0; m < renumber.size(); ++m) {
            const std::vector<int>& to = renumber[m];
            const std::vector<double>& second =
                study.markers[m].x_linked ? second_copy : first_copy;
            double* counts = tally.counts.data() + tally.first[m];
            char* carried = tally.carried.data() + tally.first[m];
            const std::span<Genotype> genotypes = family.genotypes[m];
            for (std::size_t k = 0; k < genotypes.size(); ++k) {
                Genotype& g = genotypes[k];
                g = {to[g[0]], to[g[1]]};
                counts[g[0]] += first_copy[k];
                counts[g[1]] += second[k];
                carried[g[0]] = 1;
                carried[g[1]] = 1;
            }
        }
    }
    return tally;
}

// The frequencies of marker m from the tally; an allele carried but not counted counts once.
std::vector<double> frequencies_of(const Tally& tally, std::size_t m, const StudyMarker& marker,
                                   std::vector<std::string>& uncarried) {
    std::vector<double> counts(
        tally.counts.begin() + static_cast<std::ptrdiff_t>(tally.first[m] + 1),
        tally.counts.begin() + static_cast<std::ptrdiff_t>(tally.first[m + 1]));
    // Frequency 0 would make the carrier's family impossible.
    for (std::size_t a = 0; a < counts.size(); ++a) {
        if (tally.carried[tally.first[m] + 1 + a] != 0 && counts[a] == 0.0) {
            counts[a] = 1.0;
            uncarried.push_back(marker.alleles[a]);
        }
    }
    const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
    for (double& c : counts) c /= total;
    return counts;
}

// The persons whose genotypes are independent of each other's: the typed founders of each
// family, or one for a family without any, whose typed members carry some founder's genes.
std::size_t independent_persons(const Study& study) {
    std::size_t count = 0;
    for (const StudyFamily& family : study.families) {
        std::size_t founders = 0;
        bool typed = false;
        for (std::size_t k = 0; k < family.persons.size(); ++k) {
            bool typed_here = false;
            for (std::size_t m = 0; m < study.markers.size() && !typed_here; ++m) {
                typed_here = family.genotypes[m][k][0] != 0;
            }
            typed = typed || typed_here;
            founders += typed_here && family.persons[k].father == -1;
        }
        count += founders > 0 ? founders : typed ? 1 : 0;
    }
    return count;
}

}  // namespace

void set_alleles(Study& study, const std::vector<LabelTable>& labels,
                 const std::vector<GivenFrequencies>& given, FrequencySource source,
                 const TextFile& pedfile, Warnings& warnings, Faults& faults) {
    std::vector<std::vector<int>> renumber;
    std::vector<char> refused;
    for (std::size_t m = 0; m < study.markers.size(); ++m) {
        const std::size_t found_before = faults.count();
        const bool listed = m < given.size() && !given[m].labels.empty();
        renumber.push_back(numbering(study.markers[m], labels[m], listed ? &given[m] : nullptr,
                                     pedfile, faults));
        refused.push_back(faults.count() != found_before);
    }
    const Tally tally = renumber_and_count(study, renumber, source);
    std::size_t counted = 0;
    std::size_t uncarried_markers = 0;
    std::string first_uncarried;
    for (std::size_t m = 0; m < renumber.size(); ++m) {
        // A marker whose alleles cannot all be numbered is refused below, uncounted.
        if (refused[m] != 0) continue;
        StudyMarker& marker = study.markers[m];
        if (m < given.size() && !given[m].labels.empty()) {
            marker.frequencies = given[m].frequencies;
        } else if (marker.alleles.empty()) {
            marker.alleles = {""};
            marker.frequencies = {1.0};
        } else {
            ++counted;
            std::vector<std::string> uncarried;
            marker.frequencies = frequencies_of(tally, m, marker, uncarried);
            if (!uncarried.empty() && uncarried_markers++ == 0) {
                first_uncarried = "marker " + marker.name + ": no typed founder carries allele" +
                                  (uncarried.size() == 1 ? "" : "s");
                for (const std::string& a : uncarried) first_uncarried += " " + a;
            }
        }
    }
    if (uncarried_markers > 0) {
        const std::size_t more = uncarried_markers - 1;
        warnings.push_back(
            pedfile.in_file(first_uncarried + ", counted once each" +
                            (more == 0 ? ""
                                       : "; so at " + std::to_string(more) +
                                             (more == 1 ? " more marker" : " more markers"))));
    }
    const std::size_t independent = counted > 0 ? independent_persons(study) : 0;
    if (counted > 0 && independent < kFewIndependentPersons) {
        warnings.push_back(pedfile.in_file(
            "the allele frequencies of " + std::to_string(counted) +
            (counted == 1 ? " marker are" : " markers are") + " counted over " +
            std::to_string(independent) +
            (independent == 1 ? " independent person" : " independent persons") + ", fewer than " +
            std::to_string(kFewIndependentPersons) +
            ": true relatives may look unrelated (give the population's frequencies with "
            "-f FREQFILE)"));
    }
    faults.refuse_if_any();
}

}  // namespace readers

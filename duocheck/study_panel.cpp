#include "study_panel.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "maps.h"
#include "mendel.h"
#include "stated.h"

namespace duocheck {

namespace {

// Frequencies below this are refused: the products of the likelihood stay within range above
// it, and no sample shows an allele rarer.
constexpr double kMinFrequency = 1e-12;
// Positions are read from decimal text, so that a difference of two can fall a few units in the
// last place short of what the text says: 16.4 - 6.4 is below 10. Distances within this many cM
// of the minimum count as reaching it; no map gives its positions to a billionth of a cM.
constexpr double kDistanceTolerance = 1e-9;

std::vector<pedigree::IbdPerson> core_persons(const readers::StudyFamily& family) {
    std::vector<pedigree::IbdPerson> persons;
    for (const readers::StudyPerson& p : family.persons) {
        persons.push_back({p.father, p.mother, p.sex == readers::Sex::kMale, {0, 0}});
    }
    return persons;
}

// Allele numbers count from 1, so neither may be 0 here: with alleles A and C, {2, 1} reads C/A.
std::string genotype_text(const readers::StudyMarker& marker, const std::array<int, 2>& g) {
    return marker.alleles[g[0] - 1] + "/" + marker.alleles[g[1] - 1];
}

// The Mendelian errors of a family at every autosomal marker; counts the markers at which a
// part of it was beyond the engine's check.
void add_mendel_errors(const readers::Study& study, const readers::StudyFamily& family,
                       int first_person, CheckData& data) {
    std::vector<pedigree::IbdPerson> persons = core_persons(family);
    const pedigree::Families shape = family_shape(persons);
    for (std::size_t m = 0; m < study.markers.size(); ++m) {
        const readers::StudyMarker& marker = study.markers[m];
        if (marker.x_linked) continue;
        for (std::size_t i = 0; i < persons.size(); ++i)
            persons[i].alleles = family.genotypes[m][i];
        const MendelCheck check = mendel_errors(persons, shape);
        data.unchecked += check.unchecked;
        for (const MendelError& e : check.errors) {
            MendelLine& line = data.mendel.emplace_back();
            line.marker = marker.name;
            for (const auto& [father, mother] : e.parents) {
                line.parents.push_back({first_person + father, first_person + mother});
            }
            for (int p : e.persons) {
                line.genotypes.emplace_back(first_person + p,
                                            genotype_text(marker, family.genotypes[m][p]));
            }
        }
    }
}

// The marker's 1 / frequency by allele number, or why it cannot be used.
std::string inverse_frequencies(const readers::Study& study, std::size_t m,
                                std::vector<double>& inverse) {
    const readers::StudyMarker& marker = study.markers[m];
    if (marker.frequencies.size() > static_cast<std::size_t>(kMaxAlleles)) {
        return "marker " + marker.name + ": " + std::to_string(marker.frequencies.size()) +
               " alleles, more than the " + std::to_string(kMaxAlleles) + " duocheck takes";
    }
    // Only a frequency file gives an allele a frequency this small: the genotypes are looked
    // through only then.
    std::vector<bool> carried(marker.frequencies.size() + 1, false);
    if (*std::min_element(marker.frequencies.begin(), marker.frequencies.end()) < kMinFrequency) {
        for (const readers::StudyFamily& family : study.families) {
            for (const std::array<int, 2>& g : family.genotypes[m]) {
                carried[g[0]] = carried[g[1]] = true;
            }
        }
    }
    inverse.assign(1, 0.0);
    for (std::size_t a = 1; a <= marker.frequencies.size(); ++a) {
        const double p = marker.frequencies[a - 1];
        if (carried[a] && p < kMinFrequency) {
            return "marker " + marker.name + ": allele " + marker.alleles[a - 1] +
                   " is carried but its frequency is " + std::to_string(p);
        }
        // Frequency 0.25 stores 4. A zero frequency stores 0 instead of an infinity, and the check
        // above has made sure nobody carries that allele.
        inverse.push_back(p > 0.0 ? 1.0 / p : 0.0);
    }
    return {};
}

// What a family's pedigree states: the kappas, or why there are none, and the inbreeding.
struct StatedFamily {
    std::variant<std::vector<Kappa>, StatedFault> kappas;
    StatedInbreeding inbreeding;
};

// The stated relationships of each family shape met (every person's parents by position):
// families of one shape, of which large studies are made, state the same, which the pedigree
// core computes once.
using StatedByShape = std::map<std::vector<std::pair<int, int>>, StatedFamily>;

const StatedFamily& stated_family(const readers::StudyFamily& family, StatedByShape& known) {
    std::vector<std::pair<int, int>> shape;
    for (const readers::StudyPerson& p : family.persons) shape.emplace_back(p.father, p.mother);
    const auto found = known.find(shape);
    if (found != known.end()) return found->second;
    const std::vector<pedigree::IbdPerson> persons = core_persons(family);
    StatedFamily stated{expected_kappas(persons), {}};
    if (std::holds_alternative<std::vector<Kappa>>(stated.kappas)) {
        stated.inbreeding = stated_inbreeding(persons);
    }
    return known.emplace(std::move(shape), std::move(stated)).first->second;
}

std::string stated_message(const readers::StudyFamily& family, const StatedFault& fault) {
    std::string message = "family " + family.id + ": " + fault.cause;
    if (fault.person >= 0) message += ": " + family.persons[fault.person].id;
    return message + ", so no stated relationship is computed";
}

}  // namespace

std::vector<std::size_t> markers_used(const std::vector<readers::StudyMarker>& markers,
                                      const MarkerChoice& choice) {
    std::vector<std::size_t> used;
    const readers::StudyMarker* last = nullptr;
    for (std::size_t m = 0; m < markers.size(); ++m) {
        const readers::StudyMarker& marker = markers[m];
        if (marker.x_linked) continue;
        // Markers come in map order, so the last one used on a chromosome is the nearest. The
        // positions of unplaced markers say nothing of their distance.
        const bool near =
            last != nullptr && marker.has_position && last->has_position &&
            marker.chromosome == last->chromosome &&
            readers::chromosome_kind(marker.chromosome) != readers::ChromosomeKind::kUnplaced &&
            (marker.position - last->position) * choice.cm_per_unit <
                choice.min_distance - kDistanceTolerance;
        if (near) continue;
        used.push_back(m);
        last = &marker;
    }
    return used;
}

std::vector<std::size_t> ld_pruned(const readers::Study& study, std::span<const std::size_t> used,
                                   double r2) {
    // The founders' counts of allele 1 at each SNP used, -1 where untyped; none for a marker
    // of more alleles.
    std::vector<std::vector<std::int8_t>> counts(used.size());
    for (std::size_t u = 0; u < used.size(); ++u) {
        if (study.markers[used[u]].frequencies.size() != 2) continue;
        for (const readers::StudyFamily& family : study.families) {
            for (std::size_t i = 0; i < family.persons.size(); ++i) {
                const readers::StudyPerson& p = family.persons[i];
                if (p.father >= 0 || p.mother >= 0) continue;
                const readers::Genotype& g = family.genotypes[used[u]][i];
                counts[u].push_back(
                    g[0] == 0 ? -1 : static_cast<std::int8_t>((g[0] == 1) + (g[1] == 1)));
            }
        }
    }
    const auto above = [&](std::size_t a, std::size_t b) {
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (std::size_t f = 0; f < counts[a].size(); ++f) {
            const int x = counts[a][f], y = counts[b][f];
            if (x < 0 || y < 0) continue;
            n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        }
        const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n, c = sxy - sx * sy / n;
        return n >= 2 && vx > 0.0 && vy > 0.0 && c * c > r2 * vx * vy;
    };
    std::vector<std::size_t> kept;
    std::vector<std::size_t> window;  // the SNPs kept last on the chromosome, by place in used
    for (std::size_t u = 0; u < used.size(); ++u) {
        const readers::StudyMarker& marker = study.markers[used[u]];
        if (!window.empty() && study.markers[used[window.back()]].chromosome != marker.chromosome) {
            window.clear();
        }
        if (!counts[u].empty()) {
            if (std::any_of(window.begin(), window.end(),
                            [&](std::size_t w) { return above(w, u); })) {
                continue;
            }
            if (window.size() == kLdWindow) window.erase(window.begin());
            window.push_back(u);
        }
        kept.push_back(used[u]);
    }
    return kept;
}

std::variant<CheckData, std::string> check_data(const readers::Study& study,
                                                const MarkerChoice& choice) {
    CheckData data;
    std::vector<std::size_t> used = markers_used(study.markers, choice);
    for (const readers::StudyMarker& marker : study.markers) data.x_linked += marker.x_linked;
    data.close = study.markers.size() - data.x_linked - used.size();
    if (choice.ld_prune) {
        const std::size_t spaced = used.size();
        used = ld_pruned(study, used, *choice.ld_prune);
        data.in_ld = spaced - used.size();
    }
    data.panel.markers = used.size();
    data.unplaced = std::none_of(used.begin(), used.end(),
                                 [&](std::size_t m) { return study.markers[m].has_position; });
    for (std::size_t m : used) {
        std::vector<double>& inverse = data.panel.inverse.emplace_back();
        if (std::string problem = inverse_frequencies(study, m, inverse); !problem.empty()) {
            return problem;
        }
    }
    std::size_t persons = 0;
    for (const readers::StudyFamily& family : study.families) persons += family.persons.size();
    data.panel.genotypes.reserve(persons * used.size());
    StatedByShape stated;
    for (const readers::StudyFamily& family : study.families) {
        const int first = static_cast<int>(data.names.size());
        const StatedFamily& stated_here = stated_family(family, stated);
        if (const auto* fault = std::get_if<StatedFault>(&stated_here.kappas)) {
            return stated_message(family, *fault);
        }
        FamilyPairs& pairs = data.families.emplace_back();
        pairs.first_person = first;
        pairs.persons = static_cast<int>(family.persons.size());
        pairs.kappas = std::get<std::vector<Kappa>>(stated_here.kappas);
        pairs.inbreeding = stated_here.inbreeding.inbreeding;
        pairs.identities = stated_here.inbreeding.identities;
        for (std::size_t i = 0; i < family.persons.size(); ++i) {
            if (family.persons[i].origin == readers::Origin::kAddedParent) {
                pairs.added.resize(family.persons.size(), 0);
                pairs.added[i] = 1;
            }
            data.names.push_back({family.id, family.persons[i].id});
            for (std::size_t m : used) {
                const std::array<int, 2>& g = family.genotypes[m][i];
                data.panel.genotypes.push_back(
                    {static_cast<std::uint8_t>(g[0]), static_cast<std::uint8_t>(g[1])});
            }
        }
        add_mendel_errors(study, family, first, data);
    }
    return data;
}

}  // namespace duocheck

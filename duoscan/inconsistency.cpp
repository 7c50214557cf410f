#include "inconsistency.h"

#include <map>
#include <utility>
#include <variant>

namespace duoscan {

std::string genotype_text(const readers::StudyMarker& marker, const readers::Genotype& genotype,
                          bool hemizygous) {
    if (genotype[0] == 0) return hemizygous ? "-" : "-/-";
    const std::string& a = marker.alleles[genotype[0] - 1];
    return hemizygous ? a : a + "/" + marker.alleles[genotype[1] - 1];
}

std::string describe_inconsistency(const readers::StudyFamily& family, const std::vector<int>& part,
                                   std::span<const pedigree::IbdPerson> persons,
                                   std::span<const double> frequencies,
                                   const readers::StudyMarker& marker,
                                   const std::vector<readers::Genotype>& genotypes) {
    const auto named = [&](int local) {
        const int position = part[local];
        const bool hemizygous = marker.x_linked && persons[local].male;
        return family.persons[position].id + " " +
               genotype_text(marker, genotypes[position], hemizygous);
    };
    // The nuclear families in the order of their first child.
    std::vector<std::pair<int, int>> couples;
    std::map<std::pair<int, int>, std::vector<int>> children;
    for (int k = 0; k < static_cast<int>(persons.size()); ++k) {
        if (persons[k].father == -1) continue;
        const std::pair<int, int> couple{persons[k].father, persons[k].mother};
        if (!children.contains(couple)) couples.push_back(couple);
        children[couple].push_back(k);
    }
    for (const auto& couple : couples) {
        std::vector<pedigree::IbdPerson> trio = {persons[couple.first], persons[couple.second]};
        trio[0].father = trio[0].mother = trio[1].father = trio[1].mother = -1;
        for (const int child : children[couple]) {
            trio.push_back(persons[child]);
            trio.back().father = 0;
            trio.back().mother = 1;
        }
        const auto prepared = pedigree::prepare_model(trio, frequencies, marker.x_linked);
        const auto* fault = std::get_if<pedigree::IbdFault>(&prepared);
        if (fault == nullptr || fault->kind != pedigree::IbdFaultKind::kInconsistent) continue;
        std::string text =
            "no genotypes fit (a Mendelian inconsistency) in the nuclear family "
            "of father " +
            named(couple.first) + ", mother " + named(couple.second) + " and their " +
            (children[couple].size() == 1 ? "child " : "children ");
        for (std::size_t k = 0; k < children[couple].size(); ++k) {
            text += (k == 0 ? "" : ", ") + named(children[couple][k]);
        }
        return text;
    }
    std::string typed;
    for (int k = 0; k < static_cast<int>(persons.size()); ++k) {
        if (persons[k].alleles[0] != 0) typed += (typed.empty() ? " " : ", ") + named(k);
    }
    return "no genotypes fit (a Mendelian inconsistency) in the family as a whole, though they "
           "do in each nuclear family; typed:" +
           typed;
}

}  // namespace duoscan

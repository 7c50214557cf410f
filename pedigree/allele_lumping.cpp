// Alleles lumped person by person. An allele that neither a person nor any of its typed
// descendants shows leaves no trace in the data through that person's genes, so for that person
// all such alleles are one. A child's shown alleles are among each parent's, so alleles lumped
// in a parent stay lumped in the child: every gene a parent passes on has one stand-in in the
// child, and the peel over stand-ins sums exactly the terms of the peel over alleles.
#include "allele_lumping.h"

#include <cstddef>

namespace pedigree {

namespace {

// By position: which alleles the person or a typed descendant shows.
std::vector<std::vector<char>> shown_below(const IbdModel& model) {
    const std::size_t alleles = model.frequencies.size();
    std::vector<std::vector<char>> shown(model.persons.size(), std::vector<char>(alleles, 0));
    for (auto at = model.order.rbegin(); at != model.order.rend(); ++at) {
        const IbdPerson& p = model.persons[*at];
        for (int a : p.alleles) {
            if (a >= 0) shown[*at][a] = 1;
        }
        if (p.father == -1) continue;
        for (int parent : {p.father, p.mother}) {
            for (std::size_t a = 0; a < alleles; ++a) shown[parent][a] |= shown[*at][a];
        }
    }
    return shown;
}

}  // namespace

void lump_alleles(IbdModel& model) {
    const int alleles = static_cast<int>(model.frequencies.size());
    const std::vector<std::vector<char>> shown = shown_below(model);
    model.stand_ins.assign(model.persons.size(), {});
    for (std::size_t i = 0; i < model.persons.size(); ++i) {
        int lumped = -1;
        for (int a = 0; a < alleles; ++a) {
            if (!shown[i][a] && lumped == -1) lumped = a;
            model.stand_ins[i].push_back(shown[i][a] ? a : lumped);
        }
    }
}

void write_in_stand_ins(IbdModel& model) {
    const int m = static_cast<int>(model.frequencies.size());
    for (std::size_t i = 0; i < model.persons.size(); ++i) {
        const std::vector<int>& stand_in = model.stand_ins[i];
        const bool hemizygous = model.x_linked && model.persons[i].male;
        std::vector<char> kept(hemizygous ? m : static_cast<std::size_t>(m) * m, 0);
        for (const int code : model.genotypes[i]) {
            kept[hemizygous ? stand_in[code] : stand_in[code / m] * m + stand_in[code % m]] = 1;
        }
        std::vector<int>& codes = model.genotypes[i];
        codes.clear();
        for (int code = 0; code < static_cast<int>(kept.size()); ++code) {
            if (kept[code]) codes.push_back(code);
        }
    }
}

}  // namespace pedigree

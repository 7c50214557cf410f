// From the study the readers give to what the pair tests and the writers read: the persons'
// names, the panel of markers used, each family's stated kappas, and the Mendelian errors.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "model.h"
#include "pair_test.h"
#include "pairs.h"
#include "writers.h"

namespace duocheck {

/// Which markers of a study the pair tests use.
struct MarkerChoice {
    double min_distance = 10.0;      ///< cM from the last marker used on the same chromosome
    double cm_per_unit = 1.0;        ///< cM for one unit of the map's positions
    std::optional<double> ld_prune;  ///< the r^2 above which a SNP is left out (see ld_pruned)
};

/// Everything duocheck computes on, from one study.
struct CheckData {
    std::vector<PersonName> names;      ///< every person of every family, in family order
    Panel panel;                        ///< the markers used, the persons in the same order
    std::vector<FamilyPairs> families;  ///< each family's place and stated kappas
    std::vector<MendelLine> mendel;     ///< the Mendelian errors, family by family, marker by
                                        ///< marker
    std::size_t unchecked = 0;          ///< family-markers at which nuclear families joined by
                                        ///< untyped persons were beyond the engine's check
    std::size_t close = 0;              ///< markers left out as too close to one used
    std::size_t x_linked = 0;           ///< markers on the X, left out
    std::size_t in_ld = 0;              ///< markers left out by the pruning of linkage
                                        ///< disequilibrium
    bool unplaced = false;              ///< no marker used has a position, so none is left out
                                        ///< as too close to another
};

/// The markers of the pair tests, by index into markers (in map order): every autosomal marker
/// not closer than choice.min_distance to the last one used on its chromosome, so that each
/// stretch of that length holds one used marker at most; all without a map, and all of
/// chromosome 0, whose positions say nothing of their distance.
std::vector<std::size_t> markers_used(const std::vector<readers::StudyMarker>& markers,
                                      const MarkerChoice& choice);

/// Most markers used before a SNP that the pruning of linkage disequilibrium compares it with.
inline constexpr std::size_t kLdWindow = 50;

/// Of used (indexes into study.markers, in map order), those the pruning of linkage
/// disequilibrium keeps: every marker but a SNP whose r^2 with one of the kLdWindow SNPs kept
/// before it on its chromosome is above r2, the allele counts correlated over the founders
/// typed at both. Markers of more alleles, and pairs with fewer than two such founders or a
/// SNP that does not vary among them, are never pruned.
std::vector<std::size_t> ld_pruned(const readers::Study& study, std::span<const std::size_t> used,
                                   double r2);

/// The data of a study, or why duocheck cannot check it: "family F: cause" or "marker M:
/// cause".
std::variant<CheckData, std::string> check_data(const readers::Study& study,
                                                const MarkerChoice& choice);

}  // namespace duocheck

/*
 * Lays out a multipoint run and turns one family's genotypes on one chromosome into output rows.
 * plan_multipoint checks the markers, cuts them into chromosomes and has add_loci build each walk;
 * multipoint_chunks then reads that finished plan without changing it. It runs the engine once for
 * each part of the family that has typed members, copies the pair values into the family's rows
 * and formats one chunk for each written locus. The index r of a written locus ties everything
 * together: it counts from first_written and also indexes the engine's results, the values and the
 * chunks.
 */
#include "multipoint_scan.h"

#include <cmath>
#include <cstdio>

#include "inheritance_vectors.h"
#include "outputs.h"

namespace duoscan {

using pedigree::IbdPerson;
using pedigree::MultipointLocus;
using readers::Sex;
using readers::StudyFamily;
using readers::StudyMarker;

namespace {

// The memory the walk of one part may take; a part that needs more is left to single-point.
constexpr double kBudgetBytes = 8e9;

// Grid points this close past a chromosome's last marker still count as on it, so that the
// sum of many steps, rounded, does not lose the last point.
constexpr double kGridSlack = 1e-9;

// Three decimals, so 12.5 becomes "12.500"; points less than 0.001 cM apart can get the same
// label.
std::string position_label(double centimorgans) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", centimorgans);
    return text;
}

// The walk of one chromosome: each marker a locus, and at grid points loci without data, which
// come after a marker at the same position.
void add_loci(const readers::Study& study, const MultipointRequest& request, ChromosomeWalk& walk,
              MultipointPlan& plan) {
    const auto cm = [&](std::size_t m) {
        return study.markers[m].position * request.centimorgans_per_unit;
    };
    // The walk must hold at least one marker, or end_marker - 1 would name a marker of another
    // chromosome; plan_multipoint opens a walk only when it has a marker to put in it.
    const double first = cm(walk.first_marker);
    const double last = cm(walk.end_marker - 1);
    double at = first;
    std::size_t m = walk.first_marker;
    std::size_t point = 0;
    // With a grid the written range indexes plan.loci, which all chromosomes share and append to
    // in turn; without one it indexes the study's own markers, and plan.loci stays empty.
    walk.first_written = request.grid > 0.0 ? plan.loci.size() : walk.first_marker;
    while (true) {
        // Each grid point is a product from the first marker rather than the previous point plus a
        // step, so rounding errors do not pile up along the chromosome.
        const double grid = first + static_cast<double>(point) * request.grid;
        const bool grid_left = request.grid > 0.0 && grid <= last + kGridSlack;
        if (m == walk.end_marker && !grid_left) break;
        // Merges two sorted sequences, a marker winning a tie. Markers at 0, 3 and 5 cM with a 2
        // cM grid give marker 0, point 0, point 2, marker 3, point 4, marker 5; point 6 lies past
        // the last marker and is dropped.
        const bool marker_next = m < walk.end_marker && (!grid_left || cm(m) <= grid);
        const double position = marker_next ? cm(m) : grid;
        MultipointLocus locus;
        // The fraction belongs to the interval from the previous locus of the walk, of either
        // kind, so the first locus has none. The merge keeps the distance from going negative.
        locus.theta = walk.loci.empty()
                          ? 0.0
                          : pedigree::recombination_fraction(position - at, request.function);
        if (marker_next) {
            // Counted from the chromosome's first marker, to match the markers vector that
            // multipoint_chunks builds for the engine.
            locus.marker = static_cast<int>(m - walk.first_marker);
            locus.reported = request.grid <= 0.0;
            ++m;
        } else {
            // A grid locus keeps the default marker index, which multipoint_chunks recognises as
            // negative. Every grid locus is reported, and each adds one entry to plan.loci, so the
            // engine's reported loci and the written range stay in step.
            locus.reported = true;
            StudyMarker written;
            written.name = position_label(grid);
            written.chromosome = study.markers[walk.first_marker].chromosome;
            written.position = grid;
            written.has_position = true;
            written.x_linked = study.markers[walk.first_marker].x_linked;
            plan.loci.push_back(std::move(written));
            ++point;
        }
        walk.loci.push_back(locus);
        at = position;
    }
    walk.end_written = request.grid > 0.0 ? plan.loci.size() : walk.end_marker;
}

// By position: the place among the written persons, -1 for a person not written.
std::vector<int> written_rows(const FamilyPlan& plan) {
    // With four persons of whom 0, 2 and 3 are written, the result is 0, -1, 1, 2.
    std::vector<int> row_of(plan.local.size(), -1);
    for (std::size_t k = 0; k < plan.written.size(); ++k) {
        row_of[plan.written[k]] = static_cast<int>(k);
    }
    return row_of;
}

std::string budget_note(const StudyFamily& family, const StudyMarker& marker,
                        const pedigree::MultipointSize& size, bool grid) {
    char text[160];
    std::snprintf(text, sizeof text,
                  ": %d bits, %.1f GB, beyond the multipoint engine's %.0f GB: %s rows written",
                  size.bits, size.bytes / 1e9, kBudgetBytes / 1e9,
                  grid ? "pedigree-only" : "single-point");
    return "family " + family.id + ", chromosome " + marker.chromosome + text;
}

}  // namespace

std::variant<MultipointPlan, std::string> plan_multipoint(const readers::Study& study,
                                                          const MultipointRequest& request) {
    MultipointPlan plan;
    plan.grid = request.grid > 0.0;
    for (std::size_t m = 0; m < study.markers.size(); ++m) {
        const StudyMarker& marker = study.markers[m];
        if (!marker.has_position) {
            return "--multipoint needs the markers' map positions: marker " + marker.name +
                   " has none (give a map)";
        }
        // Only neighbours are compared, so a chromosome's markers must stand together in the
        // study: a name that comes back after another chromosome starts a second walk. Equal
        // positions pass the order check.
        const bool same = m > 0 && study.markers[m - 1].chromosome == marker.chromosome;
        if (same && marker.position < study.markers[m - 1].position) {
            return "--multipoint needs the markers in map order: marker " + marker.name +
                   " lies before marker " + study.markers[m - 1].name + " on chromosome " +
                   marker.chromosome;
        }
        // True for the first marker too, so the line that sets end_marker below always has a walk
        // to extend.
        if (!same) {
            plan.chromosomes.emplace_back();
            plan.chromosomes.back().first_marker = m;
        }
        plan.chromosomes.back().end_marker = m + 1;
    }
    // Runs after every marker has passed, so a refused study builds no loci, and in chromosome
    // order, which fixes where each walk's grid points lie in plan.loci.
    for (ChromosomeWalk& walk : plan.chromosomes) add_loci(study, request, walk, plan);
    return plan;
}

std::vector<Chunk> multipoint_chunks(const readers::Study& study, std::size_t f,
                                     const FamilyPlan& plan, const MultipointPlan& multipoint,
                                     std::size_t c, const FamilyValues& expected, bool solar,
                                     const std::vector<std::string>& labels, int threads) {
    const StudyFamily& family = study.families[f];
    const ChromosomeWalk& walk = multipoint.chromosomes[c];
    const StudyMarker& first_marker = study.markers[walk.first_marker];
    const bool x_linked = first_marker.x_linked;
    const std::size_t written = walk.end_written - walk.first_written;
    const auto written_marker = [&](std::size_t r) -> const StudyMarker& {
        return multipoint.grid ? multipoint.loci[walk.first_written + r]
                               : study.markers[walk.first_marker + r];
    };
    const auto label = [&](std::size_t r) -> const std::string& {
        return multipoint.grid ? multipoint.loci[walk.first_written + r].name
                               : labels[walk.first_marker + r];
    };
    // Each SOLAR text becomes a gzip member of its own, so that the members of successive families
    // can simply be appended to a marker's file.
    const auto chunk_of = [&](std::size_t r, const FamilyValues& values, bool left_out) {
        Chunk chunk = format_rows(family, plan, written_marker(r), label(r), values, expected,
                                  solar, left_out);
        if (!chunk.solar.empty()) chunk.solar = gzip_member(chunk.solar);
        return chunk;
    };
    const auto chunks_of = [&](const std::vector<FamilyValues>& values) {
        std::vector<Chunk> chunks(written);
        for (std::size_t r = 0; r < written; ++r) chunks[r] = chunk_of(r, values[r], false);
        return chunks;
    };
    // Every locus starts from the pedigree's values. Pairs that no engine result overwrites, such
    // as those of an untyped part, keep them.
    std::vector<FamilyValues> values(written, expected);
    const std::vector<int> row_of = written_rows(plan);
    for (const std::vector<int>& part : plan.parts) {
        if (part.size() < 2) continue;
        std::vector<pedigree::MultipointMarker> markers;
        bool typed = false;
        for (std::size_t m = walk.first_marker; m < walk.end_marker; ++m) {
            pedigree::MultipointMarker& marker = markers.emplace_back();
            marker.frequencies = study.markers[m].frequencies;
            for (const int position : part) {
                const readers::Genotype& g = family.genotypes[m][position];
                marker.alleles.push_back(g);
                // A first allele of 0 counts as untyped; one typed person at one marker of the
                // chromosome is enough to send the part to the engine.
                typed = typed || g[0] != 0;
            }
        }
        if (!typed) continue;
        const std::vector<IbdPerson> persons = core_persons(family, plan, part);
        const pedigree::MultipointSize size =
            pedigree::multipoint_size(persons, x_linked, walk.loci.size());
        // One part too large decides for the whole family: the rows already computed for earlier
        // parts are dropped, and the function returns fallback chunks for every written locus.
        if (size.bits >= pedigree::kMaxInheritanceBits || size.bytes > kBudgetBytes) {
            std::vector<FamilyValues> fallback(written, expected);
            std::vector<Chunk> chunks;
            if (multipoint.grid) {
                chunks = chunks_of(fallback);
            } else {
                for (std::size_t r = 0; r < written; ++r) {
                    // Without a grid the written loci are exactly the chromosome's markers, so r
                    // counts both.
                    const std::size_t m = walk.first_marker + r;
                    const FamilyValues observed =
                        observed_values(family, plan, study.markers[m], m, expected, 1);
                    if (observed.fault.empty()) {
                        chunks.push_back(chunk_of(r, observed, false));
                    } else {
                        chunks.push_back(chunk_of(r, expected, true));
                        chunks.back().left_out = "family " + family.id + ", marker " +
                                                 study.markers[m].name + ": " + observed.fault;
                    }
                }
            }
            const std::string note = budget_note(family, first_marker, size, multipoint.grid);
            // The first marker may already carry its own fault from the loop above, so the note
            // goes in front of it on a separate line instead of replacing it.
            chunks[0].left_out =
                chunks[0].left_out.empty() ? note : note + "\n" + chunks[0].left_out;
            chunks[0].beyond_budget = true;
            return chunks;
        }
        // Left empty for a single thread, so the engine is handed no spreading function.
        pedigree::Spread on_threads;
        if (threads > 1) {
            on_threads = [threads](std::size_t count,
                                   const std::function<void(std::size_t)>& task) {
                spread(count, threads, task);
            };
        }
        const pedigree::MultipointResult result =
            pedigree::multipoint_sharing(persons, x_linked, markers, walk.loci, on_threads);
        if (result.inconsistent >= 0) {
            // Left out of the chromosome, the family keeps its rows, with the pedigree's values.
            std::vector<Chunk> chunks(written);
            for (std::size_t r = 0; r < written; ++r) chunks[r] = chunk_of(r, expected, true);
            // The engine names a locus of the walk, which may be a grid point; stepping back finds
            // the marker at or before it. The walk's first locus is a marker, since markers win
            // ties, so the loop ends on one.
            int locus = result.inconsistent;
            while (locus > 0 && walk.loci[locus].marker < 0) --locus;
            const std::size_t m = walk.first_marker + walk.loci[locus].marker;
            std::string why = observed_values(family, plan, study.markers[m], m, expected, 1).fault;
            // The marker raises no fault when taken alone, so the conflict shows only together
            // with other markers.
            if (why.empty()) why = "genotypes of probability zero with the markers before it";
            chunks[0].left_out = "family " + family.id + ", marker " + study.markers[m].name +
                                 ": " + why + ": left out of chromosome " + first_marker.chromosome;
            return chunks;
        }
        for (std::size_t r = 0; r < written; ++r) {
            const std::vector<pedigree::IbdSharing>& sharing = result.sharing[r];
            // The engine's pairs form a lower triangle with the diagonal, in the part's order:
            // members 2 and 1 are at 2*3/2 + 1 = 4.
            for (std::size_t second = 0; second < part.size(); ++second) {
                const int a = row_of[part[second]];
                if (a < 0) continue;
                const bool man = family.persons[part[second]].sex == Sex::kMale;
                for (std::size_t first = 0; first <= second; ++first) {
                    const int b = row_of[part[first]];
                    if (b < 0) continue;
                    PairSharing s = sharing[second * (second + 1) / 2 + first];
                    // For two men on the X chromosome, a man with himself included, the engine's
                    // second value moves to the third place: 0.5, 0.5, 0 becomes 0.5, 0, 0.5.
                    if (x_linked && man && family.persons[part[first]].sex == Sex::kMale) {
                        s = {s[0], 0.0, s[1]};
                    }
                    // The same triangle over the written persons. It needs b no larger than a, so
                    // the part and plan.written must list persons in the same relative order.
                    const std::size_t row = static_cast<std::size_t>(a) * (a + 1) / 2 + b;
                    values[r].rows[row] = s;
                    values[r].genes[row] = result.genes[r][second * (second + 1) / 2 + first];
                }
            }
        }
    }
    return chunks_of(values);
}

}  // namespace duoscan

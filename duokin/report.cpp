#include "report.h"

#include <new>

#include "errors.h"

namespace duokin {

SharingTable::SharingTable(int n, const char* name) : width_(static_cast<std::size_t>(n)) {
    const std::size_t rows = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    try {
        cells_.assign(rows * width_, Sharing{});
    } catch (const std::bad_alloc&) {
        fatal(name == std::string_view("kept_es") ? "Out of memory making kept_es"
                                                  : "Out of memory making kept_os");
    }
}

std::array<int, 2> order_members(std::span<const Person> persons, int i, int j) {
    const std::int32_t at_i = persons[i].proband;
    const std::int32_t at_j = persons[j].proband;
    if (at_i == 1) return {i, j};
    if (at_j == 1) return {j, i};
    if (at_i == 0 && at_j == 0) return {i, j};
    fatal("Loop has been broken at affected person");
}

namespace {

void write_block(std::FILE* fsav, std::span<const Person> persons, const SharingTable& kept_es,
                 const SharingTable& kept_os) {
    const int n = static_cast<int>(persons.size());
    std::fprintf(fsav, "PED#:  %4d  #IND in PED:  %4d\n\n", persons[0].ped, n);
    std::fprintf(fsav, "Pair IDs  p[0]  p[1]  p[2]  kinship\n");
    std::fprintf(fsav, "-----------------------------------\n");
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const Sharing& es = kept_es.at(i, j);
            const Sharing& os = kept_os.at(i, j);
            const double kinship = 0.5 * static_cast<double>(es[1]) + static_cast<double>(es[2]);
            std::fprintf(fsav, "%2d %2d :  %04.3f %04.3f %04.3f   %04.3f\n", i + 1, j + 1,
                         static_cast<double>(os[0]), static_cast<double>(os[1]),
                         static_cast<double>(os[2]), kinship);
        }
    }
}

}  // namespace

int do_one_ped(Analysis& analysis, std::span<const Person> persons) {
    if (analysis.ped_num == kMaxPedigrees) {
        fatal("duokin analyses at most 99 pedigrees in one run; this is one more: pedigree ",
              std::to_string(persons[0].ped));
    }
    analysis.res[++analysis.ped_num] = persons[0].ped;
    const int n = static_cast<int>(persons.size());
    std::printf("\n\nPedigree %d has %d affected members: %d pairs\n",
                analysis.res[analysis.ped_num], n, (n - 1) * n / 2);
    SharingTable kept_es(n, "kept_es");
    SharingTable kept_os(n, "kept_os");
    std::printf("Performing ibd calculations. Please wait...\n");

    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const auto [first, second] = order_members(persons, i, j);
            kept_es.at(i, j) = run_linkage(persons, first, second, Case::kExpected, analysis.run);
            kept_os.at(i, j) = run_linkage(persons, first, second, Case::kObserved, analysis.run);
        }
    }
    write_block(analysis.fsav, persons, kept_es, kept_os);
    return 1;
}

}  // namespace duokin

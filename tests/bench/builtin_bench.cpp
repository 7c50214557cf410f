// Times the builtin engine the way duokin will run it: in the current directory it reads the
// marker of "obs.dat" and every pedigree of "duokin.ped", computes both cases of all pairs and
// writes "builtin.out" in the layout of "duokin.out". Prints the pairs and the time taken.
// Usage: duokin_builtin_bench [threads]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "builtin.h"
#include "errors.h"
#include "pedigree.h"
#include "report.h"

int main(int argc, char** argv) {
    using namespace duokin;
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    try {
        const auto start = std::chrono::steady_clock::now();
        const MarkerLocus marker = read_marker_locus("obs.dat");
        const File pedigrees = open_file("duokin.ped", "r");
        if (!pedigrees) fatal("could not open file duokin.ped");
        const File out = open_file("builtin.out", "w");
        if (!out) fatal("could not open file builtin.out");
        long pair_count = 0;
        do_all_peds(pedigrees.get(), [&](std::span<const Person> persons) {
            const int n = static_cast<int>(persons.size());
            std::vector<MemberPair> pairs;
            for (int i = 0; i < n - 1; ++i) {
                for (int j = i + 1; j < n; ++j) {
                    const auto [first, second] = order_members(persons, i, j);
                    pairs.push_back({first, second});
                }
            }
            const auto values = builtin_pair_values(persons, marker, pairs, threads);
            pair_count += static_cast<long>(pairs.size());
            std::fprintf(out.get(), "PED#:  %4d  #IND in PED:  %4d\n\n", persons[0].ped, n);
            std::fprintf(out.get(), "Pair IDs  p[0]  p[1]  p[2]  kinship\n");
            std::fprintf(out.get(), "-----------------------------------\n");
            std::size_t k = 0;
            for (int i = 0; i < n - 1; ++i) {
                for (int j = i + 1; j < n; ++j, ++k) {
                    const auto& [es, os] = values[k];
                    std::fprintf(out.get(), "%2d %2d :  %04.3f %04.3f %04.3f   %04.3f\n", i + 1,
                                 j + 1, static_cast<double>(os[0]), static_cast<double>(os[1]),
                                 static_cast<double>(os[2]),
                                 0.5 * static_cast<double>(es[1]) + static_cast<double>(es[2]));
                }
            }
        });
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%ld pairs in %.1f ms\n", pair_count, took.count());
        return 0;
    } catch (const FatalError&) {
        return 1;
    }
}

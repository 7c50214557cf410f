// duokin: the pairwise IBD sharing report "duokin.out" of every pedigree in "duokin.ped",
// from runs of the LINKAGE programs unknown and mlink.
#include <new>

#include "errors.h"
#include "pedigree.h"
#include "report.h"

namespace {

void analyse_pedigree_file() {
    using namespace duokin;
    try {
        file_copy("exp.dat", "exp.tmp");
        file_copy("obs.dat", "obs.tmp");
        File pedigrees = open_file("duokin.ped", "r");
        if (!pedigrees) fatal("could not open file duokin.ped");
        File fsav = open_file("duokin.out", "w");
        if (!fsav) fatal("could not open file duokin.out");

        Analysis analysis{fsav.get()};
        do_all_peds(pedigrees.get(),
                    [&](std::span<const Person> persons) { do_one_ped(analysis, persons); });
        pedigrees.reset();
        fsav.reset();
    } catch (const std::bad_alloc&) {
        // The report stream is closed, and so flushed, on the way here.
        fatal("Out of memory");
    }
}

}  // namespace

int main() {
    try {
        analyse_pedigree_file();
        return 0;
    } catch (const duokin::FatalError&) {
        return 1;
    }
}

// duokin: the pairwise IBD sharing report "duokin.out" of every pedigree in "duokin.ped",
// from runs of the LINKAGE programs unknown and mlink, or from the builtin engine.
#include <memory>
#include <new>

#include "builtin.h"
#include "errors.h"
#include "exchange.h"
#include "options.h"
#include "pool.h"
#include "report.h"
#include "signals.h"
#include "standard_descriptors.h"

namespace {

using namespace duokin;

std::unique_ptr<PairSource> make_source(const Options& options) {
    if (options.engine == Engine::kBuiltin) {
        return std::make_unique<BuiltinPairs>("obs.tmp", options.jobs > 0 ? options.jobs : 1);
    }
    if (options.jobs == 0) return std::make_unique<SerialLinkage>();
    return std::make_unique<LinkagePool>(options.jobs);
}

void analyse_pedigree_file(const Options& options) {
    try {
        const DirectoryLock lock;
        // A hidden directory left by a -j run that was killed outright: the lock says that no
        // run owns it now.
        remove_tree(kJobsDir);
        file_copy("exp.dat", "exp.tmp");
        file_copy("obs.dat", "obs.tmp");
        File pedigrees = open_file("duokin.ped", "r");
        if (!pedigrees) fatal("could not open file duokin.ped");
        File fsav = open_file("duokin.out", "w");
        if (!fsav) fatal("could not open file duokin.out");
        // Each block goes out whole in one write, so a failed write can be cut back (report.h).
        std::setvbuf(fsav.get(), nullptr, _IONBF, 0);

        const std::unique_ptr<PairSource> source = make_source(options);
        Analysis analysis{fsav.get(), *source};
        analyse_pedigrees(analysis, pedigrees.get());
        pedigrees.reset();
        close_written(fsav, "duokin.out");
    } catch (const std::bad_alloc&) {
        // The report stream is closed, and so flushed, on the way here.
        fatal("Out of memory");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const std::optional<Options> options = parse_options(argc, argv, status);
    if (!options) return status;
    install_stop_handler();
    try {
        // Before any file is opened: a closed stream's descriptor would go to one of them.
        if (!corvane::open_standard_descriptors()) fatal("could not open file /dev/null");
        analyse_pedigree_file(*options);
        return 0;
    } catch (const FatalError& error) {
        print_report(error);
        return 1;
    }
}

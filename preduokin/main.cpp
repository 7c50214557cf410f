// preduokin: duokin's input files "duokin.ped", "exp.dat", "obs.dat" and the key "duokin.key"
// from a pedigree file in the common pre-pedigree layout, written only when the file is sound.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marker.h"
#include "options.h"
#include "outputs.h"
#include "pedfile.h"
#include "program_frame.h"
#include "standard_descriptors.h"
#include "structure.h"

namespace {

using namespace preduokin;

struct FileCloser {
    // unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Prints every fault found; true when there was one.
bool refused(const Faults& faults) {
    for (const std::string& message : faults.messages()) {
        std::fprintf(stderr, "preduokin: %s\n", message.c_str());
    }
    return !faults.none();
}

// Returns the exit status: 0 once the files are written, 1 after a message on stderr. A stage can
// add several faults before refused is asked, and the stages after that test run only when there
// are none.
int prepare(const Options& options) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(options.pedfile.c_str(), "r"));
    if (!in) {
        std::fprintf(stderr, "preduokin: %s: cannot open: %s\n", options.pedfile.c_str(),
                     std::strerror(errno));
        return 1;
    }
    Faults faults(options.pedfile);
    const std::vector<Pedigree> pedigrees =
        read_pedigree_file(in.get(), {options.marker, options.x_linked}, faults);
    // A read error ends the reader's loop just as the end of the input does, so ferror is asked
    // before the pedigrees are used; otherwise a file cut short could pass as whole.
    if (std::ferror(in.get())) {
        std::fprintf(stderr, "preduokin: %s: cannot read: %s\n", options.pedfile.c_str(),
                     std::strerror(errno));
        return 1;
    }
    in.reset();
    if (refused(faults)) return 1;

    // The marker is numbered from the file as it stands; what is written are the parts.
    const Structure structure = check_structure(pedigrees, faults);
    if (refused(faults)) return 1;
    const std::vector<Pedigree>& written = structure.pedigrees;

    // marker is empty when number_alleles added a fault. check_inheritance runs all the same, so
    // its faults are reported in the same run, and refused returns before *marker is dereferenced
    // below.
    std::optional<Marker> marker = number_alleles(pedigrees, faults);
    if (marker) set_frequencies(*marker, pedigrees, options.frequencies, options.x_linked, faults);
    check_inheritance(written, options.x_linked, faults);
    if (refused(faults)) return 1;

    // The texts are made in memory first. linked_pedigree_text can still add a fault for an
    // overlong line, hence one more refused before anything is written.
    const std::vector<OutputFile> files = {
        {"duokin.ped", linked_pedigree_text(written, *marker, faults)},
        {"exp.dat", data_file_text({}, options.x_linked)},
        {"obs.dat", data_file_text(marker->frequencies, options.x_linked)},
        {"duokin.key", key_text(written)},
    };
    if (refused(faults)) return 1;
    if (const std::string failure = write_outputs(files); !failure.empty()) {
        std::fprintf(stderr, "preduokin: %s\n", failure.c_str());
        return 1;
    }
    for (const std::string& warning : structure.warnings) {
        std::fprintf(stderr, "preduokin: warning: %s: %s\n", options.pedfile.c_str(),
                     warning.c_str());
    }
    // Only a warning: the files are already written and the status stays 0.
    if (written.size() > kMaxPedigrees) {
        std::fprintf(stderr,
                     "preduokin: warning: %zu pedigrees written; one duokin run analyses at most "
                     "%zu\n",
                     written.size(), kMaxPedigrees);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command_line = read_command_line(argc, argv);
    const corvane::ProgramTexts texts{"preduokin", help_text(), kUsage};
    if (const std::optional<int> status =
            corvane::answer_before_run(command_line.action, texts, command_line.problem)) {
        return *status;
    }
    // Done before the pedigree file is opened: with descriptor 2 closed, a file opened later could
    // get that number and with it the messages meant for stderr.
    if (!corvane::open_standard_descriptors()) {
        std::fprintf(stderr, "preduokin: cannot open /dev/null for a closed standard stream: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return corvane::guarded_run(
        "preduokin", [&] { return prepare(command_line.options); }, false);
}

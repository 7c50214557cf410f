// preduokin: duokin's input files "duokin.ped", "exp.dat", "obs.dat" and the key "duokin.key"
// for one marker of a study read by the shared readers, written only when LINKAGE can take it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "marker.h"
#include "options.h"
#include "outputs.h"
#include "pedigrees.h"
#include "program_frame.h"
#include "standard_descriptors.h"
#include "structure.h"

namespace {

using namespace preduokin;

// Prints every fault found; true when there was one.
bool refused(const Faults& faults) {
    for (const std::string& message : faults.messages()) {
        std::fprintf(stderr, "preduokin: %s\n", message.c_str());
    }
    return !faults.none();
}

// The stages share one list of faults, and refused() stands between them: faults found within a
// stage are shown together, and a later stage works only on what the earlier ones accepted. Gives
// the exit status, 1 for a refusal or a failed write.
int prepare(const Options& options) {
    readers::Warnings read_warnings;
    const readers::ReadResult read = readers::read_study(options, read_warnings);
    // Printed before the result is looked at, so that a failed reading still shows its warnings.
    for (const std::string& warning : read_warnings) {
        std::fprintf(stderr, "preduokin: warning: %s\n", warning.c_str());
    }
    if (const auto* error = std::get_if<readers::ReadError>(&read)) {
        for (const std::string& message : error->messages) {
            std::fprintf(stderr, "preduokin: %s\n", message.c_str());
        }
        return 1;
    }
    const readers::Study& study = std::get<readers::Study>(read);
    const std::string pedfile = pedigree_file(options);
    Faults faults(pedfile);
    const std::vector<Pedigree> pedigrees = linkage_pedigrees(study, options.marker, faults);
    if (refused(faults)) return 1;

    // The marker is numbered from the study as it stands; what is written are the parts.
    const Structure structure = check_structure(pedigrees, faults);
    if (refused(faults)) return 1;
    const std::vector<Pedigree>& written = structure.pedigrees;

    // options.marker counts from 1, so marker 1 is markers[0]. The index is not checked here: the
    // number must lie within the study by now.
    const readers::StudyMarker& read_marker =
        study.markers[static_cast<std::size_t>(options.marker - 1)];
    const bool x_linked = read_marker.x_linked;
    std::optional<Marker> marker = linkage_marker(read_marker, pedigrees, faults);
    if (marker && options.frequencies) set_frequencies(*marker, *options.frequencies, faults);
    // Runs even when there is no marker, so that its faults are shown along with the marker's. The
    // test after it must stay ahead of the uses of *marker: an empty marker has to have left a
    // fault.
    check_inheritance(written, x_linked, faults);
    if (refused(faults)) return 1;

    // All the texts are made before any file is written, because linked_pedigree_text can still
    // add faults. The two data files differ in the frequencies passed: none for exp.dat, the
    // marker's for obs.dat.
    const std::vector<OutputFile> files = {
        {"duokin.ped", linked_pedigree_text(written, *marker, faults)},
        {"exp.dat", data_file_text({}, x_linked)},
        {"obs.dat", data_file_text(marker->frequencies, x_linked)},
        {"duokin.key", key_text(written)},
    };
    if (refused(faults)) return 1;
    if (const std::string failure = write_outputs(files); !failure.empty()) {
        std::fprintf(stderr, "preduokin: %s\n", failure.c_str());
        return 1;
    }
    // Held until the files are written, so a refused run shows its faults without these.
    for (const std::string& warning : structure.warnings) {
        std::fprintf(stderr, "preduokin: warning: %s: %s\n", pedfile.c_str(), warning.c_str());
    }
    // Only a warning: the files keep every pedigree and the status stays 0.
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
    // A status here means the command line is already answered, and the run ends with it.
    if (const std::optional<int> status =
            corvane::answer_before_run(command_line.action, texts, command_line.problem)) {
        return *status;
    }
    // Comes before prepare(), since a file opened on descriptor 2 would receive the messages meant
    // for stderr.
    if (!corvane::open_standard_descriptors()) {
        std::fprintf(stderr, "preduokin: cannot open /dev/null for a closed standard stream: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return corvane::guarded_run(
        "preduokin", [&] { return prepare(command_line.options); }, false);
}

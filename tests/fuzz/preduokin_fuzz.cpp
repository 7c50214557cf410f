// Feeds arbitrary bytes to preduokin as its pedigree file, read by the shared readers, and runs
// every stage its main runs,
// short of writing the files. The first byte picks the request, so that each seed can say what
// it asks for in a printable character: its low two bits the marker (0 to 2 ask for markers 1
// to 3, 3 for marker 1 again), the bit of value 4 the X; "0" asks for marker 1, "5" for marker
// 2 on the X. The rest is the file. Refusals are expected; a file accepted must give one
// duokin.ped line and one key line a person, no duokin.ped line longer than duokin reads, and
// at most kMaxAlleles frequencies that sum to 1. Anything else that stops the run is a fault.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "marker.h"
#include "memory_file.h"
#include "options.h"
#include "outputs.h"
#include "pedigrees.h"
#include "readers.h"
#include "structure.h"

namespace {

using namespace preduokin;

// The request the first byte stands for: the marker, and whether the file's markers are on the X.
struct Request {
    int marker = 1;
    bool x_linked = false;
};

Request request_of(std::uint8_t first) {
    return {.marker = 1 + (first & 3) % 3, .x_linked = (first & 4) != 0};
}

std::size_t lines_in(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The checks of files accepted; aborts on the first that fails.
void check_accepted(const std::vector<Pedigree>& pedigrees, const Marker& marker,
                    const std::string& linked, const std::string& key) {
    std::size_t persons = 0;
    for (const Pedigree& pedigree : pedigrees) {
        if (pedigree.persons.empty() || pedigree.persons.size() > kMaxPersons) std::abort();
        persons += pedigree.persons.size();
    }
    if (lines_in(linked) != persons || lines_in(key) != persons) std::abort();
    for (std::size_t at = 0; at < linked.size();) {
        const std::size_t end = linked.find('\n', at) + 1;
        if (end - at > kMaxPedLine) std::abort();
        at = end;
    }
    if (marker.labels.size() > kMaxAlleles) std::abort();
    if (marker.frequencies.empty()) return;
    if (marker.frequencies.size() != marker.labels.size()) std::abort();
    const double sum = std::accumulate(marker.frequencies.begin(), marker.frequencies.end(), 0.0);
    if (std::fabs(sum - 1.0) > kFrequencySlack) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Request request = request_of(data[0]);
    const std::string path =
        write_temporary(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    readers::ReadOptions options;
    options.x_linked = request.x_linked;
    readers::Warnings warnings;
    const readers::ReadResult read = readers::read_pre_makeped(path, options, warnings);
    std::remove(path.c_str());
    if (!std::holds_alternative<readers::Study>(read)) return 0;
    const readers::Study& study = std::get<readers::Study>(read);
    // As in preduokin's main: each stage runs only on what the stages before it accepted.
    Faults faults("fuzz.ped");
    const std::vector<Pedigree> pedigrees = linkage_pedigrees(study, request.marker, faults);
    if (!faults.none()) return 0;
    const Structure structure = check_structure(pedigrees, faults);
    if (!faults.none()) return 0;
    const std::vector<Pedigree>& written = structure.pedigrees;
    const readers::StudyMarker& read_marker =
        study.markers[static_cast<std::size_t>(request.marker - 1)];
    std::optional<Marker> marker = linkage_marker(read_marker, pedigrees, faults);
    check_inheritance(written, read_marker.x_linked, faults);
    if (!faults.none()) return 0;
    if (!marker) std::abort();
    const std::string linked = linked_pedigree_text(written, *marker, faults);
    const std::string key = key_text(written);
    data_file_text({}, read_marker.x_linked);
    data_file_text(marker->frequencies, read_marker.x_linked);
    if (!faults.none()) return 0;
    check_accepted(written, *marker, linked, key);
    return 0;
}

// The scan of a whole study: every family at every marker computed on N threads, the rows handed
// to the writers in file order as each family-marker finishes, the threads never more than a
// few family-markers ahead of the writer, so that memory holds those rows, never the file's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model.h"
#include "outputs.h"
#include "progress.h"

namespace duoscan {

/// What a scan computed and left out, counted in family-markers.
struct ScanSummary {
    std::size_t computed = 0;  ///< family-markers written
    std::size_t left_out = 0;  ///< family-markers left out
    std::size_t rows = 0;      ///< rows of the family-markers computed
};

/// Scans study on threads threads (the calling one among them), writing each family's chunks
/// to outputs in order, each marker labelled in .ibd and .kin by labels (by marker), and each
/// left-out line to the error stream; rethrows what failed.
ScanSummary scan_study(const readers::Study& study, const std::vector<std::string>& labels,
                       bool solar, int threads, OutputSet& outputs, Progress& progress);

}  // namespace duoscan

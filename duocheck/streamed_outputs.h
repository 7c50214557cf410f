// The outputs written as the pairs are done: the table of pairs a block at a time to a
// temporary beside it, the other files whole at the end, then all moved into place together,
// so that the pairs across many families are never all held in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gzip_stream.h"
#include "output_files.h"
#include "temporaries.h"

namespace duocheck {

/// One file written a piece at a time and the others whole, all into place or none. Made
/// before the program starts other threads (it holds the run's Temporaries).
class StreamedOutputs {
  public:
    /// Creates the temporary of streamed, the file written a piece at a time, gzip-compressed
    /// when gzip is set; throws std::runtime_error with the message when it cannot.
    StreamedOutputs(std::string streamed, bool gzip);
    /// Removes the temporaries unless finish moved them into place.
    ~StreamedOutputs();
    StreamedOutputs(const StreamedOutputs&) = delete;
    StreamedOutputs& operator=(const StreamedOutputs&) = delete;

    /// Appends text to the streamed file; throws std::runtime_error when it cannot.
    void append(const std::string& text);

    /// Writes the other files whole, then moves them and the streamed one into place; the
    /// message of a failure, else an empty string.
    std::string finish(const std::vector<corvane::OutputFile>& others);

  private:
    corvane::Temporaries temporaries_;
    std::string name_;
    std::string temporary_;
    std::optional<corvane::OutputStream> stream_;
};

}  // namespace duocheck

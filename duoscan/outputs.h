// The files duoscan writes, each into a staging directory beside it and renamed into place only
// when every file is whole, one run's set at a time: PREFIX.ibd, PREFIX.kin, PREFIX.tsv (each
// with ".gz", one gzip stream, when asked), PREFIX.err, PREFIX.log and, for SOLAR,
// DIR/pedigree.csv and DIR/ibd.<marker>.gz, one gzip member (compressed with zlib) a family
// after the header's.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"
#include "gzip_stream.h"
#include "model.h"
#include "output_files.h"
#include "temporaries.h"

namespace duoscan {

/// text compressed as one gzip member (see gzip_stream.h).
using corvane::gzip_member;

/// The open temporaries of one run; removed unless commit succeeds, and when SIGINT, SIGTERM,
/// SIGHUP or SIGQUIT ends the run; those of a killed run go at the next run's start.
class OutputSet {
  public:
    /// Opens the temporaries for prefix (and solar_dir, when not empty, made if missing), the
    /// tables in tables' form, and writes the headers, the log's first lines (log) and SOLAR's
    /// pedigree; throws std::runtime_error naming the file.
    OutputSet(const std::string& prefix, const std::string& solar_dir, const readers::Study& study,
              corvane::StreamForm tables, const std::string& log);
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    /// Appends one family's chunk at marker m (its solar rows a gzip member, its line of a
    /// family left out to the log as the console shows it); throws std::runtime_error on a
    /// write failure.
    void write(const Chunk& chunk, std::size_t m);
    /// Appends text to the log; throws std::runtime_error on a write failure.
    void log(const std::string& text);
    /// Closes every temporary and renames it into place; throws std::runtime_error on failure.
    void commit();

  private:
    struct Temporary {
        std::string path;       // the final name
        std::string temporary;  // where it is written
    };
    /// A new temporary for path in staging, noted; its descriptor.
    int create(const std::string& path, const corvane::StagingDirectory& staging);
    /// A temporary for path in staging, for text written in form.
    std::unique_ptr<corvane::OutputStream> open_text(const std::string& path,
                                                     const corvane::StagingDirectory& staging,
                                                     corvane::StreamForm form);
    /// A temporary for path in staging holding text, closed.
    void make_temporary(const std::string& path, const corvane::StagingDirectory& staging,
                        const std::string& text);
    /// Appends a gzip member to marker m's SOLAR file.
    void append_solar(std::size_t m, const std::string& member);
    /// Writes text to file, the index-th, whose name a failure gives.
    void put(corvane::OutputStream& file, std::string_view text, std::size_t index);

    corvane::Temporaries temporaries_;  // removes the files unless they were renamed
    std::vector<std::unique_ptr<corvane::StagingDirectory>> staging_;  // PREFIX's, DIR's
    std::vector<Temporary> files_;
    std::vector<std::unique_ptr<corvane::OutputStream>> text_;  // ibd, kin, tsv, err, log
    std::size_t solar_first_ = 0;  // files_ index of the first marker's SOLAR file
};

}  // namespace duoscan

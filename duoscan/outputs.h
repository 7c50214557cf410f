// The files duoscan writes, each through a temporary beside it that is renamed into place only
// when every file is whole: PREFIX.ibd, PREFIX.kin, PREFIX.tsv, PREFIX.err and, for SOLAR,
// DIR/pedindex.out and DIR/ibd.<marker>.gz, one gzip member (compressed with zlib) a family.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"
#include "model.h"
#include "temporaries.h"

namespace duoscan {

/// text compressed as one gzip member; the members of a file, one after another, are one gzip
/// file to gunzip and zlib. Throws std::bad_alloc when zlib has no memory.
std::string gzip_member(std::string_view text);

/// The open temporaries of one run; removed unless commit succeeds, and when SIGINT, SIGTERM or
/// SIGHUP ends the run.
class OutputSet {
  public:
    /// Opens the temporaries for prefix (and solar_dir, when not empty, made if missing) and
    /// writes the headers and SOLAR's pedindex.out; throws std::runtime_error naming the file.
    /// The SOLAR files are one a locus of loci, the study's markers when loci is empty.
    OutputSet(const std::string& prefix, const std::string& solar_dir, const readers::Study& study,
              std::span<const readers::StudyMarker> loci = {});
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    /// Appends one family's chunk at marker m (its solar rows a gzip member); throws
    /// std::runtime_error on a write failure.
    void write(const Chunk& chunk, std::size_t m);
    /// Closes every temporary and renames it into place; throws std::runtime_error on failure.
    void commit();

  private:
    struct Temporary {
        std::string path;       // the final name
        std::string temporary;  // where it is written
    };
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    /// A new temporary beside path, noted; its descriptor.
    int create(const std::string& path);
    /// A temporary beside path for text.
    std::FILE* open_text(const std::string& path);
    /// An empty temporary beside path, closed.
    void make_temporary(const std::string& path);
    /// Appends a gzip member to marker m's SOLAR file.
    void append_solar(std::size_t m, const std::string& member);
    /// Writes text to file, the index-th, whose name a failure gives.
    void put(std::FILE* file, const std::string& text, std::size_t index);

    corvane::Temporaries temporaries_;  // removes the files unless they were renamed
    std::vector<Temporary> files_;
    std::vector<std::unique_ptr<std::FILE, FileCloser>> text_;  // ibd, kin, tsv, err
    std::size_t solar_first_ = 0;      // files_ index of the first marker's SOLAR file
    std::vector<bool> solar_written_;  // by marker: a member written
};

}  // namespace duoscan

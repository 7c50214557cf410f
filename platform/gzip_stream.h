// Outputs compressed with zlib in gzip's layout: a whole text as one gzip member, and a file
// written as it is made, plain or as one gzip stream, so that a table of many gigabytes is
// compressed without being held.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace corvane {

/// text compressed as one gzip member; the members of a file, one after another, are one gzip
/// file to gunzip and zlib. Throws std::bad_alloc when zlib has no memory.
std::string gzip_member(std::string_view text);

/// A file written a piece at a time, as it is given or compressed as one gzip stream.
class OutputStream {
  public:
    /// Writes to file, which it closes; gzip-compressed when gzip is set. Throws std::bad_alloc
    /// when zlib has no memory.
    OutputStream(std::FILE* file, bool gzip);
    /// Closes the file, unfinished unless close was called.
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    /// Writes text; false, with errno set, when the file cannot be written.
    bool write(std::string_view text);
    /// Ends the gzip stream, when there is one, and closes the file; false, with errno set,
    /// when it cannot be written.
    bool close();

  private:
    /// Compresses what is pending with flush (Z_NO_FLUSH or Z_FINISH), writing each full buffer.
    bool deflate_pending(int flush);

    std::FILE* file_;
    bool gzip_;
    z_stream stream_{};
    std::string buffer_;  // the compressed bytes not yet written
};

}  // namespace corvane

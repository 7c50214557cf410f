// Outputs compressed with zlib in gzip's layout: a whole text as one gzip member, and a file
// written as it is made, plain or as one gzip stream, so that a table of many gigabytes is
// compressed without being held.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {

/// text compressed as one gzip member; the members of a file, one after another, are one gzip
/// file to gunzip and zlib. Throws std::bad_alloc when zlib has no memory.
std::string gzip_member(std::string_view text);

/// How an OutputStream writes its file.
enum class StreamForm {
    kPlain,          ///< as it is given
    kGzip,           ///< one gzip stream, compressed by the thread that writes
    kGzipOwnThread,  ///< one gzip stream, compressed on a thread of its own while the writer
                     ///< goes on (the bytes are the same)
};

/// A file written a piece at a time, as it is given or compressed as one gzip stream.
class OutputStream {
  public:
    /// Writes to file, which it closes, in form. Throws std::bad_alloc when zlib has no memory.
    OutputStream(std::FILE* file, StreamForm form);
    /// Closes the file, unfinished unless close was called.
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    /// Writes text; false, with errno set, when the file cannot be written (on a thread of its
    /// own, a failure of what was written before).
    bool write(std::string_view text);
    /// Ends the gzip stream, when there is one, and closes the file; false, with errno set,
    /// when it cannot be written.
    bool close();

  private:
    /// Compresses text with flush (Z_NO_FLUSH or Z_FINISH) and writes what zlib gives.
    bool compress(std::string_view text, int flush);
    /// Hands what is gathered to the compressing thread once it is done with the last; false
    /// when a compression failed.
    bool hand_over(bool last);
    /// The compressing thread: each batch handed over, until the last.
    void compress_batches();

    std::FILE* file_;
    bool gzip_;
    z_stream stream_{};
    std::string out_;  // zlib's output, written as it fills
    // On a thread of its own: what the writer gathers, and the batch handed over.
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string gathered_;
    std::string handed_;
    bool handed_full_ = false;  // handed_ waits for the thread
    bool last_ = false;         // handed_ is the last batch
    int failure_ = 0;           // errno of a failed compression, 0 for none
};

}  // namespace corvane

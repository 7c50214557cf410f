#include "gzip_stream.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

namespace corvane {

namespace {

// The compressed bytes gathered before each write.
constexpr std::size_t kBufferBytes = std::size_t{1} << 18;
// The most bytes handed to zlib at once, whose counts are 32-bit.
constexpr std::size_t kMostIn = std::size_t{1} << 30;
// 15 + 16: the largest window, with gzip's header and trailer (no name, no time, so that a
// file compressed twice is the same bytes).
constexpr int kGzipWindow = 15 + 16;
constexpr int kMemoryLevel = 8;

void start(z_stream& stream) {
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
}

}  // namespace

std::string gzip_member(std::string_view text) {
    z_stream stream{};
    start(stream);
    std::string member(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data());
    stream.avail_out = static_cast<uInt>(member.size());
    const int status = deflate(&stream, Z_FINISH);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress a text");
    return member;
}

OutputStream::OutputStream(std::FILE* file, bool gzip) : file_(file), gzip_(gzip) {
    if (!gzip_) return;
    try {
        buffer_.resize(kBufferBytes);
        start(stream_);
    } catch (...) {
        std::fclose(file_);
        throw;
    }
}

OutputStream::~OutputStream() {
    if (gzip_) deflateEnd(&stream_);
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputStream::deflate_pending(int flush) {
    while (true) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        stream_.avail_out = static_cast<uInt>(buffer_.size());
        const int status = deflate(&stream_, flush);
        const std::size_t made = buffer_.size() - stream_.avail_out;
        if (std::fwrite(buffer_.data(), 1, made, file_) != made) return false;
        if (status == Z_STREAM_END) return true;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            errno = EIO;
            return false;
        }
        // zlib is done with the input when it leaves room in the buffer.
        if (stream_.avail_out != 0 && stream_.avail_in == 0 && flush == Z_NO_FLUSH) return true;
    }
}

bool OutputStream::write(std::string_view text) {
    if (!gzip_) return std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kMostIn);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(piece);
        if (!deflate_pending(Z_NO_FLUSH)) return false;
        text.remove_prefix(piece);
    }
    return true;
}

bool OutputStream::close() {
    bool written = !gzip_ || deflate_pending(Z_FINISH);
    const int saved = errno;
    if (std::fclose(file_) != 0) written = false;
    else if (!written) errno = saved;
    file_ = nullptr;
    return written;
}

}  // namespace corvane

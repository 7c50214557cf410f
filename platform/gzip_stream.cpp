#include "gzip_stream.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "temporaries.h"

namespace corvane {

namespace {

// zlib's output gathered before each write, and the writer's text gathered before each batch is
// handed to a compressing thread: large enough that handing over costs nothing.
constexpr std::size_t kOutBytes = std::size_t{1} << 18;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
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

OutputStream::OutputStream(std::FILE* file, StreamForm form)
    : file_(file), gzip_(form != StreamForm::kPlain) {
    if (!gzip_) return;
    try {
        out_.resize(kOutBytes);
        start(stream_);
    } catch (...) {
        std::fclose(file_);
        throw;
    }
    if (form != StreamForm::kGzipOwnThread) return;
    try {
        gathered_.reserve(kBatchBytes);
        // The thread starts with the ending signals blocked, and so never takes one: their
        // handler runs on a thread that cannot be in the middle of noting a temporary.
        const HeldSignals held;
        thread_ = std::thread([this] { compress_batches(); });
    } catch (const std::system_error&) {
        // Without a thread of its own the writer compresses, which changes no byte.
    }
}

OutputStream::~OutputStream() {
    if (thread_.joinable()) {
        // Unfinished: the thread is stopped once done with the batch it holds.
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [this] { return !handed_full_; });
            failure_ = failure_ != 0 ? failure_ : ECANCELED;
            handed_full_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (gzip_) deflateEnd(&stream_);
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputStream::compress(std::string_view text, int flush) {
    do {
        const std::size_t piece = std::min(text.size(), kMostIn);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(piece);
        text.remove_prefix(piece);
        const int step = text.empty() ? flush : Z_NO_FLUSH;
        // zlib is done with its input when it leaves room in the output, and with the stream
        // when it says so.
        while (true) {
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int status = deflate(&stream_, step);
            const std::size_t made = out_.size() - stream_.avail_out;
            if (std::fwrite(out_.data(), 1, made, file_) != made) return false;
            if (status == Z_STREAM_END) break;
            if (status != Z_OK && status != Z_BUF_ERROR) {
                errno = EIO;
                return false;
            }
            if (stream_.avail_out != 0 && step == Z_NO_FLUSH) break;
        }
    } while (!text.empty());
    return true;
}

void OutputStream::compress_batches() {
    while (true) {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return handed_full_; });
        if (failure_ != 0) return;
        const bool last = last_;
        lock.unlock();
        const bool done = compress(handed_, last ? Z_FINISH : Z_NO_FLUSH);
        const int error = done ? 0 : errno;
        lock.lock();
        failure_ = error;
        handed_full_ = false;
        changed_.notify_all();
        if (last || error != 0) return;
    }
}

bool OutputStream::hand_over(bool last) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !handed_full_ || failure_ != 0; });
    if (failure_ != 0) {
        errno = failure_;
        return false;
    }
    handed_.swap(gathered_);
    gathered_.clear();
    handed_full_ = true;
    last_ = last;
    changed_.notify_all();
    return true;
}

bool OutputStream::write(std::string_view text) {
    if (!gzip_) return std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    if (!thread_.joinable()) return compress(text, Z_NO_FLUSH);
    gathered_.append(text);
    return gathered_.size() < kBatchBytes || hand_over(false);
}

bool OutputStream::close() {
    bool written = true;
    if (thread_.joinable()) {
        // The thread ends after the last batch, or after a failure, which hand_over tells.
        written = hand_over(true);
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [this] { return !handed_full_; });
            if (written && failure_ != 0) {
                written = false;
                errno = failure_;
            }
        }
        const int saved = errno;
        thread_.join();
        errno = saved;
    } else if (gzip_) {
        written = compress({}, Z_FINISH);
    }
    const int saved = errno;
    if (std::fclose(file_) != 0) {
        written = false;
    } else if (!written) {
        errno = saved;
    }
    file_ = nullptr;
    return written;
}

}  // namespace corvane

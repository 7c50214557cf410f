/*
 * Cuts a stream into lines ended by LF, CRLF or a lone CR, reading it in blocks into one buffer.
 * The bytes from start_ to end_ are read but not yet handed out; next_line searches them for a
 * line end and, finding none, has refill move them to the front and read more behind them. On top
 * of that, next keeps the limit on lines. A line is a view into the buffer and holds only until
 * the next call.
 */
#include "lines.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace readers {

namespace {

// The bytes one read asks for at the least.
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A size as the messages give it: "64 MiB (67108864 bytes)".
std::string size_text(std::size_t bytes) {
    const std::string exact = std::to_string(bytes) + " bytes";
    if (bytes % (std::size_t{1} << 30) == 0) {
        return std::to_string(bytes >> 30) + " GiB (" + exact + ")";
    }
    if (bytes % (std::size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB (" + exact + ")";
    }
    return exact;
}

}  // namespace

std::string LineReader::fault(LineRead read) const {
    switch (read) {
        case LineRead::kTooLong:
            return "the line is longer than " + size_text(kMaxLineBytes) +
                   ", the most a line may hold; the file is read no further";
        case LineRead::kTooMuch:
            return "the file holds more than " + size_text(most_bytes_) + " or " +
                   std::to_string(most_lines_) +
                   " lines, the most a file may hold; the file is read no further";
        case LineRead::kNoMemory:
            return "the line does not fit in memory; the file is read no further";
        case LineRead::kLine:
        case LineRead::kEnd:
            break;
    }
    return "";
}

LineRead LineReader::refill() {
    if (ended_) return LineRead::kEnd;
    const std::size_t pending = end_ - start_;
    std::memmove(buffer_.data(), buffer_.data() + start_, pending);
    start_ = 0;
    end_ = pending;
    try {
        // Leaves room for a whole block behind the pending bytes. Doubling spares a long line a
        // new copy at every block, and the cap is enough because next_line refuses more than
        // kMaxLineBytes pending bytes before it calls here.
        if (buffer_.size() < pending + kBlock) {
            buffer_.resize(
                std::max(pending + kBlock, std::min(2 * buffer_.size(), kMaxLineBytes + kBlock)));
        }
    } catch (const std::bad_alloc&) {
        std::string().swap(buffer_);
        start_ = end_ = 0;
        return LineRead::kNoMemory;
    }
    const std::size_t asked = buffer_.size() - end_;
    const std::size_t got = std::fread(buffer_.data() + end_, 1, asked, in_);
    end_ += got;
    read_ += got;
    // A short read is the end or an error; either way the stream is not read again.
    if (got < asked) ended_ = true;
    if (told_) told_(read_);
    if (read_ > most_bytes_) return LineRead::kTooMuch;
    if (!begun_ && end_ >= kByteOrderMark.size() &&
        std::string_view(buffer_.data(), kByteOrderMark.size()) == kByteOrderMark) {
        start_ = kByteOrderMark.size();
    }
    begun_ = true;
    return got == 0 ? LineRead::kEnd : LineRead::kLine;
}

LineRead LineReader::next(std::string_view& line) {
    const LineRead read = next_line(line);
    if (read != LineRead::kLine) return read;
    // A file of exactly most_lines_ lines passes; the fault comes with the line after them.
    if (lines_ == most_lines_) return LineRead::kTooMuch;
    ++lines_;
    return read;
}

LineRead LineReader::next_line(std::string_view& line) {
    // The bytes from start_ to scanned hold no line end.
    std::size_t scanned = start_;
    while (true) {
        const char* base = buffer_.data();
        // The last block ended in a CR. A newline that opens this one belongs to the same line end
        // and would otherwise give an empty line.
        if (after_cr_ && start_ < end_) {
            after_cr_ = false;
            if (base[start_] == '\n') scanned = ++start_;
        }
        // Two searches of the library, each far quicker than a test of every byte.
        const void* newline = std::memchr(base + scanned, '\n', end_ - scanned);
        std::size_t stop = newline != nullptr ? static_cast<const char*>(newline) - base : end_;
        // Searched only up to the newline, so that whichever end comes first stops the line.
        const void* cr = std::memchr(base + scanned, '\r', stop - scanned);
        if (cr != nullptr) stop = static_cast<const char*>(cr) - base;
        if (stop - start_ > kMaxLineBytes) return LineRead::kTooLong;
        if (stop < end_) {
            line = std::string_view(base + start_, stop - start_);
            start_ = stop + 1;
            if (base[stop] == '\r') {
                if (start_ < end_ && base[start_] == '\n') {
                    ++start_;
                } else if (start_ == end_) {
                    after_cr_ = true;  // the newline of a CRLF may come with the next block
                }
            }
            return LineRead::kLine;
        }
        const std::size_t pending = end_ - start_;
        const LineRead read = refill();
        if (read == LineRead::kTooMuch || read == LineRead::kNoMemory) return read;
        if (read == LineRead::kEnd) {
            // Bytes left over at the end are a last line without a line end.
            if (start_ == end_) return LineRead::kEnd;
            line = std::string_view(buffer_.data() + start_, end_ - start_);
            start_ = end_;
            return LineRead::kLine;
        }
        // The pending bytes now lie at the front, already searched, so the search goes on behind
        // them. With none pending it begins at start_, which is 3 after a byte order mark.
        scanned = pending == 0 ? start_ : pending;
    }
}

}  // namespace readers

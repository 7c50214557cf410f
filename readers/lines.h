// The lines of a text input as every reader of the tool-set takes them: a newline, a carriage
// return and a newline, or a carriage return alone ends a line; a UTF-8 byte-order mark before
// the first line is dropped; ^Z, the end-of-file byte of old editors, parts words as a blank
// does, so that those trailing a file read as nothing. The input is read in blocks, never held
// whole, and refused past the limits below, so that an endless input (/dev/zero, a pipe fed
// without end) ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace readers {

/// Longest line taken, its line end left out: far more than the longest pedigree line (a
/// million markers take some 4 MiB), far less than a machine's memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

/// Most bytes one input may hold: far more than any study a machine could analyse.
inline constexpr std::size_t kMaxInputBytes = std::size_t{16} << 30;

/// Most lines one input may hold, so that every line number is an int.
inline constexpr std::size_t kMaxLines = std::numeric_limits<int>::max();

/// Most faults named in one read; the input is read no further after them.
inline constexpr std::size_t kMaxFaults = 100;

/// The bytes that part the words of a line.
inline constexpr std::string_view kBlankBytes = " \t\r\v\f\x1a";

/// The same as a table, for the readers that ask it of every byte.
inline constexpr std::array<bool, 256> kBlankTable = [] {
    std::array<bool, 256> blanks{};
    for (const char c : kBlankBytes) blanks[static_cast<unsigned char>(c)] = true;
    return blanks;
}();

/// True when c parts words.
inline bool blank(char c) { return kBlankTable[static_cast<unsigned char>(c)]; }

/// How a read of one line ended.
enum class LineRead {
    kLine,      ///< a line was read
    kEnd,       ///< the input has no more lines, or could not be read (ferror tells)
    kTooLong,   ///< the line is longer than kMaxLineBytes
    kTooMuch,   ///< the input holds more than kMaxInputBytes or kMaxLines
    kNoMemory,  ///< the line does not fit in memory
};

/// The lines of a stream, one at a time.
class LineReader {
  public:
    /// Lines of in, which the caller keeps open while they are read, refused past most_bytes
    /// or most_lines.
    explicit LineReader(std::FILE* in, std::size_t most_bytes = kMaxInputBytes,
                        std::size_t most_lines = kMaxLines)
        : in_(in), most_bytes_(most_bytes), most_lines_(most_lines) {}
    /// The next line, without its line end, into line (valid until the next call).
    LineRead next(std::string_view& line);
    /// What a read that ended at kTooLong, kTooMuch or kNoMemory says, after "FILE:LINE: "
    /// (kTooLong, kNoMemory) or "FILE: " (kTooMuch).
    std::string fault(LineRead read) const;
    /// Tells told, after each block read, the bytes of the input read so far.
    void tell(std::function<void(std::size_t)> told) { told_ = std::move(told); }

  private:
    /// The next line, whatever the count of lines before it.
    LineRead next_line(std::string_view& line);
    /// Reads another block after the bytes not yet handed out: kLine when it brought bytes.
    LineRead refill();
    std::FILE* in_;
    std::size_t most_bytes_;
    std::size_t most_lines_;
    std::size_t lines_ = 0;  // the lines handed out
    std::string buffer_;
    std::size_t start_ = 0;  // the first byte not handed out
    std::size_t end_ = 0;    // the end of the bytes read
    std::size_t read_ = 0;   // the bytes of the input read so far
    bool ended_ = false;     // the input has no more bytes
    bool after_cr_ = false;  // a carriage return ended the last line: a newline next is its
    bool begun_ = false;     // the byte-order mark was looked for
    std::function<void(std::size_t)> told_;
};

}  // namespace readers

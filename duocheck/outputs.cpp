#include "outputs.h"

#include <unistd.h>

namespace duocheck {

namespace {

constexpr std::chrono::milliseconds kRedraw{250};

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, std::size_t total, bool quiet)
    : stream_(stream),
      total_(total),
      active_(!quiet && ::isatty(::fileno(stream)) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

ProgressLine::~ProgressLine() {
    if (shown_) std::fputs("\r\033[K", stream_);
}

void ProgressLine::update(std::size_t done) {
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kRedraw) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
    std::fprintf(stream_, "\rduocheck: pairs %zu of %zu, %.0f a second, %.0f s left\033[K", done,
                 total_, rate, left);
    std::fflush(stream_);
    shown_ = true;
}

}  // namespace duocheck

#include "outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace duocheck {

namespace {

constexpr std::chrono::milliseconds kRedraw{250};

std::string failure(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string write_outputs(const std::vector<OutputFile>& files) {
    // A temporary is made for its owner only; the file takes the mode a new file would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::vector<std::string> temporaries;
    const auto give_up = [&](const std::string& message) {
        for (const std::string& name : temporaries) std::remove(name.c_str());
        return message;
    };
    for (const OutputFile& file : files) {
        struct stat status {};
        if (::stat(file.name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return give_up("cannot write " + file.name +
                           ": a directory of that name is in the way");
        }
        std::string name = file.name + ".XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return give_up(failure("cannot create a file beside", file.name));
        temporaries.push_back(name);
        const bool written = write_all(fd, file.text) && ::fchmod(fd, 0666 & ~mask) == 0;
        if (::close(fd) != 0 || !written) return give_up(failure("cannot write", name));
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (std::rename(temporaries[k].c_str(), files[k].name.c_str()) != 0) {
            const std::string message =
                failure("cannot rename " + temporaries[k] + " to", files[k].name);
            temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(k));
            return give_up(message);
        }
    }
    return {};
}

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

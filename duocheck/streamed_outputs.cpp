/*
 * Streams one output into a temporary beside its final name, then in finish writes the others to
 * temporaries of their own and moves all of them together. The calls run constructor, any number
 * of appends, then finish once, which destroys the stream that append writes to. Failures throw
 * until finish, which returns its message instead.
 */
#include "streamed_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace duocheck {

namespace {

std::string failure(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

// A new private temporary beside name, opened for writing with the mode of an ordinary file
// under the user's umask; nullptr, with errno set, when it cannot be.
std::FILE* open_beside(corvane::Temporaries& temporaries, const std::string& name,
                       std::string& temporary) {
    temporary = name + ".XXXXXX";
    const int fd = temporaries.create(temporary);
    if (fd < 0) return nullptr;
    // The umask can only be read by setting it, so it is put back at once; it belongs to the whole
    // process, so no other thread may create files in between. A mask of 022 gives the mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "w");
    // Until fdopen succeeds no FILE owns the descriptor, so it is closed here.
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace

StreamedOutputs::StreamedOutputs(std::string streamed, bool gzip) : name_(std::move(streamed)) {
    if (const std::string message = corvane::directory_in_the_way({name_}); !message.empty()) {
        throw std::runtime_error(message);
    }
    std::FILE* file = open_beside(temporaries_, name_, temporary_);
    if (file == nullptr) throw std::runtime_error(failure("cannot create a file beside", name_));
    stream_.emplace(file, gzip ? corvane::StreamForm::kGzip : corvane::StreamForm::kPlain);
}

// Members go in reverse order of declaration: the stream is destroyed before the temporaries it
// writes to.
StreamedOutputs::~StreamedOutputs() = default;

void StreamedOutputs::append(const std::string& text) {
    if (!stream_->write(text)) throw std::runtime_error(failure("cannot write", temporary_));
}

std::string StreamedOutputs::finish(const std::vector<corvane::OutputFile>& others) {
    std::vector<std::string> names = {name_};
    std::vector<std::string> written = {temporary_};
    const bool closed = stream_->close();
    stream_.reset();
    if (!closed) return failure("cannot write", temporary_);
    for (const corvane::OutputFile& other : others) names.push_back(other.name);
    if (std::string message = corvane::directory_in_the_way(names); !message.empty()) {
        return message;
    }
    for (const corvane::OutputFile& other : others) {
        std::string temporary;
        std::FILE* file = open_beside(temporaries_, other.name, temporary);
        if (file == nullptr) return failure("cannot create a file beside", other.name);
        written.push_back(temporary);
        const bool whole =
            std::fwrite(other.text.data(), 1, other.text.size(), file) == other.text.size();
        // fclose comes first in the test so that the file is closed even after a short write; it
        // also flushes, so a full disk may show only here.
        if (std::fclose(file) != 0 || !whole) return failure("cannot write", temporary);
    }
    // The two lists run in step, the streamed file first: written[i] becomes names[i].
    std::string message = corvane::move_into_place(written, names);
    // Without the release, the destructor still removes the temporaries.
    if (message.empty()) temporaries_.release();
    return message;
}

}  // namespace duocheck

#include "output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "temporaries.h"

namespace corvane {

namespace {

// Fresh names tried for keeping an old file before giving up.
constexpr int kKeepAttempts = 100;

std::string failure(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

// Writes text whole to the new file fd and closes it; false, with errno set, when it cannot.
bool write_all(int fd, const std::string& text) {
    // mkstemp makes the file private; the outputs are ordinary files under the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) {
        ::close(fd);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// Keeps the file at name, if there is one, under a fresh name beside it: as a second link, or on
// a file system without links, moved there. False, with errno set, when it cannot.
bool keep_old(const std::string& name, std::string& kept) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) return errno == ENOENT;
    for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
        std::string fresh = name + ".XXXXXX";
        const int fd = ::mkstemp(fresh.data());
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(fresh.c_str());
        if (::link(name.c_str(), fresh.c_str()) == 0 ||
            (errno != EEXIST && std::rename(name.c_str(), fresh.c_str()) == 0)) {
            kept = fresh;
            return true;
        }
        // Another process took the fresh name between its removal and the link: try another.
        if (errno != EEXIST) return false;
    }
    return false;
}

// Puts the old file back in the place of the new one, or removes the new one where there was
// none; a note of what could not be done, else an empty string.
std::string put_back(const std::string& name, const std::string& kept, bool renamed) {
    if (!kept.empty()) {
        if (std::rename(kept.c_str(), name.c_str()) != 0) {
            return "; the old " + name + " is kept as " + kept;
        }
        // Still there when it is a second link of the old file, which never left its place.
        ::unlink(kept.c_str());
        return {};
    }
    if (renamed && std::remove(name.c_str()) != 0) return "; the new " + name + " is left";
    return {};
}

// Renames each temporary onto its file, the old file kept aside until every new one is in
// place; when one cannot be, every old file is put back and the new ones removed, so that the
// set is either all new or as it was.
std::string replace_all(const std::vector<OutputFile>& files,
                        const std::vector<std::string>& temporaries) {
    std::vector<std::string> kept(files.size());  // empty: there was no old file
    std::string message;
    std::size_t k = 0;
    for (; k < files.size() && message.empty(); ++k) {
        const std::string& name = files[k].name;
        if (!keep_old(name, kept[k])) {
            message = failure("cannot keep the old", name);
        } else if (std::rename(temporaries[k].c_str(), name.c_str()) != 0) {
            message = failure("cannot rename " + temporaries[k] + " to", name);
        }
    }
    if (message.empty()) {
        for (const std::string& old : kept) {
            if (!old.empty()) ::unlink(old.c_str());
        }
        return message;
    }
    // k is one past the file that failed, whose temporary was not renamed.
    for (std::size_t j = 0; j < k; ++j) message += put_back(files[j].name, kept[j], j + 1 < k);
    return message;
}

}  // namespace

std::string write_outputs(const std::vector<OutputFile>& files) {
    // A directory in a file's place would stop its rename after others had been renamed.
    for (const OutputFile& file : files) {
        struct stat status {};
        if (::stat(file.name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return "cannot write " + file.name + ": a directory of that name is in the way";
        }
    }
    corvane::Temporaries temporaries;
    std::vector<std::string> names;
    for (const OutputFile& file : files) {
        std::string name = file.name + ".XXXXXX";
        const int fd = temporaries.create(name);
        if (fd < 0) return failure("cannot create a file beside", file.name);
        names.push_back(name);
        if (!write_all(fd, file.text)) return failure("cannot write", name);
    }
    // The set is replaced whole or not at all, whatever signal comes while it is.
    const corvane::HeldSignals held;
    std::string message = replace_all(files, names);
    if (message.empty()) temporaries.release();
    return message;
}

}  // namespace corvane

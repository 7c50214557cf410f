#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "temporaries.h"

namespace corvane {

namespace {

// Fresh names tried for keeping an old file before giving up.
constexpr int kKeepAttempts = 100;
// What a staging directory's name adds to the stem of the files it holds.
constexpr const char* kStagingInfix = ".tmp-";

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
std::string replace_all(const std::vector<std::string>& names,
                        const std::vector<std::string>& temporaries) {
    std::vector<std::string> kept(names.size());  // empty: there was no old file
    std::string message;
    std::size_t k = 0;
    for (; k < names.size() && message.empty(); ++k) {
        const std::string& name = names[k];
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
    for (std::size_t j = 0; j < k; ++j) message += put_back(names[j], kept[j], j + 1 < k);
    return message;
}

// The directory part of path ("." for none) and the rest.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes the directory at fd, named name in parent, and the files in it: what a run that was
// killed left, its lock held here.
void remove_staged(int parent, const std::string& name, int fd) {
    if (DIR* entries = ::fdopendir(::dup(fd))) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string_view file = entry->d_name;
            if (file != "." && file != "..") ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(entries);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes the staging directories of stem that no live process holds.
void remove_stale(const std::string& stem) {
    const auto [directory, base] = split_path(stem);
    const std::string start = base + kStagingInfix;
    const int parent = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    DIR* entries = ::fdopendir(::dup(parent));
    std::vector<std::string> stale;
    while (entries != nullptr) {
        const dirent* entry = ::readdir(entries);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name.size() == start.size() + 6 && name.starts_with(start)) stale.push_back(name);
    }
    if (entries != nullptr) ::closedir(entries);
    for (const std::string& name : stale) {
        const int fd =
            ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Its maker holds the lock while it lives: taken, the maker is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_staged(parent, name, fd);
        ::close(fd);
    }
    ::close(parent);
}

}  // namespace

StagingDirectory::StagingDirectory(Temporaries& temporaries, const std::string& stem) {
    remove_stale(stem);
    for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
        path_ = stem + kStagingInfix + "XXXXXX";
        if (!temporaries.create_directory(path_)) {
            throw std::runtime_error(failure("cannot make a staging directory", path_));
        }
        fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) continue;
        // Another run may have taken the new directory for a stale one before it was locked:
        // it is ours when its name still leads to it once locked.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &opened) == 0 &&
            ::stat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    throw std::runtime_error("cannot make a directory beside " + stem +
                             ": it is removed as soon as made");
}

StagingDirectory::~StagingDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

DirectoryLocks::DirectoryLocks(const std::vector<std::string>& paths) {
    // One order for every run, that of the directories' device and inode, so that two runs
    // never wait for each other.
    std::vector<std::tuple<dev_t, ino_t, int>> held;
    for (const std::string& path : paths) {
        const std::string directory = split_path(path).first;
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            if (fd >= 0) ::close(fd);
            for (const auto& [device, inode, other] : held) ::close(other);
            throw std::runtime_error(failure("cannot open the directory", directory));
        }
        held.emplace_back(status.st_dev, status.st_ino, fd);
    }
    std::sort(held.begin(), held.end());
    for (std::size_t k = 0; k < held.size(); ++k) {
        const auto& [device, inode, fd] = held[k];
        const bool again =
            k > 0 && std::get<0>(held[k - 1]) == device && std::get<1>(held[k - 1]) == inode;
        if (!again) {
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        fds_.push_back(fd);
    }
}

DirectoryLocks::~DirectoryLocks() {
    for (const int fd : fds_) ::close(fd);
}

std::string directory_in_the_way(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        struct stat status {};
        if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return "cannot write " + name + ": a directory of that name is in the way";
        }
    }
    return {};
}

std::string move_into_place(const std::vector<std::string>& temporaries,
                            const std::vector<std::string>& names) {
    try {
        const DirectoryLocks locks(names);
        // A directory in a file's place would stop its rename after others had been renamed.
        if (std::string message = directory_in_the_way(names); !message.empty()) return message;
        // The set is replaced whole or not at all, whatever signal comes while it is.
        const HeldSignals held;
        return replace_all(names, temporaries);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

std::string write_outputs(const std::vector<OutputFile>& files) {
    std::vector<std::string> names;
    for (const OutputFile& file : files) names.push_back(file.name);
    if (std::string message = directory_in_the_way(names); !message.empty()) return message;
    corvane::Temporaries temporaries;
    std::vector<std::string> written;
    for (const OutputFile& file : files) {
        std::string name = file.name + ".XXXXXX";
        const int fd = temporaries.create(name);
        if (fd < 0) return failure("cannot create a file beside", file.name);
        written.push_back(name);
        if (!write_all(fd, file.text)) return failure("cannot write", name);
    }
    std::string message = move_into_place(written, names);
    if (message.empty()) temporaries.release();
    return message;
}

}  // namespace corvane

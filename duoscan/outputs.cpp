#include "outputs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

namespace duoscan {

namespace {

enum TextFile { kIbd, kKin, kTsv, kErr };

std::runtime_error failure(const std::string& path, const char* what) {
    return std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

// One open file a marker: the soft limit is raised as far as the hard one allows.
void allow_open_files(std::size_t count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(count) + 64;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string solar_name(const std::string& marker) {
    std::string name = "ibd." + marker + ".gz";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

std::FILE* OutputSet::open_text(const std::string& path) {
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw failure(path, "cannot create");
    files_.push_back({path, temporary});
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        throw failure(path, "cannot create");
    }
    return file;
}

gzFile_s* OutputSet::open_gz(const std::string& path) {
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw failure(path, "cannot create");
    files_.push_back({path, temporary});
    ::fchmod(fd, 0644);
    gzFile file = ::gzdopen(fd, "wb6");
    if (file == nullptr) {
        ::close(fd);
        throw failure(path, "cannot create");
    }
    return file;
}

OutputSet::OutputSet(const std::string& prefix, const std::string& solar_dir,
                     const readers::Study& study) {
    // A constructor that throws runs no destructor: what it made so far is removed here.
    try {
        open_all(prefix, solar_dir, study);
    } catch (...) {
        remove_temporaries();
        throw;
    }
}

void OutputSet::open_all(const std::string& prefix, const std::string& solar_dir,
                         const readers::Study& study) {
    for (const char* extension : {".ibd", ".kin", ".tsv", ".err"}) {
        text_.emplace_back(open_text(prefix + extension));
    }
    put(text_[kIbd].get(), kIbdHeader, kIbd);
    put(text_[kKin].get(), kKinHeader, kKin);
    put(text_[kTsv].get(), kTsvHeader, kTsv);
    if (solar_dir.empty()) return;
    std::set<std::string> names;
    for (const readers::StudyMarker& marker : study.markers) {
        if (!names.insert(solar_name(marker.name)).second) {
            throw std::runtime_error(solar_dir + "/" + solar_name(marker.name) +
                                     ": two markers would write this one file");
        }
    }
    if (::mkdir(solar_dir.c_str(), 0755) != 0 && errno != EEXIST) {
        throw failure(solar_dir, "cannot make the directory");
    }
    text_.emplace_back(open_text(solar_dir + "/pedindex.out"));
    put(text_.back().get(), pedindex_text(study), text_.size() - 1);
    allow_open_files(study.markers.size());
    for (const readers::StudyMarker& marker : study.markers) {
        solar_.emplace_back(open_gz(solar_dir + "/" + solar_name(marker.name)));
    }
}

OutputSet::~OutputSet() {
    if (!committed_) remove_temporaries();
}

void OutputSet::remove_temporaries() {
    text_.clear();
    solar_.clear();
    for (const Temporary& file : files_) std::remove(file.temporary.c_str());
}

void OutputSet::put(std::FILE* file, const std::string& text, std::size_t index) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        throw failure(files_[index].path, "cannot write");
    }
}

void OutputSet::write(const Chunk& chunk, std::size_t m) {
    put(text_[kIbd].get(), chunk.ibd, kIbd);
    put(text_[kKin].get(), chunk.kin, kKin);
    put(text_[kTsv].get(), chunk.tsv, kTsv);
    if (!chunk.left_out.empty()) put(text_[kErr].get(), chunk.left_out + "\n", kErr);
    if (solar_.empty() || chunk.solar.empty()) return;
    const auto size = static_cast<unsigned>(chunk.solar.size());
    if (gzwrite(solar_[m].get(), chunk.solar.data(), size) != static_cast<int>(size)) {
        throw failure(files_[text_.size() + m].path, "cannot write");
    }
}

void OutputSet::commit() {
    for (std::size_t k = 0; k < text_.size(); ++k) {
        if (std::fclose(text_[k].release()) != 0) throw failure(files_[k].path, "cannot write");
    }
    for (std::size_t m = 0; m < solar_.size(); ++m) {
        if (gzclose(solar_[m].release()) != Z_OK) {
            throw failure(files_[text_.size() + m].path, "cannot write");
        }
    }
    for (const Temporary& file : files_) {
        if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
            throw failure(file.path, "cannot rename into place");
        }
    }
    committed_ = true;
}

}  // namespace duoscan

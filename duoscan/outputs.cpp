#include "outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>

namespace duoscan {

namespace {

enum TextFile { kIbd, kKin, kTsv, kErr };

std::runtime_error failure(const std::string& path, const char* what) {
    return std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

std::string solar_name(const std::string& marker) {
    std::string name = "ibd." + marker + ".gz";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

std::string gzip_member(std::string_view text) {
    z_stream stream{};
    // 15 + 16: the largest window, with gzip's header and trailer (no name, no time).
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    std::string member(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data());
    stream.avail_out = static_cast<uInt>(member.size());
    const int status = deflate(&stream, Z_FINISH);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress a SOLAR row");
    return member;
}

int OutputSet::create(const std::string& path) {
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = temporaries_.create(temporary);
    if (fd < 0) throw failure(path, "cannot create");
    files_.push_back({path, temporary});
    return fd;
}

std::FILE* OutputSet::open_text(const std::string& path) {
    const int fd = create(path);
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        throw failure(path, "cannot create");
    }
    return file;
}

void OutputSet::make_temporary(const std::string& path) {
    const int fd = create(path);
    const bool made = ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !made) throw failure(path, "cannot create");
}

OutputSet::OutputSet(const std::string& prefix, const std::string& solar_dir,
                     const readers::Study& study, std::span<const readers::StudyMarker> loci) {
    if (loci.empty()) loci = study.markers;
    for (const char* extension : {".ibd", ".kin", ".tsv", ".err"}) {
        text_.emplace_back(open_text(prefix + extension));
    }
    put(text_[kIbd].get(), kIbdHeader, kIbd);
    put(text_[kKin].get(), kKinHeader, kKin);
    put(text_[kTsv].get(), kTsvHeader, kTsv);
    if (solar_dir.empty()) return;
    std::set<std::string> names;
    for (const readers::StudyMarker& marker : loci) {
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
    solar_first_ = files_.size();
    for (const readers::StudyMarker& marker : loci) {
        make_temporary(solar_dir + "/" + solar_name(marker.name));
    }
    solar_written_.assign(loci.size(), false);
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
    if (!chunk.solar.empty()) append_solar(m, chunk.solar);
}

// One marker's file is opened for each family's member only, so that a study of many markers
// needs neither a descriptor nor a compressor's memory for each.
void OutputSet::append_solar(std::size_t m, const std::string& member) {
    const Temporary& file = files_[solar_first_ + m];
    const int fd = ::open(file.temporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw failure(file.path, "cannot write");
    std::size_t done = 0;
    while (done < member.size()) {
        const ssize_t wrote = ::write(fd, member.data() + done, member.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(fd);
            throw failure(file.path, "cannot write");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::close(fd) != 0) throw failure(file.path, "cannot write");
    solar_written_[m] = true;
}

void OutputSet::commit() {
    for (std::size_t k = 0; k < text_.size(); ++k) {
        if (std::fclose(text_[k].release()) != 0) throw failure(files_[k].path, "cannot write");
    }
    // A marker no family gave a row must still be a gzip file, of no rows.
    for (std::size_t m = 0; m < solar_written_.size(); ++m) {
        if (!solar_written_[m]) append_solar(m, gzip_member(""));
    }
    // A signal that comes while the files are renamed waits until they all are.
    const corvane::HeldSignals held;
    for (const Temporary& file : files_) {
        if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
            throw failure(file.path, "cannot rename into place");
        }
    }
    temporaries_.release();
}

}  // namespace duoscan

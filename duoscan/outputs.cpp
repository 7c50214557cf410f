/*
 * Writes a run's files under temporary names and gives them their final names only at the end. The
 * OutputSet constructor checks the names, opens the text files, writes their headers and, for
 * SOLAR, creates one file for each locus; write then appends chunks, and commit closes and moves
 * everything. files_ lists the files in order of creation, text files first, so a stream in text_
 * and its entry in files_ share an index. Chunks land in the tables in the order of the calls to
 * write, and nothing may be written after commit.
 */
#include "outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace duoscan {

namespace {

// These values index text_, files_ and the constructor's list of extensions alike, so the three
// orders must agree, with the tables first.
enum TextFile { kIbd, kKin, kTsv, kErr, kLog };

// The text files, the first kTables of them the tables, gzip-compressed when asked.
constexpr std::size_t kTables = 3;
constexpr std::size_t kTextFiles = 5;

// Takes the reason from errno at the moment of the call, which is why the directory check in the
// constructor sets errno itself first.
std::runtime_error failure(const std::string& path, const char* what) {
    return std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

// SOLAR's matrices name a person by ID alone, one column of a comma-separated line.
void check_solar_ids(const readers::Study& study) {
    std::map<std::string, const std::string*> family_of;
    for (const readers::StudyFamily& family : study.families) {
        for (const readers::StudyPerson& p : family.persons) {
            if (p.id.find_first_of(",\"") != std::string::npos ||
                family.id.find_first_of(",\"") != std::string::npos) {
                throw std::runtime_error("--solar: person " + p.id + " of family " + family.id +
                                         ": SOLAR's comma-separated files cannot hold a comma "
                                         "or quote in a name");
            }
            // emplace leaves an existing entry alone and returns it, so the first family to use an
            // ID is the one remembered. ID 1 in families A and B is refused; a repeat within A
            // passes this check. The stored pointers refer to the study's own strings, which
            // outlive the map.
            const auto [at, fresh] = family_of.emplace(p.id, &family.id);
            if (!fresh && *at->second != family.id) {
                throw std::runtime_error("--solar: person " + p.id + " is in families " +
                                         *at->second + " and " + family.id +
                                         "; SOLAR's matrices name a person by ID alone, so IDs "
                                         "must differ across families");
            }
        }
    }
}

// A slash in a marker name would point into another directory. Replacing it can make two names
// equal: "a/b" and "a_b" both give "ibd.a_b.gz", which the constructor refuses.
std::string solar_name(const std::string& marker) {
    std::string name = "ibd." + marker + ".gz";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

int OutputSet::create(const std::string& path, const corvane::StagingDirectory& staging) {
    // Only the last component of the path is kept. Without a slash rfind gives npos, and adding 1
    // wraps to 0, so the whole path is used.
    std::string temporary = staging.path() + "/" + path.substr(path.rfind('/') + 1) + ".XXXXXX";
    const int fd = temporaries_.create(temporary);
    if (fd < 0) throw failure(path, "cannot create");
    files_.push_back({path, temporary});
    return fd;
}

std::unique_ptr<corvane::OutputStream> OutputSet::open_text(
    const std::string& path, const corvane::StagingDirectory& staging, corvane::StreamForm form) {
    const int fd = create(path, staging);
    ::fchmod(fd, 0644);
    // On success the stream owns the descriptor; on failure it is still ours, and is closed before
    // the throw.
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        throw failure(path, "cannot create");
    }
    return std::make_unique<corvane::OutputStream>(file, form);
}

void OutputSet::make_temporary(const std::string& path, const corvane::StagingDirectory& staging,
                               const std::string& text) {
    const int fd = create(path, staging);
    const bool made = ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !made) throw failure(path, "cannot create");
    // The file just created is the last in files_, so this gives its place among the SOLAR
    // matrices: for the first, with six files before it, 7 - 1 - 6 = 0. solar_first_ must
    // therefore be set before the first call.
    append_solar(files_.size() - 1 - solar_first_, text);
}

OutputSet::OutputSet(const std::string& prefix, const std::string& solar_dir,
                     const readers::Study& study, corvane::StreamForm tables,
                     const std::string& log, std::span<const readers::StudyMarker> loci) {
    // No loci given means the rows are at the study's markers.
    if (loci.empty()) loci = study.markers;
    const bool gzip = tables != corvane::StreamForm::kPlain;
    std::vector<std::string> names;
    for (const char* extension : {".ibd", ".kin", ".tsv", ".err", ".log"}) {
        // names.size() is the index of the name being added, so the three tables get ".gz" and the
        // .err and .log files stay plain.
        names.push_back(prefix + extension + (gzip && names.size() < kTables ? ".gz" : ""));
    }
    if (!solar_dir.empty()) {
        names.push_back(solar_dir + "/pedigree.csv");
        std::set<std::string> seen;
        for (const readers::StudyMarker& marker : loci) {
            names.push_back(solar_dir + "/" + solar_name(marker.name));
            if (!seen.insert(names.back()).second) {
                throw std::runtime_error(names.back() + ": two markers would write this one file");
            }
        }
        check_solar_ids(study);
    }
    // Found now rather than after the scan, and found again when the files are moved.
    if (const std::string message = corvane::directory_in_the_way(names); !message.empty()) {
        throw std::runtime_error(message);
    }
    if (!solar_dir.empty()) {
        struct stat status {};
        if (::mkdir(solar_dir.c_str(), 0755) != 0 && errno != EEXIST) {
            throw failure(solar_dir, "cannot make the directory");
        }
        // mkdir also reports EEXIST when the name belongs to an ordinary file, so the type is
        // checked separately. Only the last directory of the path is made; its parent must exist.
        if (::stat(solar_dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            throw failure(solar_dir, "cannot make the directory");
        }
    }
    staging_.push_back(std::make_unique<corvane::StagingDirectory>(temporaries_, prefix));
    for (std::size_t k = 0; k < kTextFiles; ++k) {
        text_.push_back(
            open_text(names[k], *staging_[0], k < kTables ? tables : corvane::StreamForm::kPlain));
    }
    put(*text_[kIbd], kIbdHeader, kIbd);
    put(*text_[kKin], kKinHeader, kKin);
    put(*text_[kTsv], study.markers.empty() ? kPedigreeTsvHeader : kTsvHeader, kTsv);
    put(*text_[kLog], log, kLog);
    // From here on everything is SOLAR's. Without a directory solar_first_ is not set, so chunks
    // passed to write must then have an empty solar text.
    if (solar_dir.empty()) return;
    staging_.push_back(std::make_unique<corvane::StagingDirectory>(temporaries_, solar_dir + "/"));
    text_.push_back(open_text(names[kTextFiles], *staging_[1], corvane::StreamForm::kPlain));
    put(*text_.back(), solar_pedigree_text(study), text_.size() - 1);
    solar_first_ = files_.size();
    // Compressed once and written to every matrix as its first gzip member; the families' members
    // follow it, and a gzip reader takes them as one stream.
    const std::string header = gzip_member(kSolarHeader);
    for (std::size_t m = 0; m < loci.size(); ++m) {
        // names holds the five text files, then pedigree.csv, then the matrices, so locus m is at
        // 6 + m.
        make_temporary(names[kTextFiles + 1 + m], *staging_[1], header);
    }
}

void OutputSet::put(corvane::OutputStream& file, std::string_view text, std::size_t index) {
    if (!file.write(text)) throw failure(files_[index].path, "cannot write");
}

void OutputSet::write(const Chunk& chunk, std::size_t m) {
    put(*text_[kIbd], chunk.ibd, kIbd);
    put(*text_[kKin], chunk.kin, kKin);
    put(*text_[kTsv], chunk.tsv, kTsv);
    if (!chunk.left_out.empty()) {
        put(*text_[kErr], chunk.left_out + "\n", kErr);
        put(*text_[kLog], "duoscan: " + chunk.left_out + "\n", kLog);
    }
    // m counts the written loci over the whole study, not within a chromosome, and matters only
    // here.
    if (!chunk.solar.empty()) append_solar(m, chunk.solar);
}

void OutputSet::log(const std::string& text) { put(*text_[kLog], text, kLog); }

// One marker's file is opened for each family's member only, so that a study of many markers
// needs neither a descriptor nor a compressor's memory for each.
void OutputSet::append_solar(std::size_t m, const std::string& member) {
    const Temporary& file = files_[solar_first_ + m];
    // O_APPEND puts each member after those already there. Without O_CREAT a file that has
    // vanished is an error, not a new matrix lacking its header.
    const int fd = ::open(file.temporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw failure(file.path, "cannot write");
    std::size_t done = 0;
    while (done < member.size()) {
        const ssize_t wrote = ::write(fd, member.data() + done, member.size() - done);
        // An interrupted write is retried and a short one continues from done; a result of 0
        // counts as failure, so the loop cannot spin without progress.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(fd);
            throw failure(file.path, "cannot write");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::close(fd) != 0) throw failure(file.path, "cannot write");
}

void OutputSet::commit() {
    // All streams are closed before the first move, because buffered text may fail to reach the
    // disk only at close. A failure here leaves every final name untouched.
    for (std::size_t k = 0; k < text_.size(); ++k) {
        const std::unique_ptr<corvane::OutputStream> file = std::move(text_[k]);
        if (!file->close()) throw failure(files_[k].path, "cannot write");
    }
    std::vector<std::string> temporaries;
    std::vector<std::string> names;
    for (const Temporary& file : files_) {
        temporaries.push_back(file.temporary);
        names.push_back(file.path);
    }
    if (const std::string message = corvane::move_into_place(temporaries, names);
        !message.empty()) {
        throw std::runtime_error(message);
    }
    // rmdir removes only an empty directory, so it has to come after the move.
    for (const auto& staging : staging_) ::rmdir(staging->path().c_str());
    temporaries_.release();
}

}  // namespace duoscan

// The reader of VCF, bgzipped VCF and BCF files, through htslib: the GT field of every record,
// streamed, each sample matched by person label to a person of a PLINK .fam, which gives the
// pedigree. Phased calls are read as unphased; a record may have any number of alleles.
#include <sys/stat.h>

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "alleles.h"
#include "assemble.h"
#include "given_files.h"
#include "maps.h"
#include "plink_markers.h"
#include "readers.h"

namespace readers {

namespace {

// An allele number held in a cell: 0 missing, else the record's allele index plus 1.
using Cell = std::uint16_t;
constexpr std::size_t kMostAlleles = std::numeric_limits<Cell>::max();

struct FileCloser {
    void operator()(htsFile* file) const { hts_close(file); }
};
struct HeaderFreer {
    void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
};
struct RecordFreer {
    void operator()(bcf1_t* record) const { bcf_destroy(record); }
};

std::string count_text(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One marker as the VCF gives it: its alleles, and each .fam person's two allele numbers.
struct VcfMarker {
    std::vector<std::string> labels;  // REF, then each ALT
    std::vector<Cell> cells;          // [2 * person + copy]
};

// The lines of a VCF's header, counted as the file holds them: htslib's copy of the header
// holds lines of its own.
std::size_t header_lines(const std::string& path) {
    const std::unique_ptr<htsFile, FileCloser> file(hts_open(path.c_str(), "r"));
    kstring_t line = {0, 0, nullptr};
    std::size_t lines = 0;
    while (file && hts_getline(file.get(), KS_SEP_LINE, &line) >= 0 && line.l > 0 &&
           line.s[0] == '#') {
        ++lines;
    }
    std::free(line.s);
    return lines;
}

// The open file, its header and what places a record in it for a message.
class VcfFile {
  public:
    explicit VcfFile(const std::string& path) : path_(path) {
        file_.reset(hts_open(path.c_str(), "r"));
        if (!file_) throw ReadError{path + ": cannot open: " + std::strerror(errno)};
        const htsFormat* format = hts_get_format(file_.get());
        if (format->category != variant_data) {
            throw ReadError{path + ": not a VCF or BCF file"};
        }
        text_ = format->format == vcf;
        // A bgzipped file ends with an empty block; without it the file was cut short, maybe
        // between two records, where reading would stop without a fault.
        if (format->compression == bgzf && hts_check_EOF(file_.get()) == 0) {
            throw ReadError{path +
                            ": cut short: its last block, which ends every bgzipped file, "
                            "is missing"};
        }
        header_.reset(bcf_hdr_read(file_.get()));
        if (!header_) throw ReadError{path + ": its VCF header cannot be read"};
        if (text_) header_lines_ = header_lines(path);
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            size_ = static_cast<std::uint64_t>(status.st_size);
        }
    }
    // The bytes of the file read so far, compressed as they stand in it.
    std::uint64_t bytes_read() const {
        hFILE* raw = file_->is_bgzf ? file_->fp.bgzf->fp : file_->fp.hfile;
        return static_cast<std::uint64_t>(std::max<off_t>(0, htell(raw)));
    }
    // The file's size, 0 when it has none (a pipe).
    std::uint64_t size() const { return size_; }
    bcf_hdr_t* header() const { return header_.get(); }
    htsFile* file() const { return file_.get(); }
    const std::string& path() const { return path_; }
    // "line N" of the record'th record from 1, "record N" in a BCF, whose records have no lines.
    std::string place(std::size_t record) const {
        return text_ ? "line " + std::to_string(header_lines_ + record)
                     : "record " + std::to_string(record);
    }
    // "FILE:LINE: what", or "FILE: record N: what" in a BCF.
    std::string at(std::size_t record, std::string_view what) const {
        if (text_) {
            return path_ + ":" + std::to_string(header_lines_ + record) + ": " + std::string(what);
        }
        return path_ + ": " + place(record) + ": " + std::string(what);
    }

  private:
    std::string path_;
    std::uint64_t size_ = 0;
    std::unique_ptr<htsFile, FileCloser> file_;
    std::unique_ptr<bcf_hdr_t, HeaderFreer> header_;
    bool text_ = false;
    std::size_t header_lines_ = 0;
};

// The .fam person (index into persons) of every VCF sample, -1 for a sample not in the .fam;
// a person label given twice in the .fam is refused, as it would match one sample twice.
std::vector<int> sample_persons(const VcfFile& vcf, const TextFile& fam,
                                const std::vector<PersonWords>& persons, Warnings& warnings,
                                Faults& faults) {
    std::unordered_map<std::string_view, int> by_id;
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const auto [first, fresh] = by_id.try_emplace(persons[k].id, static_cast<int>(k));
        if (!fresh) {
            faults.at(fam, persons[k].line,
                      "person " + std::string(persons[k].id) + " is listed again (first on line " +
                          std::to_string(persons[first->second].line) + "): the samples of " +
                          vcf.path() + " are matched by person label");
        }
    }
    faults.refuse_if_any();
    const int samples = bcf_hdr_nsamples(vcf.header());
    std::vector<int> person_of(static_cast<std::size_t>(samples), -1);
    std::vector<char> sampled(persons.size(), 0);
    std::size_t absent = 0;
    for (int s = 0; s < samples; ++s) {
        const auto found = by_id.find(vcf.header()->samples[s]);
        if (found == by_id.end()) {
            ++absent;
            continue;
        }
        person_of[static_cast<std::size_t>(s)] = found->second;
        sampled[static_cast<std::size_t>(found->second)] = 1;
    }
    if (absent > 0) {
        warnings.push_back(vcf.path() + ": " + count_text(absent, "sample", "samples") +
                           " not in " + fam.path() + " left out");
    }
    const auto unsampled = static_cast<std::size_t>(std::ranges::count(sampled, 0));
    if (unsampled > 0) {
        warnings.push_back(fam.path() + ": " + count_text(unsampled, "person", "persons") +
                           " without a sample in " + vcf.path() + ", left untyped");
    }
    return person_of;
}

// The calls of one record into marker's cells; men's heterozygous calls on the X are set
// missing and counted in het_men.
void read_calls(const VcfFile& vcf, std::size_t record, const int32_t* gt, int ploidy,
                const std::vector<int>& person_of, const std::vector<PersonWords>& persons,
                bool x_linked, VcfMarker& marker, std::size_t& het_men) {
    const auto alleles = static_cast<int>(marker.labels.size());
    for (std::size_t s = 0; s < person_of.size(); ++s) {
        const int p = person_of[s];
        if (p < 0) continue;
        const int32_t* call = gt + s * static_cast<std::size_t>(ploidy);
        int copies = 0;
        while (copies < ploidy && call[copies] != bcf_int32_vector_end) ++copies;
        const std::string_view sample = vcf.header()->samples[s];
        if (copies > 2) {
            throw ReadError{vcf.at(record, "sample " + std::string(sample) + ": a call of " +
                                               std::to_string(copies) +
                                               " alleles, where two are expected")};
        }
        if (copies == 0 || bcf_gt_is_missing(call[0]) ||
            (copies == 2 && bcf_gt_is_missing(call[1]))) {
            continue;  // "." and "./.", and a call missing one allele
        }
        const int a = bcf_gt_allele(call[0]);
        const int b = copies == 2 ? bcf_gt_allele(call[1]) : a;
        if (a >= alleles || b >= alleles) {
            throw ReadError{vcf.at(record, "sample " + std::string(sample) + ": allele " +
                                               std::to_string(std::max(a, b)) + ", where the " +
                                               "record has " + std::to_string(alleles))};
        }
        const bool man_on_x = x_linked && persons[static_cast<std::size_t>(p)].sex == Sex::kMale;
        if (copies == 1 && !man_on_x) {
            throw ReadError{vcf.at(record, "sample " + std::string(sample) +
                                               ": a haploid call, where two alleles are expected "
                                               "(only a man's call on the X may be haploid)")};
        }
        if (man_on_x && a != b) {
            ++het_men;
            continue;
        }
        marker.cells[2 * static_cast<std::size_t>(p)] = static_cast<Cell>(a + 1);
        marker.cells[2 * static_cast<std::size_t>(p) + 1] = static_cast<Cell>(b + 1);
    }
}

// Every record of the VCF (those the subsets leave out skipped when no map is given), in file
// order.
void read_records(const VcfFile& vcf, const std::vector<int>& person_of,
                  const std::vector<PersonWords>& persons, const ReadOptions& options,
                  std::vector<StudyMarker>& markers, std::vector<VcfMarker>& kept,
                  Warnings& warnings, Faults& faults) {
    const MarkerFilter filter(options.subsets);
    const std::unique_ptr<bcf1_t, RecordFreer> rec(bcf_init());
    int32_t* gt = nullptr;
    int gt_room = 0;
    const std::unique_ptr<int32_t*, void (*)(int32_t**)> gt_freer(
        &gt, [](int32_t** held) { std::free(*held); });
    std::unordered_map<std::string, std::size_t> first_record;
    const int samples = bcf_hdr_nsamples(vcf.header());
    for (std::size_t record = 1;; ++record) {
        const int status = bcf_read(vcf.file(), vcf.header(), rec.get());
        if (status == -1) break;
        if (status < -1 || (rec->errcode & BCF_ERR_NCOLS) != 0) {
            throw ReadError{vcf.at(record, (rec->errcode & BCF_ERR_NCOLS) != 0
                                               ? "a line cut short: fewer columns than the " +
                                                     count_text(static_cast<std::size_t>(samples),
                                                                "sample", "samples") +
                                                     " of the header"
                                               : std::string("cannot be read: a damaged or "
                                                             "cut-short file"))};
        }
        if (bcf_unpack(rec.get(), BCF_UN_STR) != 0) {
            throw ReadError{vcf.at(record, "cannot be read: a damaged or cut-short file")};
        }
        const std::string chromosome = bcf_seqname_safe(vcf.header(), rec.get());
        // A record whose ID column is cut away holds no ID at all.
        const std::string id = rec->d.id != nullptr ? rec->d.id : "";
        std::string name =
            id.empty() || id == "." ? chromosome + ":" + std::to_string(rec->pos + 1) : id;
        if (options.map.empty() && !filter.takes(chromosome, name)) continue;
        const auto [first, fresh] = first_record.try_emplace(name, record);
        if (!fresh) {
            faults.add(vcf.path(), 0,
                       ReadError{vcf.at(record, "marker " + name + " is listed again (first on " +
                                                    vcf.place(first->second) + ")")});
            continue;
        }
        if (rec->n_allele > kMostAlleles) {
            throw ReadError{
                vcf.at(record, "more alleles than the " + std::to_string(kMostAlleles) + " held")};
        }
        StudyMarker& marker = markers.emplace_back();
        marker.name = std::move(name);
        marker.chromosome = chromosome;
        marker.position = static_cast<double>(rec->pos + 1);
        marker.has_position = true;
        const ChromosomeKind kind = chromosome_kind(chromosome);
        marker.x_linked = kind == ChromosomeKind::kX;
        VcfMarker& calls = kept.emplace_back();
        for (std::uint32_t a = 0; a < rec->n_allele; ++a)
            calls.labels.emplace_back(rec->d.allele[a]);
        calls.cells.assign(2 * persons.size(), 0);
        // The haploid loci of the Y and MT are left out unread (see analysed_markers).
        if (kind == ChromosomeKind::kY || kind == ChromosomeKind::kMitochondrial) continue;
        const int values = bcf_get_genotypes(vcf.header(), rec.get(), &gt, &gt_room);
        if (values <= 0) {
            throw ReadError{vcf.at(record, "no GT field in the record")};
        }
        std::size_t het_men = 0;
        read_calls(vcf, record, gt, values / samples, person_of, persons, marker.x_linked, calls,
                   het_men);
        if (het_men > 0) {
            warnings.push_back(
                vcf.at(record, "marker " + marker.name + ": the heterozygous X " +
                                   (het_men == 1 ? "call of 1 man"
                                                 : "calls of " + std::to_string(het_men) + " men") +
                                   " set missing"));
        }
        tell_read_progress(vcf.path(), vcf.bytes_read(), vcf.size());
    }
    faults.refuse_if_any();
}

Study read_files(const std::string& path, const std::string& fam_path, const ReadOptions& options,
                 Warnings& warnings, Faults& faults) {
    TextFile fam(fam_path);
    const KeptLines fam_kept = fam_lines(fam, faults);
    const std::vector<TextLine>& lines = fam_kept.lines();
    const Conventions& conventions = options.conventions;
    std::vector<PersonWords> persons;
    for (const TextLine& line : lines)
        persons.push_back(person_words(fam, line, conventions, faults));
    faults.refuse_if_any();

    hts_set_log_level(HTS_LOG_OFF);
    const VcfFile vcf(path);
    const int gt_id = bcf_hdr_id2int(vcf.header(), BCF_DT_ID, "GT");
    if (!bcf_hdr_idinfo_exists(vcf.header(), BCF_HL_FMT, gt_id)) {
        throw ReadError{path + ": no GT field: the header has no ##FORMAT=<ID=GT,...> line"};
    }
    if (bcf_hdr_nsamples(vcf.header()) == 0) throw ReadError{path + ": no sample columns"};
    const std::vector<int> person_of = sample_persons(vcf, fam, persons, warnings, faults);
    std::vector<StudyMarker> markers;
    std::vector<VcfMarker> kept;
    read_records(vcf, person_of, persons, options, markers, kept, warnings, faults);
    if (markers.empty()) {
        throw ReadError{path +
                        (options.subsets.chromosomes_given || !options.subsets.extract.empty()
                             ? ": no marker is left by --chr, --extract and --exclude"
                             : ": no marker records")};
    }
    std::vector<std::size_t> order(markers.size());
    std::iota(order.begin(), order.end(), 0);
    if (options.map.empty()) order = analysed_markers(markers, map_order(markers), path, warnings);
    const std::vector<std::size_t> chosen =
        chosen_markers(markers, order, options.map, options.subsets, warnings, faults);
    if (options.map.empty()) {
        warnings.push_back(path +
                           ": the positions are POS in base pairs, 1 Mb counted as 1 cM "
                           "(a map in cM may be given with --map FILE)");
    }

    const std::string_view missing = conventions.missing_alleles.front();
    std::vector<StudyMarker> taken;
    for (const std::size_t m : chosen) taken.push_back(markers[m]);
    StudyBuilder builder(fam, taken.size(), conventions, faults);
    PersonFilter typed(options.subsets);
    std::vector<std::pair<std::string_view, std::string_view>> alleles(taken.size());
    for (std::size_t p = 0; p < persons.size(); ++p) {
        PersonWords person = persons[p];
        if (typed.types(person.family, person.id)) {
            for (std::size_t k = 0; k < chosen.size(); ++k) {
                const VcfMarker& calls = kept[chosen[k]];
                const Cell a = calls.cells[2 * p];
                const Cell b = calls.cells[2 * p + 1];
                // A heterozygote's alleles in label order, whatever the call's order: the
                // genotype then reads the same from any layout.
                const std::string_view one = a == 0 ? missing : calls.labels[a - 1];
                const std::string_view two = a == 0 ? missing : calls.labels[b - 1];
                alleles[k] = {std::min(one, two), std::max(one, two)};
            }
            person.alleles = alleles;
        }
        try {
            builder.add(person);
        } catch (const ReadError& error) {
            faults.add(fam, person.line, error);
        }
    }
    faults.refuse_if_any();
    typed.warn(warnings);
    kept.clear();
    std::vector<std::size_t> columns(taken.size());
    std::iota(columns.begin(), columns.end(), 0);
    Study study = finished_study(builder, taken, columns, options.freq, options.frequencies, fam,
                                 warnings, faults);
    study.cm_per_unit = options.map.empty() ? kCmPerBasePair : 1.0;
    return study;
}

}  // namespace

ReadResult read_vcf(const std::string& vcf, const std::string& fam, const ReadOptions& options,
                    Warnings& warnings) {
    Faults faults;
    try {
        return read_files(vcf, fam, options, warnings, faults);
    } catch (const ReadError& error) {
        return faults.with(error);
    }
}

}  // namespace readers

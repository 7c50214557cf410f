/*
 * Turns the options of a command line into a StudyInput, and that into the study itself.
 * take_study_option stores one option at a time and looks only at its own value; settle_layout
 * then judges the options together and fixes the layout. input_files and read_study both switch on
 * that layout, so it must be settled before either is called. Usage problems travel as text, with
 * an empty string for success, while faults met in reading come back inside the ReadResult.
 */
#include "study_input.h"

namespace readers {

namespace {

// The default answers for kRemoveOption, so the function holds only for the four codes its one
// caller passes.
const char* subset_option(int code) {
    switch (code) {
        case kExtractOption:
            return "extract";
        case kExcludeOption:
            return "exclude";
        case kKeepOption:
            return "keep";
        default:
            return "remove";
    }
}

}  // namespace

// The result has three meanings: nullopt hands the code on to the program's own options, an empty
// string says it was taken, and other text is the usage problem. No file is opened here. A
// repeated option replaces its earlier value, except --chr, whose ranges and names add up.
std::optional<std::string> take_study_option(int code, const char* value, StudyCommand& command) {
    switch (code) {
        case 'o':
            if (*value == '\0') return "-o needs a prefix";
            command.prefix = value;
            break;
        case 'j': {
            const std::optional<int> threads = corvane::thread_count(value);
            if (!threads) return corvane::thread_count_problem(value);
            command.threads = *threads;
            break;
        }
        // getopt_long gives no value to an option without an argument, so this case and
        // kFounderFrequenciesOption must not look at value, which is null there.
        case kQuietOption:
            command.quiet = true;
            break;
        case 'd':
            // An empty value is not refused here: it leaves the field as if the option were
            // absent, and layout_problem then reports the missing half of the pair.
            command.merlin.dat = value;
            break;
        case 'p':
            command.merlin.ped = value;
            break;
        case 'm':
        case kMapOption:
            if (*value == '\0') return "--map needs a file";
            command.merlin.map = value;
            break;
        case 'f':
            command.merlin.freq = value;
            break;
        case kPlinkOption:
            if (*value == '\0') return "--plink needs a prefix";
            command.plink = value;
            break;
        case kBfileOption:
            if (*value == '\0') return "--bfile needs a prefix";
            command.bfile = value;
            break;
        case kVcfOption:
            if (*value == '\0') return "--vcf needs a file";
            command.vcf = value;
            break;
        case kFamOption:
            if (*value == '\0') return "--fam needs a file";
            command.fam = value;
            break;
        case kChrOption:
            // The callee follows the same convention, text for a problem and empty for taken, so
            // its answer is passed on unchanged.
            return take_chromosome_list(value, command.read.subsets);
        case kExtractOption:
        case kExcludeOption:
        case kKeepOption:
        case kRemoveOption: {
            Subsets& subsets = command.read.subsets;
            // Picks the field first, so that one check and one assignment serve all four options;
            // the order of the codes here must agree with subset_option, or the message would name
            // another option than the one stored.
            std::string& file = code == kExtractOption   ? subsets.extract
                                : code == kExcludeOption ? subsets.exclude
                                : code == kKeepOption    ? subsets.keep
                                                         : subsets.remove;
            if (*value == '\0') return "--" + std::string(subset_option(code)) + " needs a file";
            file = value;
            break;
        }
        case kLinkageDataOption:
            if (*value == '\0') return "--linkage-dat needs a data file";
            command.linkage_dat = value;
            break;
        case kMissingOption:
            // An empty list is the sign of a refused value. It is stored before the test, which
            // does no harm to the command line reader, as that gives up at the first problem.
            command.read.conventions.missing_alleles = missing_list(value);
            if (command.read.conventions.missing_alleles.empty()) {
                return "--missing " + std::string(value) +
                       ": a comma-separated list of codes, none empty";
            }
            break;
        case kFounderFrequenciesOption:
            command.read.frequencies = FrequencySource::kTypedFounders;
            break;
        default:
            return std::nullopt;
    }
    return "";
}

namespace {

// The order of the checks shapes the message: the linked layout comes first because it uses -p
// without -d, which the MERLIN check below would refuse. Halves of a pair are reported next, and
// only then are whole inputs counted.
std::string layout_problem(const StudyInput& input, std::span<char* const> positional) {
    const MerlinFiles& merlin = input.merlin;
    if (!input.linkage_dat.empty()) {
        if (merlin.ped.empty()) return "--linkage-dat DATAFILE needs -p PEDFILE";
        // A map or frequency file is refused here as well, so a linked input that passes reaches
        // its reader with both empty.
        if (!merlin.dat.empty() || !merlin.map.empty() || !merlin.freq.empty() ||
            !input.plink.empty() || !input.bfile.empty() || !input.vcf.empty() ||
            !positional.empty()) {
            return "one input only: the linked layout is -p PEDFILE --linkage-dat DATAFILE";
        }
        return "";
    }
    // True when either half is named, so that each of the two checks below can say which one is
    // lacking.
    const bool merlin_given = !merlin.dat.empty() || !merlin.ped.empty();
    if (merlin_given && merlin.dat.empty()) {
        return "-p PEDFILE needs -d DATFILE (MERLIN's layout) or --linkage-dat DATAFILE (the "
               "linked layout)";
    }
    if (merlin_given && merlin.ped.empty()) return "-d DATFILE needs -p PEDFILE";
    if (!input.fam.empty() && input.vcf.empty()) return "--fam FAMFILE belongs to --vcf FILE";
    if (!input.vcf.empty() && input.fam.empty()) {
        return "--vcf FILE needs --fam FAMFILE, the pedigree of its samples";
    }
    // Each bool adds 0 or 1, so --plink A with --bfile B gives 2 and is refused. Several
    // positional arguments still count as 1, which lets the later check name the second of them.
    // Map and frequency files are not counted, since they accompany an input and are not one.
    const int given = merlin_given + !input.plink.empty() + !input.bfile.empty() +
                      !input.vcf.empty() + !positional.empty();
    if (given > 1) {
        return "one input only: PEDFILE, -d DATFILE -p PEDFILE, --plink PREFIX, --bfile PREFIX "
               "or --vcf FILE --fam FAMFILE";
    }
    if (positional.size() > 1) return "one PEDFILE only, not " + std::string(positional[1]);
    if (given == 0) return "no PEDFILE given";
    return "";
}

}  // namespace

// Changes input only when layout_problem finds nothing; the chain below relies on that check
// having left a single input.
std::string settle_layout(StudyInput& input, std::span<char* const> positional) {
    std::string problem = layout_problem(input, positional);
    if (!problem.empty()) return problem;
    if (!input.linkage_dat.empty()) {
        input.layout = Layout::kLinkage;
    } else if (!input.merlin.dat.empty()) {
        input.layout = Layout::kMerlin;
    } else if (!input.plink.empty()) {
        input.layout = Layout::kPlink;
    } else if (!input.bfile.empty()) {
        input.layout = Layout::kPlinkBed;
    } else if (!input.vcf.empty()) {
        input.layout = Layout::kVcf;
    } else {
        // The check has made sure that there is one positional argument here. The layout is not
        // assigned: it must still hold its default, kPreMakeped.
        input.pedfile = positional[0];
    }
    return problem;
}

// Only builds the paths. With --bfile s and -m m.map the list is s.bim, s.fam, s.bed, m.map: the
// layout's own files first, the shared ones last.
std::vector<std::string> input_files(const StudyInput& input) {
    // A map and a frequency file serve every layout.
    std::vector<std::string> extra;
    if (!input.merlin.map.empty()) extra.push_back(input.merlin.map);
    if (!input.merlin.freq.empty()) extra.push_back(input.merlin.freq);
    std::vector<std::string> files;
    switch (input.layout) {
        case Layout::kMerlin:
            files = {input.merlin.dat, input.merlin.ped};
            break;
        case Layout::kPlink:
            files = {input.plink + ".map", input.plink + ".ped"};
            break;
        case Layout::kPlinkBed:
            files = {input.bfile + ".bim", input.bfile + ".fam", input.bfile + ".bed"};
            break;
        case Layout::kVcf:
            files = {input.fam, input.vcf};
            break;
        case Layout::kLinkage:
            files = {input.linkage_dat, input.merlin.ped};
            break;
        case Layout::kPreMakeped:
            files = {input.pedfile};
            break;
    }
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

ReadResult read_study(const StudyInput& input, Warnings& warnings, const ReadProgress& progress) {
    // Has to be a named local: it lives until the function returns and so spans whichever reader
    // runs, where a temporary would end on this line.
    const ReadProgressScope told(progress);
    // MERLIN's reader gets its map and frequency file inside MerlinFiles, so it leaves before the
    // copying below.
    if (input.layout == Layout::kMerlin) return read_merlin(input.merlin, input.read, warnings);
    // MERLIN's map and frequency files serve the other layouts too.
    ReadOptions options = input.read;
    // The command line stores both paths in merlin whatever the layout, so they are moved over to
    // where the other readers look, in a copy because input is const.
    options.map = input.merlin.map;
    options.freq = input.merlin.freq;
    switch (input.layout) {
        case Layout::kPlink:
            return read_plink(input.plink, options, warnings);
        case Layout::kPlinkBed:
            return read_plink_bed(input.bfile, options, warnings);
        case Layout::kVcf:
            return read_vcf(input.vcf, input.fam, options, warnings);
        case Layout::kLinkage:
            return read_linkage({input.merlin.ped, input.linkage_dat}, options, warnings);
        // Already returned above; it is listed so that the switch names every layout.
        case Layout::kMerlin:
        case Layout::kPreMakeped:
            break;
    }
    ReadResult result = read_pre_makeped(input.pedfile, options, warnings);
    // get_if points into result, so a change made through error is part of what is returned. A
    // study that was read skips the hint.
    if (auto* error = std::get_if<ReadError>(&result)) hint_linked_layout(input.pedfile, *error);
    return result;
}

}  // namespace readers

#include "study_input.h"

namespace readers {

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
        case kQuietOption:
            command.quiet = true;
            break;
        case 'd':
            command.merlin.dat = value;
            break;
        case 'p':
            command.merlin.ped = value;
            break;
        case 'm':
            command.merlin.map = value;
            break;
        case 'f':
            command.merlin.freq = value;
            break;
        case kPlinkOption:
            if (*value == '\0') return "--plink needs a prefix";
            command.plink = value;
            break;
        case kMissingOption:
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

std::string layout_problem(const StudyInput& input, std::span<char* const> positional) {
    const MerlinFiles& merlin = input.merlin;
    const bool merlin_given = !merlin.dat.empty() || !merlin.ped.empty();
    if ((!merlin.map.empty() || !merlin.freq.empty()) && !merlin_given) {
        return "-m and -f belong to MERLIN's layout, with -d DATFILE -p PEDFILE";
    }
    if (merlin_given && merlin.dat.empty()) return "-p PEDFILE needs -d DATFILE";
    if (merlin_given && merlin.ped.empty()) return "-d DATFILE needs -p PEDFILE";
    if (merlin_given + !input.plink.empty() + !positional.empty() > 1) {
        return "one input only: PEDFILE, -d DATFILE -p PEDFILE, or --plink PREFIX";
    }
    if (positional.size() > 1) return "one PEDFILE only, not " + std::string(positional[1]);
    if (!merlin_given && input.plink.empty() && positional.empty()) return "no PEDFILE given";
    return "";
}

}  // namespace

std::string settle_layout(StudyInput& input, std::span<char* const> positional) {
    std::string problem = layout_problem(input, positional);
    if (!problem.empty()) return problem;
    if (!input.merlin.dat.empty()) {
        input.layout = Layout::kMerlin;
    } else if (!input.plink.empty()) {
        input.layout = Layout::kPlink;
    } else {
        input.pedfile = positional[0];
    }
    return problem;
}

std::vector<std::string> input_files(const StudyInput& input) {
    switch (input.layout) {
        case Layout::kMerlin: {
            std::vector<std::string> files = {input.merlin.dat};
            if (!input.merlin.map.empty()) files.push_back(input.merlin.map);
            files.push_back(input.merlin.ped);
            if (!input.merlin.freq.empty()) files.push_back(input.merlin.freq);
            return files;
        }
        case Layout::kPlink:
            return {input.plink + ".map", input.plink + ".ped"};
        case Layout::kPreMakeped:
            break;
    }
    return {input.pedfile};
}

ReadResult read_study(const StudyInput& input, Warnings& warnings, const ReadProgress& progress) {
    const ReadProgressScope told(progress);
    switch (input.layout) {
        case Layout::kMerlin:
            return read_merlin(input.merlin, input.read, warnings);
        case Layout::kPlink:
            return read_plink(input.plink, input.read, warnings);
        case Layout::kPreMakeped:
            break;
    }
    return read_pre_makeped(input.pedfile, input.read, warnings);
}

}  // namespace readers

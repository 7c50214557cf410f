#include "study_input.h"

namespace readers {

bool take_merlin_file(int code, const char* value, StudyInput& input) {
    switch (code) {
        case 'd':
            input.merlin.dat = value;
            return true;
        case 'p':
            input.merlin.ped = value;
            return true;
        case 'm':
            input.merlin.map = value;
            return true;
        case 'f':
            input.merlin.freq = value;
            return true;
        default:
            return false;
    }
}

void settle_layout(StudyInput& input, const char* pedfile) {
    if (!input.merlin.dat.empty()) {
        input.layout = Layout::kMerlin;
    } else if (!input.plink.empty()) {
        input.layout = Layout::kPlink;
    } else {
        input.pedfile = pedfile;
    }
}

ReadResult read_study(const StudyInput& input, Warnings& warnings) {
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

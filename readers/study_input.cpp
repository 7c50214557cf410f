#include "study_input.h"

namespace readers {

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

// prevantor's whole dialog and "vantor.par" writer on arbitrary answers.
#include "dialog_fuzz.h"
#include "vantor_dialog.h"
#include "vantor_variant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_dialog(prevantor::kPrevantor, prevantor::run_session, data, size);
    return 0;
}

// predulan's whole dialog and "dulan.par" writer on arbitrary answers.
#include "dialog_fuzz.h"
#include "dulan_variant.h"
#include "dulan_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_dialog(predulan::kPredulan, predulan::run_session, data, size);
    return 0;
}

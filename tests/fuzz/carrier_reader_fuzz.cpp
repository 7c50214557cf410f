// Feeds arbitrary bytes to the reader of mlink's risk output, as a whole file and as one line
// for each of the carrier patterns. A value read is a finite number; a MALE CARRIER line
// leaves no homozygote value unless a later HOMOZYGOTE line brings one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "exchange.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* output = memory_file(data, size);
    const duokin::Sharing slots = duokin::read_carrier_lines(output);
    std::fclose(output);
    for (const float value : slots) {
        if (!std::isfinite(value)) std::abort();
    }

    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (const std::string_view pattern :
         {"HOMOZYGOTE CARRIER   : %f", "HETEROZYGOTE CARRIER : %f", "NORMAL               : %f",
          "MALE CARRIER         : %f"}) {
        float value = 0.0F;
        if (duokin::scan_carrier_value(line, pattern, value) && !std::isfinite(value)) std::abort();
    }
    return 0;
}

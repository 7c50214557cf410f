// Feeds arbitrary bytes to the pedigree-file reader as duokin.ped. Every pedigree handed over
// must be whole: 1 to 999 persons of one pedigree number, each with an allele text without
// the " Ped:" tail and without a zero byte. Fatal reports are expected; anything else that
// stops the run is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "memory_file.h"
#include "pedigree.h"

namespace {

void check_pedigree(std::span<const duokin::Person> persons) {
    if (persons.empty() || persons.size() > duokin::kMaxPersons) std::abort();
    for (const duokin::Person& p : persons) {
        if (p.ped != persons[0].ped || p.ped == -1) std::abort();
        if (p.alleles.empty() || p.alleles.find(" Ped:") != std::string::npos) std::abort();
        if (p.alleles.find('\0') != std::string::npos) std::abort();
        if (p.alleles.size() >= duokin::kLinePiece) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = memory_file(data, size);
    try {
        duokin::do_all_peds(in, check_pedigree);
    } catch (const duokin::FatalError&) {
    }
    std::fclose(in);
    return 0;
}

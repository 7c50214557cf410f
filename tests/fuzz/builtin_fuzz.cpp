// Builds a small pedigree from arbitrary bytes (parents that may be missing, out of the
// pedigree or form loops, any sex, allele texts that may be malformed or inconsistent) and
// computes all its pairs with the builtin engine. Fatal reports are expected; a value outside
// [0, 1], sharings that do not sum to 1, a man with two alleles IBD on the X, or anything else
// that stops the run is a fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtin.h"
#include "errors.h"

namespace {

// The input bytes one at a time, zeros once they run out.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr int kMostPersons = 12;

std::string allele_text(Bytes& bytes, int alleles) {
    const int shape = bytes.next();
    if (shape % 16 == 15) return "1 x";
    if (shape % 16 == 14) return "0 0";
    const int a = bytes.next() % (alleles + 2);
    const int b = bytes.next() % (alleles + 2);
    return std::to_string(a) + " " + std::to_string(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const int n = 1 + bytes.next() % kMostPersons;
    const int flags = bytes.next();
    duokin::MarkerLocus marker;
    marker.sex_linked = (flags & 1) != 0;
    const int alleles = 1 + (flags >> 1) % 5;
    for (int a = 0; a < alleles; ++a) marker.frequencies.push_back(1.0 / alleles);
    const int threads = 1 + (flags >> 4) % 3;

    std::vector<duokin::Person> persons(n);
    for (int i = 0; i < n; ++i) {
        duokin::Person& p = persons[i];
        p.ped = 1;
        p.id = i + 1;
        // Parent ids run from 0 (none) to one past the pedigree, and sex from 0 to 2.
        p.father = bytes.next() % (n + 2);
        p.mother = bytes.next() % (n + 2);
        p.sex = bytes.next() % 3;
        p.alleles = allele_text(bytes, alleles);
    }
    std::vector<duokin::MemberPair> pairs;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i != j) pairs.push_back({i, j});
        }
    }
    try {
        const auto values = duokin::builtin_pair_values(persons, marker, pairs, threads);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            for (const duokin::Sharing& s : values[k]) {
                float sum = 0.0F;
                for (const float v : s) {
                    if (!(v >= 0.0F && v <= 1.0F)) std::abort();
                    sum += v;
                }
                if (std::abs(sum - 1.0F) > 1e-4F) std::abort();
                if (marker.sex_linked && persons[pairs[k].first].sex == 1 && s[2] != 0.0F) {
                    std::abort();
                }
            }
        }
    } catch (const duokin::FatalError&) {
    }
    return 0;
}

/*
 * Rewrites a copy of the persons, leaving their parents as given, and prepares the model from it.
 */
#include "expected_case.h"

#include <array>

namespace pedigree {

std::vector<IbdPerson> expected_case_persons(std::span<const IbdPerson> persons, bool x_linked) {
    std::vector<IbdPerson> expected(persons.begin(), persons.end());
    for (IbdPerson& p : expected) {
        p.alleles = {1, 1};
        // check_persons reads the sexes only for an X-linked marker, so clearing them elsewhere
        // cannot raise kBadParents.
        p.male = p.male && x_linked;
    }
    return expected;
}

std::variant<IbdModel, IbdFault> prepare_expected_model(std::span<const IbdPerson> persons,
                                                        bool x_linked) {
    constexpr std::array<double, 1> kOneAllele = {1.0};
    return prepare_model(expected_case_persons(persons, x_linked), kOneAllele, x_linked);
}

}  // namespace pedigree

/*
 * Works out from the parents alone how each ordered pair of a family is expected to share alleles,
 * and who is inbred. The kappas come from the peeling model while its loops fit the budget,
 * otherwise from identity coefficients, which the inbreeding goes by in either case. Tables of
 * pairs hold n * n entries, the pair (first, second) at first * n + second.
 */
#include "stated.h"

#include <array>
#include <numeric>

#include "expected_case.h"
#include "ibd_loops.h"
#include "identity_coefficients.h"

namespace duocheck {

namespace {

StatedFault stated_fault(const pedigree::IbdFault& fault) {
    switch (fault.kind) {
        case pedigree::IbdFaultKind::kOwnAncestor:
            return {"a person who is their own ancestor", fault.person};
        case pedigree::IbdFaultKind::kBadParents:
        case pedigree::IbdFaultKind::kBadAllele:
        case pedigree::IbdFaultKind::kInconsistent:
            break;
    }
    return {"parents that cannot be peeled", fault.person};
}

// Loops past the peel's budget: the same kappas from the identity coefficients, which need no
// loop breakers. The first person's genes that are copies of a gene of the second: both in
// states 1, 3 and 7, one in 5 and 8.
std::vector<Kappa> kappas_by_identity(std::span<const pedigree::IbdPerson> persons) {
    pedigree::IdentityCoefficients coefficients(pedigree::parents_of(persons));
    const std::size_t n = persons.size();
    std::vector<Kappa> kappas(n * n);
    for (std::size_t first = 0; first < n; ++first) {
        for (std::size_t second = 0; second < n; ++second) {
            const pedigree::CondensedIdentity d =
                coefficients.condensed(static_cast<int>(first), static_cast<int>(second));
            // Each index is one below its state: d[0] is state 1. Full sibs of unrelated,
            // non-inbred parents have d[6] = 0.25, d[7] = 0.5 and d[8] = 0.25, giving {0.25, 0.5,
            // 0.25}. Swapping the persons swaps states 3 and 5, so the table need not be symmetric
            // when one is inbred, and both orders are computed.
            kappas[first * n + second] = {d[1] + d[3] + d[5] + d[8], d[4] + d[7],
                                          d[0] + d[2] + d[6]};
        }
    }
    return kappas;
}

}  // namespace

std::variant<std::vector<Kappa>, StatedFault> expected_kappas(
    std::span<const pedigree::IbdPerson> persons) {
    auto prepared = pedigree::prepare_expected_model(persons, false);
    if (const auto* fault = std::get_if<pedigree::IbdFault>(&prepared)) return stated_fault(*fault);
    const pedigree::IbdModel& model = std::get<pedigree::IbdModel>(prepared);
    const std::size_t n = persons.size();
    std::vector<int> seconds(n);
    std::iota(seconds.begin(), seconds.end(), 0);
    const std::array<const pedigree::IbdModel*, 1> models = {&model};
    // The budget is judged with every person as second, as the loop below takes each in turn; past
    // it nothing is peeled.
    if (pedigree::loop_budget_fault(pedigree::joint_loop_states(models, seconds))) {
        return kappas_by_identity(persons);
    }
    std::vector<Kappa> kappas(n * n, Kappa{1.0, 0.0, 0.0});
    for (std::size_t second = 0; second < n; ++second) {
        // One call gives a whole column: with n = 3, second = 1 fills entries 1, 4 and 7.
        const std::vector<pedigree::IbdSharing> sharing =
            pedigree::sharing_with(model, static_cast<int>(second));
        for (std::size_t first = 0; first < n; ++first) {
            const Kappa k = {sharing[first][0], sharing[first][1], sharing[first][2]};
            kappas[first * n + second] = k;
        }
    }
    return kappas;
}

StatedInbreeding stated_inbreeding(std::span<const pedigree::IbdPerson> persons) {
    pedigree::IdentityCoefficients coefficients(pedigree::parents_of(persons));
    const std::size_t n = persons.size();
    StatedInbreeding result;
    bool inbred = false;
    for (std::size_t i = 0; i < n; ++i) {
        result.inbreeding.push_back(coefficients.inbreeding(static_cast<int>(i)));
        inbred = inbred || result.inbreeding.back() > 0.0;
    }
    if (!inbred) {
        // Both vectors are empty when nobody is inbred, so neither may be indexed before checking
        // that.
        result.inbreeding.clear();
        return result;
    }
    result.identities.assign(n * n, pedigree::CondensedIdentity{});
    for (std::size_t first = 0; first < n; ++first) {
        for (std::size_t second = 0; second < n; ++second) {
            // Skipped pairs keep the default entry, so look at the inbreeding of both before
            // reading one. With one inbred person of 4, 7 of the 16 entries are computed.
            if (result.inbreeding[first] == 0.0 && result.inbreeding[second] == 0.0) continue;
            result.identities[first * n + second] =
                coefficients.condensed(static_cast<int>(first), static_cast<int>(second));
        }
    }
    return result;
}

}  // namespace duocheck

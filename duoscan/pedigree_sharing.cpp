#include "pedigree_sharing.h"

#include "format.h"
#include "identity_coefficients.h"

namespace duoscan {

std::vector<PedigreePair> pedigree_sharing(const readers::StudyFamily& family,
                                           const FamilyPlan& plan) {
    std::vector<pedigree::Parents> parents;
    for (const readers::StudyPerson& p : family.persons) parents.push_back({p.father, p.mother});
    pedigree::IdentityCoefficients coefficients(parents);
    std::vector<PedigreePair> rows;
    rows.reserve(plan.rows());
    for (std::size_t a = 0; a < plan.written.size(); ++a) {
        const int id1 = plan.written[a];
        for (std::size_t b = 0; b <= a; ++b) {
            const int id2 = plan.written[b];
            // States 1 to 9 at d[0] to d[8]: both of ID2's genes are copies of ID1's in states
            // 1, 3 and 7, one in 5 and 8; the genes are IBD in pairs in states 1 and 7, some
            // only in 3, 5 and 8.
            const pedigree::CondensedIdentity d = coefficients.condensed(id2, id1);
            const double none = d[1] + d[3] + d[5] + d[8];
            rows.push_back({{none, d[4] + d[7], d[0] + d[2] + d[6]},
                            {none, d[2] + d[4] + d[7], d[0] + d[6]},
                            coefficients.kinship(id1, id2)});
        }
    }
    return rows;
}

std::size_t write_pedigree_sharing(const readers::Study& study, OutputSet& outputs) {
    std::size_t rows = 0;
    for (const readers::StudyFamily& family : study.families) {
        const FamilyPlan plan = plan_family(family);
        const Chunk chunk = format_pedigree_rows(family, plan, pedigree_sharing(family, plan));
        outputs.write(chunk, 0);
        rows += chunk.rows;
    }
    return rows;
}

}  // namespace duoscan

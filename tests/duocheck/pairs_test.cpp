// The pairs taken a block at a time are those of one whole enumeration, in its order, whatever
// the size of the blocks.
#include "pairs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace duocheck {
namespace {

FamilyPairs family_of(int first, int persons, std::vector<char> added = {}) {
    FamilyPairs family;
    family.first_person = first;
    family.persons = persons;
    family.kappas.assign(static_cast<std::size_t>(persons * persons), {1.0, 0.0, 0.0});
    family.added = std::move(added);
    return family;
}

TEST(Pairs, BlocksOfAnySizeGiveEveryPairOnceInOrder) {
    // Families of one person, of none tested, and with an added parent among others.
    const std::vector<FamilyPairs> families = {family_of(0, 3), family_of(3, 1),
                                               family_of(4, 4, {0, 1, 0, 0}),
                                               family_of(8, 2, {1, 1}), family_of(10, 2)};
    for (const bool between : {false, true}) {
        // Within: 3 + 0 + 3 + 0 + 1; across: of the 3, 1, 3, 0 and 2 tested persons.
        std::vector<std::pair<int, int>> all = {{0, 1}, {0, 2}, {1, 2},  {4, 6},
                                                {4, 7}, {6, 7}, {10, 11}};
        const std::vector<std::vector<int>> tested = {{0, 1, 2}, {3}, {4, 6, 7}, {}, {10, 11}};
        for (std::size_t a = 0; between && a < tested.size(); ++a) {
            for (std::size_t b = a + 1; b < tested.size(); ++b) {
                for (const int i : tested[a]) {
                    for (const int j : tested[b]) all.emplace_back(i, j);
                }
            }
        }
        ASSERT_EQ(all.size(), between ? 7u + 3 * 6 + 1 * 5 + 3 * 2 : 7u);
        EXPECT_EQ(pairs_to_test(families, between).size(), all.size());
        for (std::size_t most = 1; most <= 8; ++most) {
            PairSource source(families, between);
            EXPECT_EQ(source.total(), all.size());
            std::vector<PairToTest> joined, block;
            while (source.next(block, most)) {
                EXPECT_LE(block.size(), most);
                joined.insert(joined.end(), block.begin(), block.end());
            }
            ASSERT_EQ(joined.size(), all.size()) << most;
            for (std::size_t k = 0; k < all.size(); ++k) {
                EXPECT_EQ(joined[k].first, all[k].first) << most << " " << k;
                EXPECT_EQ(joined[k].second, all[k].second) << most << " " << k;
            }
        }
    }
}

}  // namespace
}  // namespace duocheck

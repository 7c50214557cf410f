/*
 * Tests the queue that turns pedigrees into the pairs to be analysed. Pedigrees are pushed whole,
 * and pop walks their pairs one by one, with the proband placed first. A pair that cannot be
 * ordered ends the queue for good.
 */
#include "pairs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace duokin {
namespace {

// Sets the proband values alone, since they and the number of persons decide which pairs come out.
PedigreePtr pedigree(std::vector<int> probands) {
    auto persons = std::make_shared<std::vector<Person>>();
    for (const int proband : probands) {
        Person p;
        p.proband = proband;
        persons->push_back(p);
    }
    return persons;
}

// The pairs a queue gives, as (pedigree size, first, second), until it gives none.
std::vector<std::array<int, 3>> drain(PairQueue& queue) {
    std::vector<std::array<int, 3>> pairs;
    while (const std::optional<QueuedPair> next = queue.pop()) {
        pairs.push_back(
            {static_cast<int>(next->persons->size()), next->pair.first, next->pair.second});
    }
    return pairs;
}

TEST(PairQueue, WalksThePedigreesInReportOrderAndStopsAtAPairWithoutOrder) {
    PairQueue queue;
    queue.push(pedigree({0, 0, 1}));
    queue.push(pedigree({0}));
    queue.push(pedigree({0, 0}));
    queue.push(pedigree({0, 0, 2}));
    queue.push(pedigree({0, 0}));
    // The count is by size, 3 + 0 + 1 + 3 + 1 = 8, although the loop breaker lets just five pairs
    // out.
    EXPECT_TRUE(queue.holds_at_least(8));
    EXPECT_FALSE(queue.holds_at_least(9));
    const std::vector<std::array<int, 3>> expected = {
        {3, 0, 1}, {3, 2, 0}, {3, 2, 1}, {2, 0, 1}, {3, 0, 1}};
    EXPECT_EQ(drain(queue), expected);
    // The queue has ended at the loop-breaker mark: nothing after it is given.
    queue.push(pedigree({0, 0}));
    EXPECT_FALSE(queue.pop());
    EXPECT_FALSE(queue.has_pair());
}

TEST(PairQueue, CountsWhatIsLeftOfThePedigreeBeingWalked) {
    PairQueue queue;
    queue.push(pedigree({0, 0, 0, 0, 0}));
    // Five persons make 5 * 4 / 2 = 10 pairs; each pop must lower the count by exactly one.
    for (int taken = 0; taken < 10; ++taken) {
        EXPECT_TRUE(queue.holds_at_least(10 - taken)) << taken;
        EXPECT_FALSE(queue.holds_at_least(11 - taken)) << taken;
        queue.pop();
    }
    EXPECT_TRUE(queue.holds_at_least(0));
    EXPECT_FALSE(queue.has_pair());
}

}  // namespace
}  // namespace duokin

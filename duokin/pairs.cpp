/*
 * Puts a pair's members in order and walks the pairs of queued pedigrees one at a time. PairQueue
 * keeps a single cursor, the pedigree at at_ and positions i_ < j_ in it. has_pair moves that
 * cursor onto a real pair, so pop and holds_at_least call it first.
 */
#include "pairs.h"

namespace duokin {

std::optional<MemberPair> member_order(std::span<const Person> persons, int i, int j) {
    const std::int32_t at_i = persons[i].proband;
    const std::int32_t at_j = persons[j].proband;
    if (at_i == 1) return MemberPair{i, j};
    if (at_j == 1) return MemberPair{j, i};
    // A 1 has settled the order by now: 1 beside 2 is ordered, 2 beside 0 is not.
    if (at_i == 0 && at_j == 0) return MemberPair{i, j};
    return std::nullopt;
}

std::vector<MemberPair> orderable_pairs(std::span<const Person> persons) {
    std::vector<MemberPair> pairs;
    const int n = static_cast<int>(persons.size());
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const std::optional<MemberPair> pair = member_order(persons, i, j);
            if (!pair) return pairs;
            pairs.push_back(*pair);
        }
    }
    return pairs;
}

void PairQueue::push(const PedigreePtr& persons) { pedigrees_.push_back(persons); }

bool PairQueue::has_pair() {
    // Steps over pedigrees whose pairs are all taken (or that have none).
    while (!ended_ && at_ < pedigrees_.size()) {
        const int n = static_cast<int>(pedigrees_[at_]->size());
        if (j_ >= n) {
            ++i_;
            j_ = i_ + 1;
        }
        if (j_ < n) return true;
        // Drops the queue's share of the pedigree but keeps the slot, so at_ stays valid.
        pedigrees_[at_++].reset();
        i_ = 0;
        j_ = 1;
    }
    return false;
}

bool PairQueue::holds_at_least(std::size_t count) {
    if (!has_pair()) return count == 0;
    // The pedigree being walked on has its pairs after (i, j) left; the others all of theirs.
    const auto n = static_cast<std::size_t>(pedigrees_[at_]->size());
    const auto i = static_cast<std::size_t>(i_);
    const auto j = static_cast<std::size_t>(j_);
    // The rest of row i plus the rows below: n = 5 at (1, 3) gives 2 + 3 * 2 / 2 = 5. As i < j <
    // n, no subtraction wraps.
    std::size_t left = (n - j) + (n - i - 1) * (n - i - 2) / 2;
    for (std::size_t k = at_ + 1; k < pedigrees_.size() && left < count; ++k) {
        const std::size_t m = pedigrees_[k]->size();
        left += m * (m - 1) / 2;
    }
    return left >= count;
}

std::optional<QueuedPair> PairQueue::pop() {
    if (!has_pair()) return std::nullopt;
    const PedigreePtr& persons = pedigrees_[at_];
    const std::optional<MemberPair> pair = member_order(*persons, i_, j_);
    if (!pair) {
        // From here has_pair stays false, even after later pushes.
        ended_ = true;
        return std::nullopt;
    }
    ++j_;
    return QueuedPair{persons, *pair};
}

}  // namespace duokin

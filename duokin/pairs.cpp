#include "pairs.h"

namespace duokin {

std::optional<MemberPair> member_order(std::span<const Person> persons, int i, int j) {
    const std::int32_t at_i = persons[i].proband;
    const std::int32_t at_j = persons[j].proband;
    if (at_i == 1) return MemberPair{i, j};
    if (at_j == 1) return MemberPair{j, i};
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
        pedigrees_[at_++].reset();
        i_ = 0;
        j_ = 1;
    }
    return false;
}

std::optional<QueuedPair> PairQueue::pop() {
    if (!has_pair()) return std::nullopt;
    const PedigreePtr& persons = pedigrees_[at_];
    const std::optional<MemberPair> pair = member_order(*persons, i_, j_);
    if (!pair) {
        ended_ = true;
        return std::nullopt;
    }
    ++j_;
    return QueuedPair{persons, *pair};
}

}  // namespace duokin

#include "scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "expected_case.h"
#include "ibd_loops.h"
#include "inconsistency.h"
#include "topology.h"

namespace duoscan {

using pedigree::IbdFault;
using pedigree::IbdFaultKind;
using pedigree::IbdModel;
using pedigree::IbdPeelFault;
using pedigree::IbdPeelFaultKind;
using pedigree::IbdPerson;
using readers::Genotype;
using readers::Sex;
using readers::StudyFamily;

namespace {

std::string fault_text(const StudyFamily& family, const std::vector<int>& part,
                       const IbdFault& fault) {
    const std::string& who = family.persons[part[fault.person]].id;
    switch (fault.kind) {
        case IbdFaultKind::kBadAllele:
            return "more alleles seen than the builtin engine's " +
                   std::to_string(pedigree::kMaxMarkerAlleles);
        case IbdFaultKind::kBadParents:
            return "the parents of person " + who + " cannot be analysed";
        case IbdFaultKind::kOwnAncestor:
            return "person " + who + " is their own ancestor";
        case IbdFaultKind::kInconsistent:
            break;
    }
    return "genotypes of probability zero (a Mendelian inconsistency)";
}

// What a peel that lost a person's weights left; a likelihood of zero is an inconsistency,
// which observed_values names as elimination's are.
std::string peel_fault_text(const StudyFamily& family, const std::vector<int>& part,
                            const IbdPeelFault& fault) {
    if (fault.kind == IbdPeelFaultKind::kZeroLikelihood) {
        return "genotypes of probability zero (a Mendelian inconsistency)";
    }
    return "the builtin engine lost the weights of person " +
           family.persons[part[fault.person]].id + " to rounding (a fault of the engine)";
}

// Why a part's loops are left out: more joint states of their breakers, over its second
// members, than the engine computes; empty when they are not.
std::string part_budget_fault(const IbdModel& model, const std::vector<int>& seconds) {
    const std::array<const IbdModel*, 1> models = {&model};
    const auto fault =
        pedigree::loop_budget_fault(pedigree::joint_loop_states(models, seconds, true));
    if (!fault) return {};
    return "its loops need 2^" + std::to_string(fault->log2_states) +
           " joint states, more than the builtin engine computes";
}

}  // namespace

void spread(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto loop = [&] {
        try {
            for (std::size_t k = next++; k < count; k = next++) work(k);
        } catch (...) {
            const std::lock_guard lock(failure_lock);
            failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(count, static_cast<std::size_t>(std::max(threads, 1)));
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(loop);
        } catch (const std::system_error&) {
            break;
        }
    }
    loop();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

namespace {

// Fills the rows of one part from its model: the second member of each pair is the later in
// file order, the first the earlier, as duokin reports a pair; on the X two men who carry the
// one X identically by descent share it whole, so P1 moves to P2, as MERLIN writes them. Each
// second member's peel writes rows of its own, so threads change no value. Gives why the part
// is left out when its loops need too many joint states; a peel's fault is thrown.
std::string fill_part(const StudyFamily& family, const FamilyPlan& plan,
                      const std::vector<int>& part, const IbdModel& model, bool x_linked,
                      const std::vector<int>& row_of, FamilyValues& values, int threads) {
    std::vector<PairSharing>& rows = values.rows;
    std::vector<int> seconds;
    for (const int second : part) {
        if (row_of[second] >= 0) seconds.push_back(second);
    }
    if (seconds.empty()) return {};
    // The part's first written person pairs with themself only: all their genes are theirs,
    // and a peel gives their kinship with themself only when their two may be one.
    const auto first_row = static_cast<std::size_t>(row_of[seconds[0]]);
    const std::size_t self_row = first_row * (first_row + 1) / 2 + first_row;
    const int first = plan.local[seconds[0]];
    const bool first_inbred = model.looped && pedigree::may_be_autozygous(model, first);
    rows[self_row] = {0.0, 0.0, 1.0};
    const bool hemizygous = x_linked && family.persons[seconds[0]].sex == Sex::kMale;
    values.genes[self_row] = {{0.0, 0.0, 1.0}, hemizygous ? 1.0 : 0.5};
    std::vector<int> peeled;
    if (first_inbred) peeled.push_back(first);
    for (std::size_t k = 1; k < seconds.size(); ++k) peeled.push_back(plan.local[seconds[k]]);
    if (std::string fault = part_budget_fault(model, peeled); !fault.empty()) return fault;
    if (first_inbred) {
        std::vector<char> wanted(part.size(), 0);
        wanted[first] = 1;
        std::vector<pedigree::IbdGeneSharing> genes;
        pedigree::sharing_with(model, first, wanted, genes);
        values.genes[self_row] = genes[first];
    }
    // Sibs one after another: a peel takes as they are the messages that the one before it
    // left where nothing changed, which between sibs is most of them.
    std::vector<int> by_parents(seconds.begin() + 1, seconds.end());
    std::stable_sort(by_parents.begin(), by_parents.end(), [&](int x, int y) {
        const readers::StudyPerson& a = family.persons[x];
        const readers::StudyPerson& b = family.persons[y];
        return std::pair(a.father, a.mother) < std::pair(b.father, b.mother);
    });
    spread(by_parents.size(), threads, [&](std::size_t k) {
        const int second = by_parents[k];
        const auto a = static_cast<std::size_t>(row_of[second]);
        const auto pairs_with = [&](int first) {
            return row_of[first] >= 0 && row_of[first] <= row_of[second];
        };
        std::vector<char> wanted;
        for (const int first : part) wanted.push_back(pairs_with(first));
        thread_local std::vector<pedigree::IbdGeneSharing> genes;  // its buffer kept
        const std::vector<pedigree::IbdSharing> sharing =
            pedigree::sharing_with(model, plan.local[second], wanted, genes);
        const bool man = family.persons[second].sex == Sex::kMale;
        for (const int first : part) {
            if (!pairs_with(first)) continue;
            PairSharing s = sharing[plan.local[first]];
            if (x_linked && man && family.persons[first].sex == Sex::kMale) s = {s[0], 0.0, s[1]};
            const std::size_t row = a * (a + 1) / 2 + static_cast<std::size_t>(row_of[first]);
            rows[row] = s;
            values.genes[row] = genes[plan.local[first]];
        }
    });
    return {};
}

// By position: the place among the written persons, -1 for a person not written.
std::vector<int> rows_of(const FamilyPlan& plan) {
    std::vector<int> row_of(plan.local.size(), -1);
    for (std::size_t k = 0; k < plan.written.size(); ++k) {
        row_of[plan.written[k]] = static_cast<int>(k);
    }
    return row_of;
}

}  // namespace

std::vector<IbdPerson> core_persons(const StudyFamily& family, const FamilyPlan& plan,
                                    const std::vector<int>& part) {
    std::vector<IbdPerson> persons;
    for (const int position : part) {
        const readers::StudyPerson& p = family.persons[position];
        IbdPerson& c = persons.emplace_back();
        c.father = p.father == -1 ? -1 : plan.local[p.father];
        c.mother = p.mother == -1 ? -1 : plan.local[p.mother];
        c.male = p.sex == Sex::kMale;
    }
    return persons;
}

FamilyPlan plan_family(const StudyFamily& family) {
    const int n = static_cast<int>(family.persons.size());
    std::vector<pedigree::Parents> parents;
    for (const readers::StudyPerson& p : family.persons) parents.push_back({p.father, p.mother});
    FamilyPlan plan;
    plan.parts = pedigree::connected_parts(parents);
    plan.part_of.assign(n, -1);
    plan.local.assign(n, -1);
    for (std::size_t part = 0; part < plan.parts.size(); ++part) {
        for (std::size_t k = 0; k < plan.parts[part].size(); ++k) {
            plan.part_of[plan.parts[part][k]] = static_cast<int>(part);
            plan.local[plan.parts[part][k]] = static_cast<int>(k);
        }
    }
    for (int k = 0; k < n; ++k) {
        if (family.persons[k].origin != readers::Origin::kAddedParent) plan.written.push_back(k);
    }
    return plan;
}

FamilyValues expected_values(const StudyFamily& family, const FamilyPlan& plan, bool x_linked,
                             int threads) {
    FamilyValues values;
    values.rows.assign(plan.rows(), PairSharing{1.0, 0.0, 0.0});
    values.genes.assign(plan.rows(), pedigree::IbdGeneSharing{});
    const std::vector<int> row_of = rows_of(plan);
    for (const std::vector<int>& part : plan.parts) {
        auto prepared =
            pedigree::prepare_expected_model(core_persons(family, plan, part), x_linked);
        if (const auto* fault = std::get_if<IbdFault>(&prepared)) {
            return {{}, fault_text(family, part, *fault)};
        }
        try {
            std::string fault = fill_part(family, plan, part, std::get<IbdModel>(prepared),
                                          x_linked, row_of, values, threads);
            if (!fault.empty()) return {{}, std::move(fault)};
        } catch (const IbdPeelFault& fault) {
            return {{}, peel_fault_text(family, part, fault)};
        }
    }
    return values;
}

FamilyValues observed_values(const StudyFamily& family, const FamilyPlan& plan,
                             const readers::StudyMarker& marker, std::size_t m,
                             const FamilyValues& expected, int threads) {
    FamilyValues values;
    values.rows = expected.rows;
    values.genes = expected.genes;
    const std::vector<int> row_of = rows_of(plan);
    const std::span<const Genotype> genotypes = family.genotypes[m];
    for (const std::vector<int>& part : plan.parts) {
        // The alleles the part shows keep their frequencies; the others are merged into one,
        // which changes no probability and keeps the core's count of alleles small.
        std::vector<int> number(marker.frequencies.size() + 1, 0);
        std::vector<double> frequencies;
        for (const int position : part) {
            for (const int a : genotypes[position]) {
                if (a == 0 || number[a] != 0) continue;
                frequencies.push_back(marker.frequencies[a - 1]);
                number[a] = static_cast<int>(frequencies.size());
            }
        }
        if (frequencies.empty()) continue;
        const double shown = std::accumulate(frequencies.begin(), frequencies.end(), 0.0);
        if (frequencies.size() < marker.frequencies.size()) {
            frequencies.push_back(std::max(0.0, 1.0 - shown));
        }
        std::vector<IbdPerson> persons = core_persons(family, plan, part);
        for (std::size_t k = 0; k < part.size(); ++k) {
            const Genotype& g = genotypes[part[k]];
            persons[k].alleles = {number[g[0]], number[g[1]]};
        }
        auto prepared = pedigree::prepare_model(persons, frequencies, marker.x_linked);
        if (const auto* fault = std::get_if<IbdFault>(&prepared)) {
            if (fault->kind != IbdFaultKind::kInconsistent) {
                return {{}, fault_text(family, part, *fault)};
            }
            return {{},
                    describe_inconsistency(family, part, persons, frequencies, marker, genotypes)};
        }
        try {
            std::string fault = fill_part(family, plan, part, std::get<IbdModel>(prepared),
                                          marker.x_linked, row_of, values, threads);
            if (!fault.empty()) return {{}, std::move(fault)};
        } catch (const IbdPeelFault& fault) {
            // Genotype elimination leaves some inconsistencies of a looped part to the peel.
            if (fault.kind != IbdPeelFaultKind::kZeroLikelihood) {
                return {{}, peel_fault_text(family, part, fault)};
            }
            return {{},
                    describe_inconsistency(family, part, persons, frequencies, marker, genotypes)};
        }
    }
    return values;
}

}  // namespace duoscan

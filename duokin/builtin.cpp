/*
 * Computes, for pairs of pedigree members, sharing values in an expected and an observed case by
 * peeling the pedigree in-process. The marker is parsed from LINKAGE-style data, each person is
 * checked and turned into the engine's form, and one model per case is prepared and peeled once
 * for each distinct second member. Expected results are kept between pedigrees of equal shape,
 * observed ones are not. BuiltinPairs puts a queue in front: pedigrees go in through queue(), and
 * next() hands out one pair's values at a time in the same order. Bad input ends in fatal() with a
 * message naming the person, pedigree or marker.
 */
#include "builtin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "errors.h"
#include "expected_case.h"
#include "ibd_engine.h"
#include "ibd_loops.h"
#include "linkage_data.h"

namespace duokin {

using pedigree::IbdFault;
using pedigree::IbdFaultKind;
using pedigree::IbdModel;
using pedigree::IbdPeelFault;
using pedigree::IbdPeelFaultKind;
using pedigree::IbdPerson;
using pedigree::IbdSharing;
using pedigree::kMaxMarkerAlleles;

namespace {

// The peel_work that makes another thread worth its start and its wake-ups: about a
// millisecond of peeling. Below it a pedigree's peels share fewer threads.
constexpr double kWorkPerThread = 2000.0;

// Space and the codes 9 to 13, tab to carriage return; unlike std::isspace it depends on no locale
// and takes a negative char without harm.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The shortest text that reads back as the same double, so 0.1 is shown as "0.1". Such a text has
// at most 24 characters, so the buffer suffices.
std::string text_of(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// Picks its lines by position: the first for the sex-linked flag, the fourth for the locus type
// and allele count, the fifth and those after it for the frequencies. Loci after the first are not
// read.
MarkerLocus parse_marker_locus(std::string_view text, const char* file_name) {
    const std::string name = file_name;
    const std::vector<std::string_view> lines = readers::linkage_lines(text);
    // The first line, the mutation line and the order of the loci come before the first locus.
    if (lines.size() < 5) fatal("The marker locus is missing from ", name);
    const std::vector<double> head = readers::linkage_numbers(lines[0]);
    if (head.size() < 3 || head[0] < 1.0) {
        fatal(
            "Could not read the number of loci, the risk locus and the sex-linked flag from "
            "the first line of " +
                name + ": ",
            lines[0]);
    }
    const std::vector<double> locus = readers::linkage_numbers(lines[3]);
    if (locus.size() < 2 || locus[0] != 3.0) {
        fatal("The first locus of " + name + " is not a marker of numbered alleles (type 3): ",
              lines[3]);
    }
    // Checked before the cast to an integer below, which would turn 2.5 alleles into 2.
    if (locus[1] < 1.0 || locus[1] > kMaxMarkerAlleles || locus[1] != std::floor(locus[1])) {
        fatal("The marker of " + name + " must have 1 to " + std::to_string(kMaxMarkerAlleles) +
                  " alleles: ",
              lines[3]);
    }
    MarkerLocus marker;
    // Only a flag of exactly 1 makes the marker X-linked; another number leaves it autosomal.
    marker.sex_linked = head[2] == 1.0;
    const auto alleles = static_cast<std::size_t>(locus[1]);
    // The frequencies may run on over the lines that hold numbers only; a comment ends them.
    std::size_t frequency_line = 4;
    marker.frequencies = readers::run_on_numbers(lines, frequency_line, alleles);
    if (marker.frequencies.size() < alleles) {
        fatal("Could not read the " + std::to_string(alleles) + " allele frequencies of the " +
                  "marker of " + name + ": ",
              lines[4]);
    }
    double sum = 0.0;
    for (double f : marker.frequencies) {
        // The sum alone would not catch this: -0.2 and 1.2 add up to 1.
        if (f < 0.0 || f > 1.0) {
            fatal("An allele frequency of the marker of " + name + " is not between 0 and 1: ",
                  text_of(f));
        }
        sum += f;
    }
    // Frequencies are typed with few decimals, so an exact 1 cannot be asked for: three times
    // 0.333 gives 0.999.
    if (std::abs(sum - 1.0) > readers::kLinkageFrequencySlack) {
        fatal("The allele frequencies of the marker of " + name + " sum to " + text_of(sum) +
              ", not 1");
    }
    return marker;
}

MarkerLocus read_marker_locus(const char* file_name) {
    const File in = open_file(file_name, "rb");
    if (!in) fatal("Could not open file: ", file_name);
    std::string text;
    // c stays an int until it is stored, so that a byte 0xFF is not taken for EOF.
    for (int c = std::getc(in.get()); c != EOF; c = std::getc(in.get())) {
        text.push_back(static_cast<char>(c));
    }
    return parse_marker_locus(text, file_name);
}

namespace {

std::string who(const Person& p) {
    return "person " + std::to_string(p.id) + " of pedigree " + std::to_string(p.ped);
}

// The two allele numbers of an allele text, "0 0" for an untyped person.
bool read_alleles(std::string_view text, std::array<int, 2>& alleles) {
    std::size_t at = 0;
    // std::from_chars does not skip leading blanks, so they are passed over here; at carries the
    // position from the first number to the second.
    for (int& allele : alleles) {
        while (at < text.size() && is_blank(text[at])) ++at;
        const auto [ptr, error] =
            std::from_chars(text.data() + at, text.data() + text.size(), allele);
        // from_chars accepts a minus sign, hence the test for negatives; a number too large for an
        // int comes back as an error and is refused too.
        if (error != std::errc() || allele < 0) return false;
        const std::size_t end = static_cast<std::size_t>(ptr - text.data());
        // A number has to end at a blank or at the end of the text, so "1/2" and "12a" are refused
        // while "1 2" passes.
        if (end < text.size() && !is_blank(text[end])) return false;
        at = end;
    }
    while (at < text.size() && is_blank(text[at])) ++at;
    // Anything left over, such as a third number, makes the text unreadable.
    return at == text.size();
}

// The core's arrays of the pedigree, every record checked with duokin's messages.
std::vector<IbdPerson> core_persons(std::span<const Person> persons, const MarkerLocus& marker) {
    // Ids are mapped to indices for the whole pedigree first, so a child may be listed before its
    // parents.
    std::unordered_map<std::int32_t, int> position;
    for (int i = 0; i < static_cast<int>(persons.size()); ++i) {
        if (!position.try_emplace(persons[i].id, i).second) {
            fatal("A person id stands twice in the pedigree: ", who(persons[i]));
        }
    }
    const int alleles = static_cast<int>(marker.frequencies.size());
    std::vector<IbdPerson> core;
    for (const Person& p : persons) {
        IbdPerson& c = core.emplace_back();
        const auto parent = [&](std::int32_t id, const char* role) {
            // Id 0 stands for no parent, which the core's form writes as -1.
            if (id == 0) return -1;
            const auto found = position.find(id);
            if (found == position.end()) {
                fatal(std::string(role) + " " + std::to_string(id) + " of " + who(p) +
                      " is not in the pedigree");
            }
            return found->second;
        };
        c.father = parent(p.father, "The father");
        c.mother = parent(p.mother, "The mother");
        // The core's persons have both parents or neither, so a founder is recognised by either
        // index.
        if ((c.father == -1) != (c.mother == -1)) fatal("Only one parent is given for ", who(p));
        if (marker.sex_linked && p.sex != 1 && p.sex != 2) {
            fatal("An X-linked marker needs the sex of every person, 1 or 2: ", who(p));
        }
        // At an autosomal marker the sex is not checked, and whatever is not 1 counts as not male.
        c.male = p.sex == 1;
        // A half-typed person such as "0 3" is refused along with unreadable text; zero is
        // accepted for both alleles or for neither.
        if (!read_alleles(p.alleles, c.alleles) || (c.alleles[0] == 0) != (c.alleles[1] == 0)) {
            fatal("Could not read two allele numbers (or 0 0) for " + who(p) + ": ", p.alleles);
        }
        if (std::max(c.alleles[0], c.alleles[1]) > alleles) {
            fatal("An allele number is beyond the " + std::to_string(alleles) +
                      " alleles of the marker for " + who(p) + ": ",
                  p.alleles);
        }
        // A man has one X, so his single allele is written twice, as "3 3"; an untyped "0 0"
        // passes as well.
        if (marker.sex_linked && c.male && c.alleles[0] != c.alleles[1]) {
            fatal("A man has two different alleles at an X-linked marker: " + who(p) + ": ",
                  p.alleles);
        }
    }
    // Needs a pass of its own: a parent may be listed after the child, and its male flag is set
    // only once the loop above has reached it.
    if (marker.sex_linked) {
        for (std::size_t i = 0; i < core.size(); ++i) {
            if (core[i].father != -1 && !core[core[i].father].male) {
                fatal("The father of " + who(persons[i]) + " is not a man");
            }
            if (core[i].mother != -1 && core[core[i].mother].male) {
                fatal("The mother of " + who(persons[i]) + " is not a woman");
            }
        }
    }
    return core;
}

// Roughly the work of one peel: of each family, its parents' genotype pairs times its members.
double peel_work(const IbdModel& model) {
    double work = 0.0;
    for (const pedigree::IbdFamily& family : model.families) {
        // The two added to the children are the parents: with 3 and 4 genotypes and two children a
        // family counts 3 * 4 * 4 = 48.
        work += static_cast<double>(model.genotypes[family.father].size()) *
                static_cast<double>(model.genotypes[family.mother].size()) *
                static_cast<double>(family.children.size() + 2);
    }
    return work;
}

// Decides whether kept expected results may be used again. Allele frequencies are not compared,
// because the expected model is prepared without them; persons must agree one by one in the same
// order, and a different number of them makes the shapes differ.
bool same_shape(const ExpectedCases& expected, std::span<const IbdPerson> persons, bool x_linked) {
    return expected.x_linked == x_linked &&
           std::equal(persons.begin(), persons.end(), expected.shape.begin(), expected.shape.end(),
                      [](const IbdPerson& a, const IbdPerson& b) {
                          return a.father == b.father && a.mother == b.mother && a.male == b.male &&
                                 a.alleles == b.alleles;
                      });
}

// Unwraps a prepared model, or ends with a message for the fault. The variant is taken by value so
// that the model can be moved out instead of copied.
IbdModel model_of(std::span<const Person> persons, std::variant<IbdModel, IbdFault> prepared) {
    if (auto* model = std::get_if<IbdModel>(&prepared)) return std::move(*model);
    const IbdFault fault = std::get<IbdFault>(prepared);
    const Person& p = persons[fault.person];
    const std::string ped = std::to_string(persons[0].ped);
    switch (fault.kind) {
        case IbdFaultKind::kOwnAncestor:
            fatal("A person is their own ancestor: ", who(p));
        case IbdFaultKind::kInconsistent:
            fatal("The marker data have probability zero (a Mendelian inconsistency): pedigree ",
                  ped);
        case IbdFaultKind::kBadParents:
            fatal("A person cannot be its own parent, nor both parents of a child: ", who(p));
        case IbdFaultKind::kBadAllele:
            break;
    }
    fatal("Could not read two allele numbers (or 0 0) for " + who(p) + ": ", p.alleles);
}

// Refuses, before any pair, a pedigree whose loops need more joint states of their breakers,
// summed over the second members and both cases, than the engine computes; returns the sum.
double check_loop_budget(std::span<const Person> persons, std::span<const int> seconds,
                         const IbdModel& expected, const IbdModel& observed) {
    const std::array<const IbdModel*, 2> models = {&expected, &observed};
    const double states = pedigree::joint_loop_states(models, seconds);
    if (const auto fault = pedigree::loop_budget_fault(states)) {
        fatal("pedigree " + std::to_string(persons[0].ped) + ": its loops need 2^" +
              std::to_string(fault->log2_states) +
              " joint states, more than the builtin engine computes");
    }
    return states;
}

// A zero likelihood is worded as in model_of, so the user reads the same message whether preparing
// the model or peeling it finds the inconsistency.
[[noreturn]] void report_peel_fault(std::span<const Person> persons, const IbdPeelFault& fault) {
    if (fault.kind == IbdPeelFaultKind::kZeroLikelihood) {
        fatal("The marker data have probability zero (a Mendelian inconsistency): pedigree ",
              std::to_string(persons[0].ped));
    }
    fatal("The builtin engine lost the weights of " + who(persons[fault.person]) +
          " to rounding (a fault of the engine)");
}

}  // namespace

// The result has one entry per pair, in the order of pairs, with the expected case at index 0 and
// the observed case at 1. The call reads and fills expected, so two calls must not share one at
// the same time.
std::vector<std::array<Sharing, 2>> builtin_pair_values(std::span<const Person> persons,
                                                        const MarkerLocus& marker,
                                                        std::span<const MemberPair> pairs,
                                                        Workers& workers, ExpectedCases& expected) {
    const int n = static_cast<int>(persons.size());
    for (const MemberPair& pair : pairs) {
        if (pair.first < 0 || pair.first >= n || pair.second < 0 || pair.second >= n ||
            pair.first == pair.second) {
            fatal("A pair names a person outside the pedigree or one person twice");
        }
    }
    // Reached with no persons only when there are no pairs either, as the check above refuses an
    // index into an empty pedigree.
    if (persons.empty()) return {};
    if (marker.frequencies.empty() ||
        marker.frequencies.size() > static_cast<std::size_t>(kMaxMarkerAlleles)) {
        fatal("The marker must have 1 to " + std::to_string(kMaxMarkerAlleles) + " alleles");
    }
    const std::vector<IbdPerson> observed_persons = core_persons(persons, marker);
    const std::vector<IbdPerson> expected_persons =
        pedigree::expected_case_persons(observed_persons, marker.sex_linked);
    // Another shape discards what was kept. Each person then gets an empty entry in by_second, and
    // empty means not peeled yet.
    if (!same_shape(expected, expected_persons, marker.sex_linked)) {
        expected = {expected_persons, marker.sex_linked, {}};
        expected.by_second.resize(persons.size());
    }

    // One peel serves every pair of a second member.
    std::vector<std::vector<std::size_t>> pairs_of(n);
    // Distinct second members in order of first appearance: pairs (1,3), (2,3), (1,4) give seconds
    // {3, 4}, with pairs 0 and 1 listed under 3.
    std::vector<int> seconds;
    bool expected_missing = false;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs_of[pairs[k].second].empty()) seconds.push_back(pairs[k].second);
        pairs_of[pairs[k].second].push_back(k);
        expected_missing = expected_missing || expected.by_second[pairs[k].second].empty();
    }
    // A shape met before has passed the model's checks, which look at the shape alone.
    std::optional<IbdModel> expected_model;
    // Skipped when each second member asked for already has its expected case; peel uses the model
    // under the same condition, an empty entry, so it is there when needed.
    if (expected_missing) {
        expected_model = model_of(
            persons, pedigree::prepare_expected_model(expected_persons, marker.sex_linked));
    }
    const IbdModel observed = model_of(
        persons, pedigree::prepare_model(observed_persons, marker.frequencies, marker.sex_linked));
    // The budget of a looped pedigree counts the expected case's joint states too, reused or
    // not, so that its refusal does not depend on the pedigrees before it.
    double joint_states = 0.0;
    if (observed.looped) {
        if (!expected_model) {
            expected_model = model_of(
                persons, pedigree::prepare_expected_model(expected_persons, marker.sex_linked));
        }
        joint_states = check_loop_budget(persons, seconds, *expected_model, observed);
    }
    std::vector<std::array<Sharing, 2>> values(pairs.size());
    // Without loops joint_states is 0 and the work is one peel per second member: 100 peels of 48
    // make 4800, which gives 2 + 1 = 3 threads below.
    const double work = peel_work(observed) * (static_cast<double>(seconds.size()) + joint_states);
    const auto threads = static_cast<std::size_t>(work / kWorkPerThread) + 1;
    // Runs on several threads without a lock. That holds because seconds has no duplicates: each k
    // writes its own entry of by_second and its own pairs' values, and both vectors have their
    // full size beforehand.
    const auto peel = [&](std::size_t k) {
        const int second = seconds[k];
        std::vector<IbdSharing>& expected_case = expected.by_second[second];
        // The expected case serves the later pedigrees of the shape too: it is peeled whole.
        if (expected_case.empty()) expected_case = pedigree::sharing_with(*expected_model, second);
        // Observed results are not kept, so just the first members paired with this second one are
        // marked as wanted.
        std::vector<char> wanted(persons.size(), 0);
        for (std::size_t pair : pairs_of[second]) wanted[pairs[pair].first] = 1;
        const std::vector<IbdSharing> observed_case =
            pedigree::sharing_with(observed, second, wanted);
        for (std::size_t pair : pairs_of[second]) {
            for (std::size_t c = 0; c < 2; ++c) {
                const IbdSharing& s = (c == 0 ? expected_case : observed_case)[pairs[pair].first];
                values[pair][c] = {static_cast<float>(s[0]), static_cast<float>(s[1]),
                                   static_cast<float>(s[2])};
            }
        }
    };
    try {
        workers.run(seconds.size(), threads, peel);
    } catch (const IbdPeelFault& fault) {
        report_peel_fault(persons, fault);
    }
    return values;
}

// For a single pedigree: it starts its own workers and an empty set of expected cases, so nothing
// carries over between calls.
std::vector<std::array<Sharing, 2>> builtin_pair_values(std::span<const Person> persons,
                                                        const MarkerLocus& marker,
                                                        std::span<const MemberPair> pairs,
                                                        int threads) {
    Workers workers(threads);
    ExpectedCases expected;
    return builtin_pair_values(persons, marker, pairs, workers, expected);
}

// Only stores the pedigree; its checks and peels wait until next() reaches it, so its errors
// surface there.
void BuiltinPairs::queue(const PedigreePtr& persons) { pedigrees_.push_back(persons); }

// Returns the next pair's values, computing a whole pedigree whenever the previous one is used up.
// The caller must not ask for more pairs than the queued pedigrees hold, since front() of an empty
// queue is undefined.
PairValues BuiltinPairs::next() {
    // A pedigree without pairs is never asked for, nor checked: as with the LINKAGE programs,
    // nothing is computed for it.
    while (at_ == values_.size()) {
        const PedigreePtr persons = pedigrees_.front();
        pedigrees_.pop_front();
        const std::vector<MemberPair> pairs = orderable_pairs(*persons);
        // Both are reset before the test for no pairs: at_ then equals the size of values_, and
        // the loop moves on to the next pedigree.
        values_.clear();
        at_ = 0;
        if (pairs.empty()) continue;
        // The data file is read once, at the first pedigree that has pairs, and its marker serves
        // the later ones.
        if (!marker_) marker_ = read_marker_locus(data_file_);
        values_ = builtin_pair_values(*persons, *marker_, pairs, workers_, expected_);
    }
    const std::array<Sharing, 2>& values = values_[at_++];
    return {values[0], values[1]};
}

}  // namespace duokin

// The inheritance vectors of a pedigree, as the Lander-Green hidden Markov model walks them: one
// bit a meiosis (which of the parent's two genes the child received), less one bit a founder
// with children, whose two genes are exchangeable (the first meiosis from each such founder is
// fixed). Bits are numbered in an order with parents first, so that the persons up to any
// place of that order hang on the low bits only. The chance of a marker's genotypes given a
// vector, and the move from one locus to the next (the transition matrix as a Kronecker
// product of one 2 x 2 factor a meiosis, applied factor by factor, with a founder's meioses
// flipped together), live here; the walk itself in multipoint.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ibd_engine.h"

namespace pedigree {

/// The labels of a person's two genes, paternal first; on the X a man's one gene is [0], [1] -1.
using GeneLabels = std::array<int, 2>;

/// Runs task(0) to task(count - 1), in any order and on any threads, and returns when all
/// have; empty runs them on the calling thread.
using Spread = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

/// Vectors one task of a spread takes. Every sum over the vectors is taken a chunk of this
/// many at a time and the chunks' sums in order, so that the threads change no bit.
inline constexpr std::size_t kChunkVectors = std::size_t{1} << 16;

/// Calls work(begin, end) for consecutive ranges of count items, a chunk each, through spread.
template <class Work>
void spread_items(std::size_t count, const Spread& spread, Work work) {
    const std::size_t chunks = (count + kChunkVectors - 1) / kChunkVectors;
    const auto one = [&](std::size_t k) {
        work(k * kChunkVectors, std::min(count, (k + 1) * kChunkVectors));
    };
    if (!spread || chunks <= 1) {
        for (std::size_t k = 0; k < chunks; ++k) one(k);
    } else {
        spread(chunks, one);
    }
}

/// Most free bits of an inheritance space the engine indexes.
inline constexpr int kMaxInheritanceBits = 40;

/// The inheritance space of one connected pedigree.
class InheritanceSpace {
  public:
    /// The space of persons (parents valid, nobody their own ancestor), X-linked or not.
    InheritanceSpace(std::span<const IbdPerson> persons, bool x_linked);

    /// The free bits: 2 a non-founder (1 on the X), less 1 a founder with children.
    int bits() const { return bits_; }
    /// How many vectors the space holds (bits() must be below 64).
    std::uint64_t states() const { return std::uint64_t{1} << bits_; }
    /// How many founder genes there are; labels run from 0.
    int founder_genes() const { return founder_genes_; }
    /// Every person's gene labels in vector state.
    void genes_of(std::uint64_t state, std::span<GeneLabels> genes) const;
    /// The persons, parents first: the order of the bits.
    std::span<const int> order() const { return order_; }
    /// The free bits of the persons order()[0] to order()[place]: they are the low ones.
    int bits_through(std::size_t place) const { return bits_through_[place]; }
    /// The free bits of the meioses that gave person their genes.
    std::uint64_t meioses_of(int person) const { return meioses_of_[person]; }
    /// Carries weights over every vector (states() of them) from one locus to the next, theta
    /// the recombination fraction between them, through spread.
    void transition(std::span<double> weights, double theta, const Spread& spread = {}) const;

  private:
    struct Source {
        int parent = -1;  // -1: no gene (the paternal one of a man on the X)
        int bit = -1;     // the bit choosing the parent's gene; -1: the parent's gene `gene`
        int gene = 0;
    };
    std::vector<int> order_;  // parents first
    std::vector<std::array<Source, 2>> sources_;
    std::vector<GeneLabels> founder_labels_;  // by person; founders only
    std::vector<char> founder_;
    std::vector<std::uint64_t> groups_;      // each founder's free bits, which flip together
    std::vector<int> bits_through_;          // by place in order_
    std::vector<std::uint64_t> meioses_of_;  // by person
    int bits_ = 0;
    int founder_genes_ = 0;
};

/// The typed persons of one marker as the emission reads them, with room for its work.
class MarkerEmission {
  public:
    /// alleles by person (numbers from 1, {0, 0} untyped, a man on the X {a, a}), frequencies
    /// by allele number from 1; hemizygous by person.
    MarkerEmission(std::span<const std::array<int, 2>> alleles, std::span<const double> frequencies,
                   std::span<const char> hemizygous, int founder_genes);
    /// True when nobody is typed: every vector has chance 1.
    bool empty() const { return typed_.empty(); }
    /// The chance of the genotypes given the gene labels of every person: the sum over the
    /// founder genes' alleles that fit them, each connected set of genes taking at most two.
    double operator()(std::span<const GeneLabels> genes);

  private:
    struct Typed {
        int person;
        int a;
        int b;
        bool hemizygous;
    };
    struct Edge {
        int to;
        int a;
        int b;
        int next;
    };
    std::vector<Typed> typed_;
    std::vector<double> frequencies_;
    std::vector<int> head_;
    std::vector<int> value_;
    std::vector<std::uint64_t> head_stamp_;
    std::vector<std::uint64_t> trial_stamp_;
    std::vector<std::uint64_t> seen_stamp_;
    std::vector<Edge> edges_;
    std::vector<int> stack_;
    std::vector<int> touched_;
    std::uint64_t stamp_ = 0;
};

}  // namespace pedigree

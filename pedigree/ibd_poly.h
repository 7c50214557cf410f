// The arithmetic of the peel's weights, polynomials in the marks cut after the term the
// sharing is read from, and the factors that keep them clear of underflow.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

#include "ibd_peel.h"

namespace pedigree::peeling {

/// True for the weights with two kinds of mark.
template <class Poly>
constexpr bool kTwoKinds = std::is_same_v<Poly, TwoKinds>;

/// The weight 1.
template <class Poly>
constexpr Poly kOne = {1.0};

/// The product, cut after q^2.
inline OneKind times(const OneKind& a, const OneKind& b) {
    return {a[0] * b[0], a[0] * b[1] + a[1] * b[0], a[0] * b[2] + a[1] * b[1] + a[2] * b[0]};
}

/// The product, cut after xy.
inline TwoKinds times(const TwoKinds& a, const TwoKinds& b) {
    return {a[0] * b[0], a[0] * b[1] + a[1] * b[0], a[0] * b[2] + a[2] * b[0],
            a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0]};
}

/// to += w a.
inline void add_times(OneKind& to, const OneKind& a, double w) {
    to[0] += w * a[0];
    to[1] += w * a[1];
    to[2] += w * a[2];
}

/// to += w a.
inline void add_times(TwoKinds& to, const TwoKinds& a, double w) {
    to[0] += w * a[0];
    to[1] += w * a[1];
    to[2] += w * a[2];
    to[3] += w * a[3];
}

/// a + b.
template <class Poly>
Poly plus(const Poly& a, const Poly& b) {
    Poly sum;
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] = a[k] + b[k];
    return sum;
}

/// w a.
template <class Poly>
Poly scaled(const Poly& a, double w) {
    Poly product;
    for (std::size_t k = 0; k < product.size(); ++k) product[k] = w * a[k];
    return product;
}

/// The largest coefficient.
inline double largest_of(const OneKind& p) { return std::max({p[0], p[1], p[2]}); }

/// The largest coefficient.
inline double largest_of(const TwoKinds& p) { return std::max({p[0], p[1], p[2], p[3]}); }

/// Divides out a common factor, which leaves every ratio as it is and keeps long pedigrees
/// clear of underflow; returns the factor, 1 for a message of zeros.
template <class Poly>
double rescale(std::vector<Poly>& message) {
    double largest = 0.0;
    for (const Poly& p : message) largest = std::max(largest, largest_of(p));
    if (largest == 0.0) return 1.0;
    for (Poly& p : message) {
        for (double& c : p) c /= largest;
    }
    return largest;
}

/// A running product below this is brought back near 1 by a power of 2: the weights of each of
/// hundreds of children, or of a founder's genes at a tiny frequency, would underflow together.
inline constexpr double kTiny = 0x1p-256;

/// The power of 2 of a product that is zero: below every other, and twice it still an int.
inline constexpr int kZeroScale = -(1 << 28);

/// No term summed yet.
inline constexpr int kNoScale = INT_MIN;

/// Divides by the power of 2 of the largest coefficient; returns its exponent.
template <class Poly>
int renormalise(std::vector<Poly>& values, double largest) {
    const int e = std::ilogb(largest);
    for (Poly& p : values) {
        for (double& c : p) c = std::ldexp(c, -e);
    }
    return e;
}

/// How many children's weights a product takes between two looks at its range: each weight
/// of a likely configuration is far above 2^-90, so the product cannot leave the range of a
/// double from above kTiny in that many.
inline constexpr int kChildrenBetweenChecks = 8;

/// Brings a product kept divided by 2^scale near 1 when it has fallen below kTiny; a product
/// of zero gets kZeroScale.
template <class Poly>
void keep_in_range(std::vector<Poly>& values, int& scale) {
    double largest = 0.0;
    for (const Poly& p : values) largest = std::max(largest, largest_of(p));
    if (largest == 0.0) {
        scale = kZeroScale;
    } else if (largest < kTiny) {
        scale += renormalise(values, largest);
    }
}

/// Brings a sum, kept divided by 2^scale, and a new term divided by 2^term to one power of 2;
/// returns the factor of the term.
template <class Poly>
double common_scale(std::vector<Poly>& sum, int& scale, int term) {
    if (scale == kNoScale || term == scale) {
        scale = term;
        return 1.0;
    }
    if (term < scale) return std::ldexp(1.0, term - scale);
    for (Poly& p : sum) {
        for (double& c : p) c = std::ldexp(c, scale - term);
    }
    scale = term;
    return 1.0;
}

}  // namespace pedigree::peeling

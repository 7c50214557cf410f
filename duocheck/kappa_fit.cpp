// The fit works on x = (k1, k2), with k0 = 1 - k1 - k2, where the log-likelihood is concave: an
// active-set Newton method finds its maximum over the triangle of proper kappas. When that
// maximum lies outside the reachable region (k1^2 < 4 k0 k2), the maximum over the region lies
// on its boundary, the curve k = (t^2, 2t(1 - t), (1 - t)^2), which is searched in t.
#include "kappa_fit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace duocheck {

namespace {

// Products of this many markers' terms stay within a double's range (every term below 1e24,
// frequencies being at least 1e-12) before their exponent is taken out; the loop is written
// for four.
constexpr std::size_t kTermsPerProduct = 4;
// Kappas whose likelihoods are computed side by side.
constexpr std::size_t kTogether = 8;
constexpr int kMaxNewtonSteps = 100;
constexpr int kMaxHalvings = 40;
constexpr double kConverged = 1e-11;
constexpr int kCurveGrid = 10;
constexpr int kCurveSteps = 60;
constexpr double kCurveTolerance = 1e-10;

// Moves the binary exponent of a positive value into exponent, leaving it in [0.5, 1); zero,
// subnormal and infinite values go the slow way.
void take_exponent(double& value, long& exponent) {
    constexpr std::uint64_t kExponentBits = 0x7ffULL << 52;
    constexpr std::uint64_t kHalf = 1022ULL << 52;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<long>((bits & kExponentBits) >> 52);
    if (biased == 0 || biased == 0x7ff) {
        int e = 0;
        value = std::frexp(value, &e);
        exponent += e;
        return;
    }
    exponent += biased - 1022;
    value = std::bit_cast<double>((bits & ~kExponentBits) | kHalf);
}

Kappa kappa_at(double k1, double k2) { return {std::max(0.0, 1.0 - k1 - k2), k1, k2}; }

struct Derivatives {
    double g1 = 0.0, g2 = 0.0;               // the gradient in (k1, k2)
    double h11 = 0.0, h12 = 0.0, h22 = 0.0;  // the Hessian, negative semidefinite
};

Derivatives derivatives(std::span<const double> ibd1, std::span<const double> ibd2,
                        const Kappa& k) {
    Derivatives d;
    for (std::size_t m = 0; m < ibd1.size(); ++m) {
        const double inverse = 1.0 / (k[0] + k[1] * ibd1[m] + k[2] * ibd2[m]);
        const double a = (ibd1[m] - 1.0) * inverse;
        const double b = (ibd2[m] - 1.0) * inverse;
        d.g1 += a;
        d.g2 += b;
        d.h11 -= a * a;
        d.h12 -= a * b;
        d.h22 -= b * b;
    }
    return d;
}

// A step direction and the gain the quadratic model predicts for it.
struct Direction {
    double d1 = 0.0, d2 = 0.0;
    double gain = 0.0;
};

Direction along(const Derivatives& d, double e1, double e2) {
    const double slope = d.g1 * e1 + d.g2 * e2;
    const double curvature = d.h11 * e1 * e1 + 2.0 * d.h12 * e1 * e2 + d.h22 * e2 * e2;
    // Without curvature the step runs to the edge of the triangle.
    const double s = curvature < 0.0 ? -slope / curvature : (slope > 0.0 ? 2.0 : -2.0);
    return {s * e1, s * e2, s * slope + 0.5 * s * s * curvature};
}

// The best direction of ascent that does not leave the triangle at once, from the Newton step
// and the moves along (or parallel to) its edges; gain 0 when there is none, at the maximum.
Direction best_direction(const Derivatives& d, double k1, double k2) {
    const bool at1 = k1 <= 0.0, at2 = k2 <= 0.0, at0 = k1 + k2 >= 1.0;
    const auto feasible = [&](const Direction& s) {
        return (!at1 || s.d1 >= 0.0) && (!at2 || s.d2 >= 0.0) && (!at0 || s.d1 + s.d2 <= 0.0) &&
               s.d1 * d.g1 + s.d2 * d.g2 > 0.0;
    };
    const double det = d.h11 * d.h22 - d.h12 * d.h12;
    if (d.h11 < 0.0 && det > 1e-12 * d.h11 * d.h22) {
        const Direction newton{-(d.h22 * d.g1 - d.h12 * d.g2) / det,
                               -(d.h11 * d.g2 - d.h12 * d.g1) / det, 0.0};
        if (feasible(newton)) return {newton.d1, newton.d2, 1.0};
    }
    Direction best;
    const std::array<std::array<double, 2>, 4> edges = {
        {{0.0, 1.0}, {1.0, 0.0}, {1.0, -1.0}, {d.g1, d.g2}}};
    for (const auto& [e1, e2] : edges) {
        const Direction s = along(d, e1, e2);
        if (feasible(s) && s.gain > best.gain) best = s;
    }
    return best;
}

Kappa fit_on_triangle(std::span<const double> ibd1, std::span<const double> ibd2,
                      const Kappa& start, double start_value) {
    double k1 = start[1], k2 = start[2];
    double here = start_value;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        const Direction d = best_direction(derivatives(ibd1, ibd2, kappa_at(k1, k2)), k1, k2);
        if (d.gain <= 0.0) break;
        // The longest step that stays in the triangle, and which edge stops it.
        double reach = 1.0;
        int edge = -1;
        if (d.d1 < 0.0 && k1 / -d.d1 < reach) reach = k1 / -d.d1, edge = 1;
        if (d.d2 < 0.0 && k2 / -d.d2 < reach) reach = k2 / -d.d2, edge = 2;
        if (d.d1 + d.d2 > 0.0 && (1.0 - k1 - k2) / (d.d1 + d.d2) < reach) {
            reach = (1.0 - k1 - k2) / (d.d1 + d.d2), edge = 0;
        }
        bool moved = false;
        for (int halving = 0; halving < kMaxHalvings && !moved; ++halving, reach *= 0.5) {
            double n1 = k1 + reach * d.d1, n2 = k2 + reach * d.d2;
            if (halving == 0 && edge == 1) n1 = 0.0;
            if (halving == 0 && edge == 2) n2 = 0.0;
            if (halving == 0 && edge == 0) n2 = 1.0 - n1;
            n1 = std::clamp(n1, 0.0, 1.0);
            n2 = std::clamp(n2, 0.0, 1.0 - n1);
            const double there = log_likelihood(ibd1, ibd2, kappa_at(n1, n2));
            if (there >= here) {
                moved = true;
                const double gain = there - here;
                k1 = n1, k2 = n2, here = there;
                if (gain < kConverged * (1.0 + std::abs(here)) && edge == -1)
                    step = kMaxNewtonSteps;
            }
        }
        if (!moved) break;
    }
    return kappa_at(k1, k2);
}

Kappa on_curve(double t) { return {t * t, 2.0 * t * (1.0 - t), (1.0 - t) * (1.0 - t)}; }

// The slope and curvature in t of the log-likelihood along the curve, whose term at a marker
// is the quadratic t^2 + 2t(1 - t) ibd1 + (1 - t)^2 ibd2.
std::array<double, 2> curve_slope(std::span<const double> ibd1, std::span<const double> ibd2,
                                  double t) {
    double slope = 0.0, curvature = 0.0;
    for (std::size_t m = 0; m < ibd1.size(); ++m) {
        const double a = 1.0 - 2.0 * ibd1[m] + ibd2[m];
        const double b = 2.0 * (ibd1[m] - ibd2[m]);
        const double inverse = 1.0 / ((a * t + b) * t + ibd2[m]);
        const double first = (2.0 * a * t + b) * inverse;
        slope += first;
        curvature += 2.0 * a * inverse - first * first;
    }
    return {slope, curvature};
}

Kappa fit_on_curve(std::span<const double> ibd1, std::span<const double> ibd2) {
    // The grid finds the hill of the highest maximum; the likelihood need not have one only.
    std::array<Kappa, kCurveGrid + 1> grid;
    for (int i = 0; i <= kCurveGrid; ++i) grid[i] = on_curve(static_cast<double>(i) / kCurveGrid);
    std::array<double, kCurveGrid + 1> values;
    log_likelihoods(ibd1, ibd2, grid, values);
    const int best =
        static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
    const double best_value = values[best];
    double t = static_cast<double>(best) / kCurveGrid;
    // At an end of the curve that the slope leans against, the maximum is that end.
    if (best == 0 || best == kCurveGrid) {
        const double slope = curve_slope(ibd1, ibd2, t)[0];
        if ((best == 0 && slope <= 0.0) || (best == kCurveGrid && slope >= 0.0)) {
            return on_curve(t);
        }
    }
    // Newton's method in t, kept within the bracket around the best point of the grid by
    // bisection, which the slope's sign narrows.
    double lo = std::max(0, best - 1) / static_cast<double>(kCurveGrid);
    double hi = std::min(kCurveGrid, best + 1) / static_cast<double>(kCurveGrid);
    for (int step = 0; step < kCurveSteps && hi - lo > kCurveTolerance; ++step) {
        const auto [slope, curvature] = curve_slope(ibd1, ibd2, t);
        if (!std::isfinite(slope)) break;
        (slope > 0.0 ? lo : hi) = t;
        const double newton = curvature < 0.0 ? t - slope / curvature : -1.0;
        const double next = newton > lo && newton < hi ? newton : 0.5 * (lo + hi);
        if (std::abs(next - t) < kCurveTolerance) {
            t = next;
            break;
        }
        t = next;
    }
    const Kappa fit = on_curve(t);
    return log_likelihood(ibd1, ibd2, fit) >= best_value
               ? fit
               : on_curve(static_cast<double>(best) / kCurveGrid);
}

}  // namespace

void log_likelihoods(std::span<const double> ibd1, std::span<const double> ibd2,
                     std::span<const Kappa> kappas, std::span<double> values) {
    for (std::size_t from = 0; from < kappas.size(); from += kTogether) {
        const std::size_t count = std::min(kTogether, kappas.size() - from);
        std::array<double, kTogether> product;
        std::array<long, kTogether> exponent{};
        product.fill(1.0);
        const auto term = [&](std::size_t j, std::size_t m) {
            const Kappa& k = kappas[from + j];
            return k[0] + k[1] * ibd1[m] + k[2] * ibd2[m];
        };
        std::size_t m = 0;
        // Four terms a product, multiplied pairwise, and several kappas side by side keep the
        // chains of dependent steps short.
        for (; m + kTermsPerProduct <= ibd1.size(); m += kTermsPerProduct) {
            for (std::size_t j = 0; j < count; ++j) {
                product[j] *= (term(j, m) * term(j, m + 1)) * (term(j, m + 2) * term(j, m + 3));
                take_exponent(product[j], exponent[j]);
            }
        }
        for (std::size_t j = 0; j < count; ++j) {
            for (std::size_t r = m; r < ibd1.size(); ++r) product[j] *= term(j, r);
            values[from + j] =
                product[j] == 0.0
                    ? -std::numeric_limits<double>::infinity()
                    : std::log(product[j]) + static_cast<double>(exponent[j]) * std::log(2.0);
        }
    }
}

double log_product(std::span<const double> terms) {
    double product = 1.0;
    long exponent = 0;
    std::size_t m = 0;
    for (; m + kTermsPerProduct <= terms.size(); m += kTermsPerProduct) {
        product *= (terms[m] * terms[m + 1]) * (terms[m + 2] * terms[m + 3]);
        take_exponent(product, exponent);
    }
    for (; m < terms.size(); ++m) product *= terms[m];
    return product == 0.0 ? -std::numeric_limits<double>::infinity()
                          : std::log(product) + static_cast<double>(exponent) * std::log(2.0);
}

double log_likelihood(std::span<const double> ibd1, std::span<const double> ibd2,
                      const Kappa& kappa) {
    double value = 0.0;
    log_likelihoods(ibd1, ibd2, std::span(&kappa, 1), std::span(&value, 1));
    return value;
}

Kappa fit_kappa(std::span<const double> ibd1, std::span<const double> ibd2, const Kappa& start,
                double start_value) {
    const Kappa best = fit_on_triangle(ibd1, ibd2, start, start_value);
    return possible(best) ? best : fit_on_curve(ibd1, ibd2);
}

}  // namespace duocheck

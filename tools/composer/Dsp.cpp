// Reproducible elementary functions; see Dsp.h. Range reduction to a small interval, then a
// Taylor polynomial long enough for double precision there.
#include "tools/composer/Dsp.h"

#include <cmath>

namespace composer::dsp {

namespace {

// sin on [-pi/2, pi/2].
double sineKernel(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 11; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

} // namespace

double sine(double x) {
    // Reduce to [-pi, pi]; nearbyint and the products are exact enough for the arguments used here
    // (well under 1e6 radians).
    double r = x - kTwoPi * std::nearbyint(x / kTwoPi);
    if (r > kPi / 2)
        r = kPi - r;
    else if (r < -kPi / 2)
        r = -kPi - r;
    return sineKernel(r);
}

double cosine(double x) {
    return sine(x + kPi / 2);
}

double exponent(double x) {
    if (x < -700.0)
        return 0.0;
    if (x > 700.0)
        x = 700.0;
    const double k = std::nearbyint(x / kLn2);
    const double r = x - k * kLn2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double logarithm(double x) {
    int e = 0;
    const double m = std::frexp(x, &e); // x = m * 2^e, m in [0.5, 1)
    // ln m = 2 atanh((m - 1) / (m + 1)), with |z| <= 1/3.
    const double z = (m - 1.0) / (m + 1.0), z2 = z * z;
    double term = z, sum = 0.0;
    for (int n = 0; n < 30; ++n) {
        sum += term / (2 * n + 1);
        term *= z2;
    }
    return 2.0 * sum + e * kLn2;
}

double log2(double x) {
    return logarithm(x) / kLn2;
}

double pow2(double x) {
    return exponent(x * kLn2);
}

double hyperbolicTangent(double x) {
    if (x > 20.0)
        return 1.0;
    if (x < -20.0)
        return -1.0;
    const double e = exponent(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

double tangent(double x) {
    return sine(x) / cosine(x);
}

double clamp(double x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace composer::dsp

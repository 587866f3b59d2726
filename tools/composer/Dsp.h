// Reproducible maths for the sample synthesis: sine, exponent, logarithm and the like built from
// IEEE additions, multiplications and divisions only, so the module's bytes do not depend on the
// C library's transcendental functions. Accurate to about 1e-12, which is far below one 16-bit
// step; not meant for anything but the composer.
#pragma once

namespace composer::dsp {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kLn2 = 0.69314718055994530942;

double sine(double x);
double cosine(double x);
// e^x; clamps to 0 below -700 and to a large finite value above 700.
double exponent(double x);
// Natural logarithm of x > 0.
double logarithm(double x);
double log2(double x);
double pow2(double x);
double hyperbolicTangent(double x);
// tan(x) for |x| < pi/2, as the filters need it.
double tangent(double x);
double clamp(double x, double lo, double hi);

} // namespace composer::dsp

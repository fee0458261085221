// Intervals for the figures the benchmarks print: the mean of repeated runs
// with its 95% interval (Student's t), and the ratio of two such means with
// its interval (the two logarithms' standard errors added, Welch's degrees of
// freedom). A ratio is printed as "1.123 [1.101, 1.146]".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace benchsupport {

struct Interval {
    double value = 0;
    double low = 0;
    double high = 0;
    int n = 0;
    bool valid() const { return n > 0 && std::isfinite(value); }
};

// The 97.5% point of Student's t with df degrees of freedom.
inline double TQuantile975(double df) {
    static const double kTable[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                    2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                    2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                    2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
    if (!(df >= 1)) return kTable[0];
    if (df >= 30) return df >= 120 ? 1.960 : 2.042 - (df - 30) * (2.042 - 1.980) / 90.0;
    const int i = int(df);
    const double frac = df - i;
    const double a = kTable[i - 1];
    const double b = i < 30 ? kTable[i] : 2.042;
    return a + (b - a) * frac;
}

// The mean of n runs with standard deviation sd.
inline Interval MeanInterval(double mean, double sd, int n) {
    Interval r;
    r.value = mean;
    r.n = n;
    const double half = n > 1 ? TQuantile975(n - 1) * sd / std::sqrt(double(n)) : 0.0;
    r.low = mean - half;
    r.high = mean + half;
    return r;
}

inline Interval MeanInterval(const std::vector<double>& v) {
    if (v.empty()) return {};
    double sum = 0;
    for (double x : v) sum += x;
    const double mean = sum / double(v.size());
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    const double sd = v.size() > 1 ? std::sqrt(ss / double(v.size() - 1)) : 0.0;
    return MeanInterval(mean, sd, int(v.size()));
}

// a / b for two means of independent runs.
inline Interval RatioInterval(double meanA, double sdA, int nA, double meanB, double sdB, int nB) {
    Interval r;
    if (meanA <= 0 || meanB <= 0 || nA < 1 || nB < 1) return r;
    r.value = meanA / meanB;
    r.n = std::min(nA, nB);
    const double va = nA > 1 ? (sdA / meanA) * (sdA / meanA) / nA : 0.0;
    const double vb = nB > 1 ? (sdB / meanB) * (sdB / meanB) / nB : 0.0;
    const double se = std::sqrt(va + vb);
    double df = 1;
    const double denominator =
        (nA > 1 ? va * va / (nA - 1) : 0.0) + (nB > 1 ? vb * vb / (nB - 1) : 0.0);
    if (denominator > 0) df = (va + vb) * (va + vb) / denominator;
    const double t = TQuantile975(df);
    r.low = r.value * std::exp(-t * se);
    r.high = r.value * std::exp(t * se);
    return r;
}

inline Interval RatioInterval(const Interval& a, double sdA, const Interval& b, double sdB) {
    return RatioInterval(a.value, sdA, a.n, b.value, sdB, b.n);
}

// "1.123 [1.101, 1.146]" with the given printf precision.
inline std::string Format(const Interval& i, int digits = 3) {
    if (!i.valid()) return "n/a";
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f, %.*f]", digits, i.value, digits, i.low, digits,
                  i.high);
    return text;
}

}  // namespace benchsupport

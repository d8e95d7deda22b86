/*
 * Measures how much of a signal is left once the expected frequencies are taken out. One pass over
 * the samples builds the normal equations, elimination and back substitution solve them, and a
 * second pass compares the signal with the fit.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

constexpr double chordPi = 3.14159265358979323846;

// Energy left after a least-squares fit of sines at the expected frequencies, relative to
// the signal's energy, in dB.
inline double chordResidual (const std::vector<float>& x, size_t from, size_t to, double sr, const std::vector<double>& frequencies)
{
    // A cosine and a sine together match a partial of any phase and level, so three frequencies
    // give 6 unknowns and a 6 by 6 matrix.
    const size_t basisCount = 2 * frequencies.size();
    std::vector<double> normal (basisCount * basisCount, 0.0), rhs (basisCount, 0.0), basis (basisCount);
    for (size_t i = from; i < to; ++i)
    {
        for (size_t f = 0; f < frequencies.size(); ++f)
        {
            const double phase = 2.0 * chordPi * frequencies[f] * (double) i / sr;
            basis[2 * f] = std::cos (phase);
            basis[2 * f + 1] = std::sin (phase);
        }
        for (size_t a = 0; a < basisCount; ++a)
        {
            rhs[a] += basis[a] * x[i];
            for (size_t b = 0; b < basisCount; ++b)
                normal[a * basisCount + b] += basis[a] * basis[b];
        }
    }
    // Gaussian elimination; the system is small and well conditioned.
    for (size_t c = 0; c < basisCount; ++c)
        for (size_t r = c + 1; r < basisCount; ++r)
        {
            // Rows are not swapped, so the frequencies must differ and be above 0: a repeated one
            // makes a later pivot vanish.
            const double m = normal[r * basisCount + c] / normal[c * basisCount + c];
            for (size_t k = c; k < basisCount; ++k)
                normal[r * basisCount + k] -= m * normal[c * basisCount + k];
            rhs[r] -= m * rhs[c];
        }
    std::vector<double> coefficient (basisCount);
    for (size_t c = basisCount; c-- > 0;)
    {
        double v = rhs[c];
        for (size_t k = c + 1; k < basisCount; ++k)
            v -= normal[c * basisCount + k] * coefficient[k];
        coefficient[c] = v / normal[c * basisCount + c];
    }
    double residual = 0.0, total = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        double fit = 0.0;
        for (size_t f = 0; f < frequencies.size(); ++f)
        {
            const double phase = 2.0 * chordPi * frequencies[f] * (double) i / sr;
            fit += coefficient[2 * f] * std::cos (phase) + coefficient[2 * f + 1] * std::sin (phase);
        }
        residual += (x[i] - fit) * (x[i] - fit);
        total += (double) x[i] * x[i];
    }
    // The floor keeps the logarithm finite for a perfect fit. A hundredth of the energy left over
    // gives -20 dB.
    return 10.0 * std::log10 (std::max (residual, 1e-30) / total);
}

#include "HalfBand.h"

#include "engine/KaiserWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double keptBandHz = 20000.0;
constexpr double attenuationDb = 80.0;

// out[m] = sum over i of taps[i] * x[m + i], for m in [0, count): four outputs at a time, each
// four summed in a vector over all the taps, so that they are written once rather than once a
// tap (a call makes few outputs: a 64-sample block gives 16 at the last halving).
inline void convolve (const float* __restrict taps, int length, const float* __restrict x, int count, float* __restrict out) noexcept
{
    using Float4 = float __attribute__ ((vector_size (16)));
    int m = 0;
    for (; m + 4 <= count; m += 4)
    {
        Float4 sum {};
        for (int i = 0; i < length; ++i)
        {
            Float4 window;
            __builtin_memcpy (&window, x + m + i, sizeof (window));
            sum += taps[i] * window;
        }
        __builtin_memcpy (out + m, &sum, sizeof (sum));
    }
    for (; m < count; ++m)
    {
        float sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += taps[i] * x[m + i];
        out[m] = sum;
    }
}
} // namespace

// A Kaiser-windowed half-band sinc, as short as the band's edges allow: the transition runs from
// 20 kHz to the halved rate less 20 kHz, which is symmetric about a quarter of the higher rate,
// as a half-band filter's must be.
HalfBandDesign::HalfBandDesign (double higherRate)
{
    const double transition = std::max (0.01, (higherRate / 2.0 - 2.0 * keptBandHz) / higherRate);
    const double beta = 0.1102 * (attenuationDb - 8.7);
    const double length = (attenuationDb - 8.0) / (2.285 * 2.0 * pi * transition) + 1.0;
    const int k = std::max (1, (int) std::ceil ((length - 3.0) / 4.0));
    const int centre = 2 * k + 1;
    sideTaps.resize ((size_t) centre + 1);
    double sum = 0.0;
    for (int i = 0; i <= centre; ++i)
    {
        const int d = 2 * i - centre;  // odd distances from the centre
        const double x = (double) d / centre;
        const double window = kaiserWindow (x, beta);
        const double tap = std::sin (0.5 * pi * d) / (pi * d) * window;
        sideTaps[(size_t) i] = (float) tap;
        sum += tap;
    }
    // Exactly one half beside the centre's one half: a steady level passes unchanged.
    for (auto& tap : sideTaps)
        tap = (float) (tap * 0.5 / sum);
}

void RateHalver::prepare (const HalfBandDesign& design, int maxInput)
{
    taps = design.sideTaps;
    history = (int) taps.size();
    centreLag = (int) taps.size() / 2;
    evens.assign ((size_t) (history + maxInput / 2 + 1), 0.0f);
    odds.assign ((size_t) (history + maxInput / 2 + 1), 0.0f);
    reset();
}

void RateHalver::reset() noexcept
{
    std::fill (evens.begin(), evens.end(), 0.0f);
    std::fill (odds.begin(), odds.end(), 0.0f);
    odd = false;
}

// The input is parted into its even- and odd-numbered samples; each output is then the side
// taps over the evens that end with its own, and the centre tap on the odd half a filter back.
int RateHalver::process (const float* input, int count, float* output) noexcept
{
    const int length = (int) taps.size();
    // An odd sample first comes before the first even one: each even then has one more odd before it.
    const int oddFirst = odd ? 1 : 0;
    const int newEvens = (count - oddFirst + 1) / 2, newOdds = count - newEvens;
    const float* firstEven = input + oddFirst;
    const float* firstOdd = input + 1 - oddFirst;
    for (int i = 0; i < newEvens; ++i)
        evens[(size_t) (history + i)] = firstEven[2 * i];
    for (int i = 0; i < newOdds; ++i)
        odds[(size_t) (history + i)] = firstOdd[2 * i];
    odd = odd != (count % 2 == 1);
    convolve (taps.data(), length, evens.data() + history + 1 - length, newEvens, output);
    const float* centre = odds.data() + history + oddFirst - centreLag;
    for (int m = 0; m < newEvens; ++m)
        output[m] += 0.5f * centre[m];
    std::copy (evens.begin() + newEvens, evens.begin() + newEvens + history, evens.begin());
    std::copy (odds.begin() + newOdds, odds.begin() + newOdds + history, odds.begin());
    return newEvens;
}

void RateDoubler::prepare (const HalfBandDesign& design, int maxInput)
{
    taps = design.sideTaps;
    for (auto& tap : taps)
        tap *= 2.0f;  // the zeros between the inputs take half the level
    history = (int) taps.size();
    inputs.assign ((size_t) (history + maxInput), 0.0f);
    filtered.assign ((size_t) maxInput, 0.0f);
    reset();
}

void RateDoubler::reset() noexcept
{
    std::fill (inputs.begin(), inputs.end(), 0.0f);
}

// Each input gives the side taps over the inputs that end with it, then the centre tap's (its
// input half a filter back).
void RateDoubler::process (const float* input, int count, float* output) noexcept
{
    const int length = (int) taps.size();
    const int centreLag = length / 2 - 1;
    std::copy (input, input + count, inputs.begin() + history);
    convolve (taps.data(), length, inputs.data() + history + 1 - length, count, filtered.data());
    const float* centre = inputs.data() + history - centreLag;
    for (int p = 0; p < count; ++p)
    {
        output[2 * p] = filtered[(size_t) p];
        output[2 * p + 1] = centre[p];
    }
    std::copy (inputs.begin() + count, inputs.begin() + count + history, inputs.begin());
}

#include "TailOnset.h"

#include "LinearPrediction.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// A bin's power counts as new when it grew by more than this since the previous frame: frames
// overlap so much that a note entering the window grows its bins only a little per frame.
constexpr double newPowerGrowth = 1.3;
// Holding back, only bins that more than doubled: a ringing partial that beats a little keeps
// its level.
constexpr double heldPowerGrowth = 2.0;
// The predictor's error must rise this many times over its level at the end of the fit.
constexpr double errorRise = 100.0;
// That level is taken over the last eighth of the fit.
constexpr int fitTailParts = 8;
// And jump this many times over its level in the five windows before.
constexpr double localJump = 10.0;
constexpr int windowsBefore = 5;
// A tail this far below what follows it is silence: a sound starting there is not on a tail.
constexpr double leastTailShare = 1.0e-3;
} // namespace

double newEnergyShare (const std::complex<float>* bins, const std::vector<std::complex<float>>& previous, int used) noexcept
{
    // This runs on every frame, so it reads every fourth bin: a partial's main lobe spans four.
    float total = 0.0f, fresh = 0.0f;
    for (int k = 0; k < used; k += 4)
    {
        const std::complex<float> a = bins[k], b = previous[(size_t) k];
        const float now = a.real() * a.real() + a.imag() * a.imag();
        const float before = b.real() * b.real() + b.imag() * b.imag();
        total += now;
        fresh += now > (float) newPowerGrowth * before ? now - before : 0.0f;
    }
    return total > 0.0f ? (double) (fresh / total) : 0.0;
}

void holdBackNewEnergy (std::complex<float>* bins, const std::vector<std::complex<float>>& previous, int used) noexcept
{
    for (int k = 0; k < used; ++k)
    {
        const float now = std::norm (bins[k]), before = std::norm (previous[(size_t) k]);
        if (now > heldPowerGrowth * before)
            bins[k] *= std::sqrt (before / now);
    }
}

int firstUnpredicted (const float* ring, std::int64_t mask, std::int64_t first, int fitFrom, int searchFrom, int searchTo,
                      int step, int window, float* samples, float* errors) noexcept
{
    // The stretch read every `step` samples, from fitFrom on.
    const int count = (searchTo - fitFrom) / step + window;
    for (int j = 0; j < count; ++j)
        samples[j] = ring[(std::uint64_t) (first + fitFrom + (std::int64_t) j * step) & (std::uint64_t) mask];
    const int fitLength = (searchFrom - fitFrom) / step;
    if (fitLength <= 4 * predictorOrder || window < 1 || fitLength + window > count)
        return -1;
    const int baseFrom = std::max (predictorOrder, fitLength - fitLength / fitTailParts);
    double tail = 0.0, after = 0.0;
    for (int j = baseFrom; j < fitLength; ++j)
        tail += (double) samples[j] * samples[j];
    for (int j = fitLength; j < count; ++j)
        after += (double) samples[j] * samples[j];
    if (tail / (fitLength - baseFrom) < leastTailShare * after / (count - fitLength))
        return -1;

    // Tapered, so the fit does not depend on where the stretch happens to be cut. The taper's
    // cosine is turned by a rotation rather than computed afresh for every sample.
    const std::complex<double> turn = std::polar (1.0, twoPi / fitLength);
    std::complex<double> phase = std::polar (1.0, 0.5 * twoPi / fitLength);
    for (int j = 0; j < fitLength; ++j, phase *= turn)
        errors[j] = samples[j] * (float) (0.5 - 0.5 * phase.real());
    PredictorCoefficients coefficients;
    if (! fitPredictor (errors, fitLength, coefficients))
        return -1;

    for (int j = baseFrom; j < count; ++j)
        errors[j] = (float) predictionError (samples, j, coefficients);
    double base = 0.0;
    for (int j = baseFrom; j < fitLength; ++j)
        base += errors[j];
    const double threshold = errorRise * base / (fitLength - baseFrom);

    // A sound starting makes the error jump; partials that drift from the fit (a glide, a wide
    // vibrato) make it grow smoothly, and are not taken for one.
    double sum = 0.0, before = 0.0;
    for (int j = fitLength - (windowsBefore + 1) * window; j < fitLength - window; ++j)
        before += errors[std::max (j, baseFrom)];
    for (int j = fitLength; j < count; ++j)
    {
        sum += errors[j];
        if (j - fitLength >= window)
        {
            sum -= errors[j - window];
            before += errors[j - window] - errors[std::max (baseFrom, j - (windowsBefore + 1) * window)];
        }
        if (j - fitLength + 1 >= window && sum > threshold * window && sum * windowsBefore > localJump * before)
        {
            // The window's first sample above the level is where the sound starts.
            int start = j - window + 1;
            while (start < j && errors[start] <= threshold)
                ++start;
            return fitFrom + start * step;
        }
    }
    return -1;
}

#include "RepeatTone.h"

#include "FirstOrderBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The cutoffs the lane's ends approach from flat: the low-pass opens up to here, the high-pass
// starts from here.
constexpr float openHz = 16000.0f, lowestHz = 20.0f;
// Over the first tenth of either side the filter fades in from flat, so the step from exactly
// flat to the nearest drawn value is inaudible.
constexpr float fadeInSpan = 0.1f;

float geometric (float from, float to, float amount) noexcept
{
    return from * std::pow (to / from, amount);
}

void addTo (float* destination, Float4 values) noexcept
{
    Float4 sum;
    std::memcpy (&sum, destination, sizeof (sum));
    sum += values;
    std::memcpy (destination, &sum, sizeof (sum));
}

// Denormals would cost more than the filter once a tail has died away.
void flushDenormals (FirstOrderState& state) noexcept
{
    constexpr float tiny = 1.0e-15f;
    if (std::abs (state.y1) < tiny && std::abs (state.x1) < tiny)
        state = {};
}
} // namespace

float toneCutoffHz (float tone) noexcept
{
    if (isFlat (tone) || ! std::isfinite (tone))
        return 0.0f;
    const float amount = std::min (std::abs (tone), 1.0f);
    return tone < 0.0f ? geometric (openHz, darkestHz, amount) : geometric (lowestHz, thinnestHz, amount);
}

float toneForCutoff (float hz, bool thin) noexcept
{
    const float from = thin ? lowestHz : openHz, to = thin ? thinnestHz : darkestHz;
    const float amount = std::log (std::max (hz, 1.0f) / from) / std::log (to / from);
    const float clamped = std::clamp (amount, 0.0f, 1.0f);
    return thin ? clamped : -clamped;
}

// direct * x + smoothed * s, with s the one-pole smoother s += g (x - s): as one section,
// b0 = direct + smoothed g, b1 = -direct (1 - g), and the pole at 1 - g.
ToneSetting toneSetting (float tone, double sampleRate, double pitchRatio) noexcept
{
    if (isFlat (tone) || ! std::isfinite (tone))
        return {};
    const double hz = std::min ((double) toneCutoffHz (tone) / pitchRatio, 0.45 * sampleRate);
    const auto g = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * hz / sampleRate));
    const float weight = std::min (1.0f, std::abs (tone) / fadeInSpan);
    const float direct = tone < 0.0f ? 1.0f - weight : 1.0f;
    const float smoothed = tone < 0.0f ? weight : -weight;
    return { direct + smoothed * g, -direct * (1.0f - g), -(1.0f - g) };
}

void applyTone (float* samples, int length, FirstOrderState& state, ToneSetting from, ToneSetting to, const float* ramp) noexcept
{
    if (from == to)
        processFirstOrderBlock (to, state, samples, length);
    else
        for (int m = 0; m < length; ++m)
        {
            const float r = ramp[m];
            const ToneSetting now { from.b0 + (to.b0 - from.b0) * r, from.b1 + (to.b1 - from.b1) * r, from.a1 + (to.a1 - from.a1) * r };
            samples[m] = processFirstOrder (now, state, samples[m]);
        }
    flushDenormals (state);
}

void addSteadyTone (float* chain, const float* gains, float scale, int length, FirstOrderState& state, ToneSetting setting,
                    float* own, float ownGain, float* other, float otherGain) noexcept
{
    const FirstOrderBlock block (setting);
    const Float4 scales = splat (scale), ownGains = splat (ownGain), otherGains = splat (otherGain);
    float x1 = state.x1, y1 = state.y1;
    int m = 0;
    for (; m + 4 <= length; m += 4)
    {
        Float4 x, g;
        std::memcpy (&x, chain + m, sizeof (x));
        std::memcpy (&g, gains + m, sizeof (g));
        x *= g;
        std::memcpy (chain + m, &x, sizeof (x));
        const Float4 y = block.process (scales * x, x1, y1);
        addTo (own + m, y * ownGains);
        if (other != nullptr)
            addTo (other + m, y * otherGains);
    }
    state = { x1, y1 };
    for (; m < length; ++m)
    {
        const float y = processFirstOrder (setting, state, (chain[m] *= gains[m]) * scale);
        own[m] += y * ownGain;
        if (other != nullptr)
            other[m] += y * otherGain;
    }
    flushDenormals (state);
}

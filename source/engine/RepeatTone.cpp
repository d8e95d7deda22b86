#include "RepeatTone.h"

#include <algorithm>
#include <cmath>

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

ToneSetting toneSetting (float tone, double sampleRate, double pitchRatio) noexcept
{
    if (isFlat (tone) || ! std::isfinite (tone))
        return {};
    const double hz = std::min ((double) toneCutoffHz (tone) / pitchRatio, 0.45 * sampleRate);
    const auto coefficient = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * hz / sampleRate));
    const float weight = std::min (1.0f, std::abs (tone) / fadeInSpan);
    if (tone < 0.0f)
        return { coefficient, 1.0f - weight, weight };
    return { coefficient, 1.0f, -weight };
}

void applyTone (float* samples, int length, float& state, ToneSetting from, ToneSetting to, const float* ramp) noexcept
{
    // A flat end has no cutoff of its own: it glides at the other end's.
    if (from.smoothed == 0.0f)
        from.coefficient = to.coefficient;
    if (to.smoothed == 0.0f)
        to.coefficient = from.coefficient;

    float s = state;
    if (from.coefficient == to.coefficient && from.direct == to.direct && from.smoothed == to.smoothed)
    {
        for (int m = 0; m < length; ++m)
        {
            s += to.coefficient * (samples[m] - s);
            samples[m] = to.direct * samples[m] + to.smoothed * s;
        }
    }
    else
    {
        for (int m = 0; m < length; ++m)
        {
            const float r = ramp[m];
            const float coefficient = from.coefficient + (to.coefficient - from.coefficient) * r;
            s += coefficient * (samples[m] - s);
            samples[m] = (from.direct + (to.direct - from.direct) * r) * samples[m]
                       + (from.smoothed + (to.smoothed - from.smoothed) * r) * s;
        }
    }
    // Denormals would cost more than the filter once a tail has died away.
    state = std::abs (s) < 1.0e-15f ? 0.0f : s;
}

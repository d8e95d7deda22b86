#include "Ducker.h"

#include <algorithm>
#include <cmath>

void Ducker::prepare (double sampleRate)
{
    attack = (float) (1.0 - std::exp (-1.0 / (0.001 * sampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (0.03 * sampleRate)));
    recovery = (float) (1.0 - std::exp (-1.0 / (0.15 * sampleRate)));
    envelope = 0.0f;
    reduction = 0.0f;
}

void Ducker::process (const float* const* dry, float* const* wet, int numChannels, int numSamples, float amount) noexcept
{
    constexpr float floorDb = 36.0f;
    constexpr float audibleDb = 0.001f;

    for (int m = 0; m < numSamples; ++m)
    {
        // A non-finite dry sample would stick in the envelope for good: it counts as silence.
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            if (std::isfinite (dry[c][m]))
                peak = std::max (peak, std::abs (dry[c][m]));

        envelope += (peak - envelope) * (peak > envelope ? attack : release);
        // At zero amount the envelope still follows, but its level is not needed.
        const float target = amount > 0.0f
                                 ? amount * std::clamp (20.0f * std::log10 (envelope + 1.0e-9f) + floorDb, 0.0f, floorDb)
                                 : 0.0f;
        reduction += (target - reduction) * (target > reduction ? attack : recovery);

        // Below a thousandth of a decibel the repeats pass bit for bit.
        if (reduction > audibleDb)
        {
            const float gain = std::pow (10.0f, -reduction / 20.0f);
            for (int c = 0; c < numChannels; ++c)
                wet[c][m] *= gain;
        }
    }
}

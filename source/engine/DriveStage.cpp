/*
 * Saturates up to two channels in place with a biased tanh, computed as the slope of ln cosh
 * between neighbouring inputs to reduce aliasing. The result is level-compensated, DC-blocked and
 * blended with the input. Each channel's memories and the last amount carry over, so the next
 * block continues from them.
 */
#include "DriveStage.h"

#include <algorithm>
#include <cmath>

namespace
{
// ln cosh v, written so it never overflows.
float logCosh (float v) noexcept
{
    const float a = std::abs (v);
    return a + std::log1p (std::exp (-2.0f * a)) - 0.69314718056f;
}

struct DriveShape
{
    float gain, bias, biasTanh, compensation, wetness;
};

DriveShape shapeFor (float t) noexcept
{
    const float gain = std::pow (10.0f, 24.0f * t / 20.0f);
    const float bias = 0.2f * t;
    // The compensation maps an input of 0.25 back to 0.25 when bias is ignored. Wetness reaches 1
    // at t = 0.05, so the effect fades in from an untouched signal.
    return { gain, bias, std::tanh (bias), 0.25f / std::tanh (0.25f * gain), std::min (20.0f * t, 1.0f) };
}
} // namespace

void DriveStage::prepare (double sampleRate)
{
    pole = (float) std::exp (-2.0 * 3.14159265358979323846 * 10.0 / sampleRate);
    state = {};
    previousAmount = 0.0f;
}

void DriveStage::process (float* const* channels, int numChannels, int numSamples, float amount) noexcept
{
    const float start = previousAmount;
    // Both ends must be zero to skip: a block that ends at zero still has to ramp down.
    if (amount <= 0.0f && start <= 0.0f)
        return;

    // While the stage was off its memories stood still, so they no longer match the signal.
    if (start <= 0.0f)
        state = {};
    previousAmount = amount;

    const bool ramping = amount != start;
    const DriveShape steady = shapeFor (amount);

    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        auto& s = state[(size_t) c];
        float* x = channels[c];

        for (int m = 0; m < numSamples; ++m)
        {
            const float t = start + (amount - start) * (float) (m + 1) / (float) numSamples;
            const DriveShape shape = ramping ? shapeFor (t) : steady;

            const float u = shape.gain * x[m] + shape.bias;
            const float difference = u - s.previousInput;
            const float antiderivative = logCosh (u);
            // For nearly equal inputs the quotient would be rounding noise or 0 / 0, so tanh at
            // their midpoint stands in for it.
            const float w = std::abs (difference) > 0.0001f ? (antiderivative - s.previousLogCosh) / difference
                                                            : std::tanh (0.5f * (u + s.previousInput));
            s.previousInput = u;
            s.previousLogCosh = antiderivative;

            // Removing tanh (bias) brings a steady zero input back to zero.
            const float v = (w - shape.biasTanh) * shape.compensation;
            const float y = pole * s.previousOutput + v - s.previousShaped;
            s.previousOutput = y;
            s.previousShaped = v;

            x[m] += (y - x[m]) * shape.wetness;
        }
    }
}

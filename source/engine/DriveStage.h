#pragma once

#include <array>

// Harmonic saturation of the whole wet signal: up to +24 dB into an anti-aliased tanh with
// a small bias for even harmonics, level-compensated and DC-blocked. Ramps over each block.
class DriveStage
{
public:
    void prepare (double sampleRate);
    void process (float* const* channels, int numChannels, int numSamples, float amount) noexcept;

private:
    struct ChannelState
    {
        float previousInput = 0.0f;   // last u, for the antiderivative difference
        float previousLogCosh = 0.0f; // ln cosh of the last u, so each sample needs only one
        float previousShaped = 0.0f;  // last v, DC-blocker input memory
        float previousOutput = 0.0f;  // last y, DC-blocker output memory
    };

    std::array<ChannelState, 2> state {};
    float previousAmount = 0.0f;
    float pole = 0.999f;
};

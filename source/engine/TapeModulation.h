#pragma once

#include "Biquad.h"
#include "CharacterProfile.h"

#include <array>
#include <cstdint>

// Wow, flutter and level wobble of the Tape mode: two sines and filtered noise make a speed
// deviation; its leaky integral offsets the read position, and it also wobbles the level.
class TapeModulation
{
public:
    struct Step
    {
        double delayOffset = 0.0;  // samples
        float gain = 1.0f;
    };

    void reset();
    // Scales the noise so its filtered RMS equals the profile's modNoise.
    void measureNormaliser (const CharacterProfile& tape, double sampleRate);
    Step next (const CharacterProfile& profile, double sampleRate) noexcept;
    // The next `length` steps at once: read offsets in samples and level gains.
    void render (const CharacterProfile& profile, double sampleRate, double* offsets, float* gains, int length) noexcept;

    float noiseNormaliser() const { return normaliser; }

    static constexpr uint32_t engineSeed = 2654435769u;
    static constexpr uint32_t measurementSeed = 305419896u;

private:
    void resyncOscillators (const CharacterProfile& profile, double sampleRate) noexcept;

    double phase = 0.0;
    // The two sines run as rotating phasors, recomputed exactly from the phase every
    // `resyncInterval` samples so rounding never accumulates.
    static constexpr int resyncInterval = 256;
    int samplesSinceResync = resyncInterval;
    double firstRe = 1.0, firstIm = 0.0, secondRe = 1.0, secondIm = 0.0;
    double stepRe = 1.0, stepIm = 0.0, doubleStepRe = 1.0, doubleStepIm = 0.0;
    double integrator = 0.0;
    uint32_t noiseState = engineSeed;
    std::array<BiquadState<float>, 3> noiseMemory {};
    float normaliser = 1.0f;
};

inline uint32_t xorshift32 (uint32_t state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

#pragma once

#include "Biquad.h"

#include <array>
#include <cmath>

// The sound of a medium: a saturating filter for the first repeat of each chain, a gentle
// first-order pair that every later repeat passes again, and (Tape) wow, flutter and wobble.
struct CharacterProfile
{
    static constexpr int maxSections = 8;

    std::array<BiquadCoefficients<float>, maxSections> sections {};
    int sectionCount = 0;
    float outputGain = 1.0f;
    float driveGain = 1.0f;
    FirstOrderCoefficients lowCut;
    FirstOrderCoefficients highShelf;
    bool enabled = false;
    double modRate = 0.0;
    double modSine = 0.0;
    double modSecond = 0.0;
    double modSecondPhase = 0.0;
    double modNoise = 0.0;
    double modLevel = 0.0;
    std::array<BiquadCoefficients<float>, 3> noiseSections {};
};

enum CharacterMode
{
    tapeMode = 0,
    analogMode = 1,
    digitalMode = 2
};

CharacterProfile makeCharacterProfile (int mode, double sampleRate);

// Bilinear transform of H(s) = (A s^2 + B s + C) / (s^2 + s/Q + 1) with frequency warping.
BiquadCoefficients<float> designAnalogBiquad (double a, double b, double c, double frequency, double q, double sampleRate);

// The filter memory one read of one tap keeps for one profile.
struct CharacterMemory
{
    std::array<BiquadState<float>, CharacterProfile::maxSections> sections {};
    FirstOrderState lowCut;
    FirstOrderState highShelf;
};

// tanh through one exponential: accurate to a few parts in 10^7, and far cheaper than std::tanh.
inline float saturate (float v) noexcept
{
    return 1.0f - 2.0f / (std::exp (2.0f * v) + 1.0f);
}

// Repeat 0 of a chain passes the full profile; later repeats only the first-order pair,
// so each generation darkens a little more than the one feeding it.
inline float applyCharacter (float x, CharacterMemory& memory, int repeatIndex, const CharacterProfile& profile) noexcept
{
    if (! profile.enabled)
        return x;

    if (repeatIndex > 0)
        return processFirstOrder (profile.highShelf, memory.highShelf, processFirstOrder (profile.lowCut, memory.lowCut, x));

    float s = saturate (profile.driveGain * x) * profile.outputGain / profile.driveGain;
    for (int i = 0; i < profile.sectionCount; ++i)
        s = processBiquad (profile.sections[(size_t) i], memory.sections[(size_t) i], s);
    return s;
}

// The same filter over a whole chunk, section by section, with the memories held in locals
// so the recurrences stay in registers. Gives exactly what applyCharacter gives sample by sample.
void applyCharacterToChunk (const float* input, float* output, int length, CharacterMemory& memory,
                            int repeatIndex, const CharacterProfile& profile) noexcept;

// "color" blends each repeat toward another character: Tape toward the unfiltered read,
// Analog toward the average of Tape and unfiltered, Digital toward Tape.
inline float applyCharacterAndColour (float x, CharacterMemory& activeMemory, CharacterMemory& colourMemory,
                                      int repeatIndex, int mode, float colour,
                                      const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept
{
    float y = applyCharacter (x, activeMemory, repeatIndex, active);
    if (colour <= 0.0f)
        return y;

    if (mode == tapeMode)
        return y + (x - y) * colour;

    float z = applyCharacter (x, colourMemory, repeatIndex, colourProfile);
    if (mode == analogMode)
        z = (z + x) * 0.5f;
    return y + (z - y) * colour;
}

// Tape's colour: each output moves toward its unfiltered input by `amount`.
void blendTowardInput (const float* input, float* output, int length, float amount) noexcept;

// applyCharacterAndColour over a chunk; `scratch` holds `length` floats for the colour path.
void applyCharacterAndColourToChunk (const float* input, float* output, float* scratch, int length,
                                     CharacterMemory& activeMemory, CharacterMemory& colourMemory,
                                     int repeatIndex, int mode, float colour,
                                     const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept;

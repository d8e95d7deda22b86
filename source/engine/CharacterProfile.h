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

// Repeat 0 of a chain passes the full profile (saturator and eight sections); later repeats
// only the first-order pair, so each generation darkens a little more than the one feeding it.
// Runs over a whole chunk, section by section, with the memories held in locals so the
// recurrences stay in registers.
void applyCharacterToChunk (const float* input, float* output, int length, CharacterMemory& memory,
                            int repeatIndex, const CharacterProfile& profile) noexcept;

// Tape's colour: each output moves toward its unfiltered input by its sample's amount.
void blendTowardInput (const float* input, float* output, int length, const float* amounts) noexcept;

// "color" blends each repeat toward another character: Tape toward the unfiltered read,
// Analog toward the average of Tape and unfiltered, Digital toward Tape, by `colours` (one
// amount per sample, so a moving colour ramps; null when the colour is and stays 0).
// `scratch` holds `length` floats for the colour profile's path.
void applyCharacterAndColourToChunk (const float* input, float* output, float* scratch, int length,
                                     CharacterMemory& activeMemory, CharacterMemory& colourMemory,
                                     int repeatIndex, int mode, const float* colours,
                                     const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept;

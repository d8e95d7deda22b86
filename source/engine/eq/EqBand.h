#pragma once

#include "engine/Biquad.h"

#include <array>

// A snapshot of one equaliser band's six parameters.
struct EqBand
{
    bool on = false;
    int type = 0;        // 0 Bell, 1 Low Shelf, 2 High Shelf, 3 Low Cut, 4 High Cut, 5 Notch, 6 Band Pass, 7 Tilt Shelf
    float freq = 1000.0f;  // Hz
    float gain = 0.0f;     // dB
    float q = 1.0f;
    int slope = 2;         // 0 6, 1 12, 2 24, 3 48 dB/oct (cut types only)
};

enum EqBandType
{
    bellBand = 0,
    lowShelfBand,
    highShelfBand,
    lowCutBand,
    highCutBand,
    notchBand,
    bandPassBand,
    tiltShelfBand
};

constexpr int eqBandsPerSection = 6;
constexpr int maxEqBandSections = 4;

using EqBandSet = std::array<EqBand, eqBandsPerSection>;
using EqBandCoefficients = std::array<BiquadCoefficients<double>, maxEqBandSections>;

// Designs a band's second-order sections (the unused ones stay identity) and returns how
// many it designed, 0 to 4. Frequencies are limited to [10 Hz, 0.49 fs], Q to [0.025, 40].
int designEqBand (const EqBand& band, double sampleRate, EqBandCoefficients& sections);

// The combined magnitude, in dB, of all bands that are on, at one frequency: what the
// equaliser display draws, from the same design the audio runs.
double eqResponseDb (const EqBandSet& bands, double frequency, double sampleRate);

// The same response for many frequencies: the bands are designed once, then read at each
// frequency exactly as eqResponseDb reads them.
class EqResponseCurve
{
public:
    EqResponseCurve (const EqBandSet& bands, double sampleRate);
    double db (double frequency) const;

private:
    std::array<BiquadCoefficients<double>, eqBandsPerSection * maxEqBandSections> sections {};
    int count = 0;
    double sampleRate;
};

#include "CharacterProfile.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct SectionSpec
{
    enum Kind { highPass, lowPass, peak, notch } kind;
    double frequency;
    double q;          // Q, or for a peak the bandwidth parameter q
    double peakH = 0;  // peak: sqrt of the gain
};

BiquadCoefficients<float> designSection (const SectionSpec& s, double fs)
{
    switch (s.kind)
    {
        case SectionSpec::highPass: return designAnalogBiquad (1, 0, 0, s.frequency, s.q, fs);
        case SectionSpec::lowPass:  return designAnalogBiquad (0, 0, 1, s.frequency, s.q, fs);
        case SectionSpec::notch:    return designAnalogBiquad (1, 0, 1, s.frequency, s.q, fs);
        case SectionSpec::peak:     return designAnalogBiquad (1, s.peakH / s.q, 1, s.frequency, s.peakH * s.q, fs);
    }
    return {};
}

FirstOrderCoefficients lowCutFromArgument (double tanArgument)
{
    const double k = std::tan (tanArgument);
    return { (float) (1.0 / (k + 1.0)), (float) (-1.0 / (k + 1.0)), (float) ((k - 1.0) / (k + 1.0)) };
}

// Unity at low frequencies, `gain` at the Nyquist frequency.
FirstOrderCoefficients highShelf (double corner, double gain, double fs)
{
    const double k = std::tan (pi * std::min (corner, 0.49 * fs) / fs);
    return { (float) ((k + gain) / (k + 1.0)), (float) ((k - gain) / (k + 1.0)), (float) ((k - 1.0) / (k + 1.0)) };
}

void setSections (CharacterProfile& p, const SectionSpec (&specs)[8], double fs)
{
    p.sectionCount = 8;
    for (int i = 0; i < 8; ++i)
        p.sections[(size_t) i] = designSection (specs[i], fs);
}

CharacterProfile tapeProfile (double fs)
{
    CharacterProfile p;
    p.enabled = true;
    p.driveGain = 0.9894f;
    const SectionSpec specs[8] = {
        { SectionSpec::highPass, 89.4, 1.07 },
        { SectionSpec::peak, 395.0, 0.13, std::pow (10.0, 0.17025) },
        { SectionSpec::lowPass, 3160.0, 1.34 },
        { SectionSpec::lowPass, 2609.0, 0.51 },
        { SectionSpec::lowPass, 7751.0, 4.59 },
        { SectionSpec::notch, 5328.0, 11.98 },
        { SectionSpec::lowPass, 10500.0, 0.5412 },
        { SectionSpec::lowPass, 10500.0, 1.3066 },
    };
    setSections (p, specs, fs);
    p.outputGain = (float) std::pow (10.0, -0.343);
    p.lowCut = lowCutFromArgument (149.53981031087415 / fs);
    p.highShelf = highShelf (8753.0, 0.372, fs);

    p.modRate = 5.71;
    p.modSine = 0.178;
    p.modSecond = 0.327;
    p.modSecondPhase = -7.9;
    p.modNoise = 0.23;
    p.modLevel = 0.216;
    p.noiseSections = { designAnalogBiquad (1, 0, 0, 15.0, 0.7071, fs),
                        designAnalogBiquad (0, 0, 1, 60.0, 0.5412, fs),
                        designAnalogBiquad (0, 0, 1, 60.0, 1.3066, fs) };
    return p;
}

CharacterProfile analogProfile (double fs)
{
    CharacterProfile p;
    p.enabled = true;
    p.driveGain = 0.9894f;
    const SectionSpec specs[8] = {
        { SectionSpec::highPass, 74.5, 1.46 },
        { SectionSpec::peak, 590.0, 0.2, std::pow (10.0, 0.20175) },
        { SectionSpec::lowPass, 1299.0, 1.07 },
        { SectionSpec::lowPass, 5307.0, 5.11 },
        { SectionSpec::lowPass, 3624.0, 1.58 },
        { SectionSpec::notch, 8973.0, 0.3 },
        { SectionSpec::lowPass, 7500.0, 0.5412 },
        { SectionSpec::lowPass, 7500.0, 1.3066 },
    };
    setSections (p, specs, fs);
    p.outputGain = (float) std::pow (10.0, -0.35);
    p.lowCut = lowCutFromArgument (155.19467708733578 / fs);
    p.highShelf = highShelf (10748.0, 0.398, fs);
    return p;
}
} // namespace

BiquadCoefficients<float> designAnalogBiquad (double a, double b, double c, double frequency, double q, double sampleRate)
{
    const double k = std::tan (pi * std::min (frequency, 0.49 * sampleRate) / sampleRate);
    const double d = 1.0 + k / q + k * k;
    return { (float) ((a + b * k + c * k * k) / d),
             (float) ((2.0 * c * k * k - 2.0 * a) / d),
             (float) ((a - b * k + c * k * k) / d),
             (float) ((2.0 * k * k - 2.0) / d),
             (float) ((1.0 - k / q + k * k) / d) };
}

CharacterProfile makeCharacterProfile (int mode, double sampleRate)
{
    switch (mode)
    {
        case tapeMode:   return tapeProfile (sampleRate);
        case analogMode: return analogProfile (sampleRate);
        default:         return {};
    }
}

namespace
{
// One first-order section y = b0 x + b1 x' - a1 y' over four samples at a time: the four
// outputs are expanded in powers of the pole, so the recurrence advances once per four
// samples instead of once per sample. Equal to the sample-by-sample form up to rounding.
struct FirstOrderBlock
{
    float b0, b1, p, p2, p3, p4;

    explicit FirstOrderBlock (const FirstOrderCoefficients& c)
        : b0 (c.b0), b1 (c.b1), p (-c.a1), p2 (p * p), p3 (p2 * p), p4 (p3 * p) {}

    void process (const float (&x)[4], float (&y)[4], float& x1, float& y1) const noexcept
    {
        const float u0 = b0 * x[0] + b1 * x1;
        const float u1 = b0 * x[1] + b1 * x[0];
        const float u2 = b0 * x[2] + b1 * x[1];
        const float u3 = b0 * x[3] + b1 * x[2];
        y[0] = u0 + p * y1;
        y[1] = (u1 + p * u0) + p2 * y1;
        y[2] = (u2 + p * u1 + p2 * u0) + p3 * y1;
        y[3] = (u3 + p * u2 + p2 * u1 + p3 * u0) + p4 * y1;
        x1 = x[3];
        y1 = y[3];
    }
};

// The later-repeat pair: a low cut into a high shelf, both in one loop.
void firstOrderPair (const FirstOrderCoefficients& a, const FirstOrderCoefficients& b,
                     FirstOrderState& stateA, FirstOrderState& stateB, const float* input, float* output, int length) noexcept
{
    const FirstOrderBlock blockA (a), blockB (b);
    float ax1 = stateA.x1, ay1 = stateA.y1, bx1 = stateB.x1, by1 = stateB.y1;
    int m = 0;
    for (; m + 4 <= length; m += 4)
    {
        const float x[4] = { input[m], input[m + 1], input[m + 2], input[m + 3] };
        float mid[4], y[4];
        blockA.process (x, mid, ax1, ay1);
        blockB.process (mid, y, bx1, by1);
        for (int k = 0; k < 4; ++k)
            output[m + k] = y[k];
    }
    stateA = { ax1, ay1 };
    stateB = { bx1, by1 };
    for (; m < length; ++m)
        output[m] = processFirstOrder (b, stateB, processFirstOrder (a, stateA, input[m]));
}

// Four cascaded sections per pass: their recurrences overlap one another, and the memories
// stay in registers (local copies: the samples could alias the profile as far as the
// compiler knows).
void biquadQuadPass (const BiquadCoefficients<float>* sections, BiquadState<float>* states, float* samples, int length) noexcept
{
    constexpr int n = 4;
    BiquadCoefficients<float> c[n];
    float s1[n], s2[n];
    for (int k = 0; k < n; ++k)
    {
        c[k] = sections[k];
        s1[k] = states[k].s1;
        s2[k] = states[k].s2;
    }

    for (int m = 0; m < length; ++m)
    {
        float x = samples[m];
#pragma GCC unroll 4
        for (int k = 0; k < n; ++k)
        {
            const float y = c[k].b0 * x + s1[k];
            s1[k] = c[k].b1 * x - c[k].a1 * y + s2[k];
            s2[k] = c[k].b2 * x - c[k].a2 * y;
            x = y;
        }
        samples[m] = x;
    }

    for (int k = 0; k < n; ++k)
        states[k] = { s1[k], s2[k] };
}
} // namespace

void applyCharacterToChunk (const float* input, float* output, int length, CharacterMemory& memory,
                            int repeatIndex, const CharacterProfile& profile) noexcept
{
    if (! profile.enabled)
    {
        std::copy (input, input + length, output);
        return;
    }

    if (repeatIndex > 0)
    {
        firstOrderPair (profile.lowCut, profile.highShelf, memory.lowCut, memory.highShelf, input, output, length);
        return;
    }

    const float gain = profile.outputGain / profile.driveGain;
    for (int m = 0; m < length; ++m)
        output[m] = saturate (profile.driveGain * input[m]) * gain;
    static_assert (CharacterProfile::maxSections % 4 == 0);
    for (size_t i = 0; i + 3 < (size_t) profile.sectionCount; i += 4)
        biquadQuadPass (profile.sections.data() + i, memory.sections.data() + i, output, length);
}

void blendTowardInput (const float* input, float* output, int length, float amount) noexcept
{
    for (int m = 0; m < length; ++m)
        output[m] += (input[m] - output[m]) * amount;
}

void applyCharacterAndColourToChunk (const float* input, float* output, float* scratch, int length,
                                     CharacterMemory& activeMemory, CharacterMemory& colourMemory,
                                     int repeatIndex, int mode, float colour,
                                     const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept
{
    applyCharacterToChunk (input, output, length, activeMemory, repeatIndex, active);
    if (colour <= 0.0f)
        return;

    if (mode == tapeMode)
    {
        blendTowardInput (input, output, length, colour);
        return;
    }

    applyCharacterToChunk (input, scratch, length, colourMemory, repeatIndex, colourProfile);
    const bool averageWithDry = mode == analogMode;
    for (int m = 0; m < length; ++m)
    {
        const float z = averageWithDry ? (scratch[m] + input[m]) * 0.5f : scratch[m];
        output[m] += (z - output[m]) * colour;
    }
}

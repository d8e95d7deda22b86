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

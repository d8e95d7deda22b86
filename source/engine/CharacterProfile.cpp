/*
 * Designs the tape and analog characters' filters for a sample rate and runs them over chunks of
 * audio. makeCharacterProfile builds the coefficients; applyCharacterToChunk then gives repeat 0
 * saturation and eight cascaded sections, and later repeats only a low cut and a high shelf.
 * applyCharacterAndColourToChunk adds a per-sample blend on top. Filter state lives in the
 * caller's CharacterMemory, so each stream needs its own and must pass its chunks in order.
 */
#include "CharacterProfile.h"
#include "FirstOrderBlock.h"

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
        // With H = peakH, the middle term is H/q above and 1/(H q) below, so the gain at the
        // centre is H squared: 10^0.17025 gives about 2.19, or 6.8 dB.
        case SectionSpec::peak:     return designAnalogBiquad (1, s.peakH / s.q, 1, s.frequency, s.peakH * s.q, fs);
    }
    return {};
}

// The argument is pi * corner / fs, already multiplied out by the callers: 149.54 / fs is a corner
// of 47.6 Hz. b0 + b1 = 0 blocks DC, and the gain at the Nyquist frequency is 1.
FirstOrderCoefficients lowCutFromArgument (double tanArgument)
{
    const double k = std::tan (tanArgument);
    return { (float) (1.0 / (k + 1.0)), (float) (-1.0 / (k + 1.0)), (float) ((k - 1.0) / (k + 1.0)) };
}

// Unity at low frequencies, `gain` at the Nyquist frequency.
FirstOrderCoefficients highShelf (double corner, double gain, double fs)
{
    // The limit keeps the tangent's argument below pi / 2, where it would blow up and change sign:
    // at 16 kHz a corner of 8753 Hz is taken as 7840.
    const double k = std::tan (pi * std::min (corner, 0.49 * fs) / fs);
    return { (float) ((k + gain) / (k + 1.0)), (float) ((k - gain) / (k + 1.0)), (float) ((k - 1.0) / (k + 1.0)) };
}

void setSections (CharacterProfile& p, const SectionSpec (&specs)[8], double fs)
{
    p.sectionCount = 8;
    for (int i = 0; i < 8; ++i)
        p.sections[(size_t) i] = designSection (specs[i], fs);
}

// The last two low passes share a frequency, and their Q values 0.5412 and 1.3066 together make a
// fourth-order Butterworth; changing one alone breaks its flat passband. The noise sections use
// the same pair at 60 Hz, above a 15 Hz high pass.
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

// Sets no modulation or noise fields, so those keep the defaults of CharacterProfile.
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

// Bilinear transform of (a s^2 + b s + c) / (s^2 + s/q + 1), with s scaled to `frequency` and the
// tangent prewarping it so that it lands exactly there. (1, 0, 0) is a high pass, (0, 0, 1) a low
// pass and (1, 0, 1) a notch. q must not be zero.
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
// The later-repeat pair: a low cut into a high shelf, both in one loop.
void firstOrderPair (const FirstOrderCoefficients& a, const FirstOrderCoefficients& b,
                     FirstOrderState& stateA, FirstOrderState& stateB, const float* input, float* output, int length) noexcept
{
    const FirstOrderBlock blockA (a), blockB (b);
    float ax1 = stateA.x1, ay1 = stateA.y1, bx1 = stateB.x1, by1 = stateB.y1;
    int m = 0;
    for (; m + 4 <= length; m += 4)
    {
        const Float4 x { input[m], input[m + 1], input[m + 2], input[m + 3] };
        const Float4 y = blockB.process (blockA.process (x, ax1, ay1), bx1, by1);
        for (int k = 0; k < 4; ++k)
            output[m + k] = y[k];
    }
    // The state has to go back before the loop below, which continues from it: a length of 10 is
    // two blocks of four, then two single samples.
    stateA = { ax1, ay1 };
    stateB = { bx1, by1 };
    for (; m < length; ++m)
        output[m] = processFirstOrder (b, stateB, processFirstOrder (a, stateA, input[m]));
}

// Four sections of the cascade, one per lane, with their memories.
struct SectionLanes
{
    Float4 b0, b1, b2, a1, a2, s1, s2;

    // Reads four entries from each pointer; the state is a copy until store writes it back.
    SectionLanes (const BiquadCoefficients<float>* c, const BiquadState<float>* s) noexcept
    {
        for (int l = 0; l < 4; ++l)
        {
            b0[l] = c[l].b0; b1[l] = c[l].b1; b2[l] = c[l].b2; a1[l] = c[l].a1; a2[l] = c[l].a2;
            s1[l] = s[l].s1; s2[l] = s[l].s2;
        }
    }

    void store (BiquadState<float>* s) const noexcept
    {
        for (int l = 0; l < 4; ++l)
            s[l] = { s1[l], s2[l] };
    }

    // Lane l works on sample t - firstSection - l; idle lanes (before the chunk's first sample
    // reaches them, or after its last one has passed) keep their memories.
    Float4 step (Float4 x, int t, int firstSection, int length) noexcept
    {
        // The same recurrence as processBiquad, four sections at once. Both new states are worked
        // out from the old s2 before either is stored.
        const Float4 y = b0 * x + s1;
        const Float4 next1 = (b1 * x + s2) - a1 * y;
        const Float4 next2 = b2 * x - a2 * y;
        // True when all four lanes hold a real sample: lane 3 has started and lane 0 has not run
        // out. Chunks shorter than four never get here and use the lane-by-lane path.
        if (t >= firstSection + 3 && t < firstSection + length)
        {
            s1 = next1;
            s2 = next2;
            return y;
        }
        for (int l = 0; l < 4; ++l)
        {
            const int sample = t - firstSection - l;
            if (sample >= 0 && sample < length)
            {
                s1[l] = next1[l];
                s2[l] = next2[l];
            }
        }
        return y;
    }
};

// The eight cascaded sections as a wavefront: at step t section k works on sample t - k, so
// all eight advance together in two vectors of four while each still takes its predecessor's
// output for the same sample. The recurrence then waits once per sample instead of once per
// section and sample.
void biquadCascade (const BiquadCoefficients<float>* sections, BiquadState<float>* states, float* samples, int length) noexcept
{
    static_assert (CharacterProfile::maxSections == 8);
    SectionLanes low (sections, states), high (sections + 4, states + 4);
    Float4 yLow {}, yHigh {};

    // The seven extra steps let the last sample, length - 1, reach section 7 at step length + 6.
    for (int t = 0; t < length + 7; ++t)
    {
        const Float4 xLow { t < length ? samples[t] : 0.0f, yLow[0], yLow[1], yLow[2] };
        // Must be built before yLow is overwritten: section 4 at step t needs what section 3 gave
        // at step t - 1, both for sample t - 4.
        const Float4 xHigh { yLow[3], yHigh[0], yHigh[1], yHigh[2] };
        yLow = low.step (xLow, t, 0, length);
        yHigh = high.step (xHigh, t, 4, length);
        // Writing in place is possible because the write trails the read of samples[t] by seven.
        if (t >= 7)
            samples[t - 7] = yHigh[3];
    }

    low.store (states);
    high.store (states + 4);
}
} // namespace

void applyCharacterToChunk (const float* input, float* output, int length, CharacterMemory& memory,
                            int repeatIndex, const CharacterProfile& profile) noexcept
{
    // A disabled profile passes the sound through and leaves the memory untouched.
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

    // Dividing by the drive cancels it for quiet input that saturate leaves nearly unchanged, so
    // drive sets how hard the curve is pushed, not the level. driveGain must not be zero.
    const float gain = profile.outputGain / profile.driveGain;
    for (int m = 0; m < length; ++m)
        output[m] = saturate (profile.driveGain * input[m]) * gain;
    biquadCascade (profile.sections.data(), memory.sections.data(), output, length);
}

void blendTowardInput (const float* input, float* output, int length, const float* amounts) noexcept
{
    // An amount of 0 keeps the output and 1 gives the input: output 0.8, input 0.4 and amount 0.25
    // give 0.7.
    for (int m = 0; m < length; ++m)
        output[m] += (input[m] - output[m]) * amounts[m];
}

// `output` and `scratch` must be separate from `input` and from each other, since the blends read
// the dry input again after the filters have written. `scratch` needs room for `length` samples.
void applyCharacterAndColourToChunk (const float* input, float* output, float* scratch, int length,
                                     CharacterMemory& activeMemory, CharacterMemory& colourMemory,
                                     int repeatIndex, int mode, const float* colours,
                                     const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept
{
    applyCharacterToChunk (input, output, length, activeMemory, repeatIndex, active);
    if (colours == nullptr)
        return;

    // In tape mode the colour amount moves the sound back toward the dry input; colourMemory and
    // `scratch` are not used.
    if (mode == tapeMode)
    {
        blendTowardInput (input, output, length, colours);
        return;
    }

    // colourMemory advances only when this runs, at the same repeatIndex as the active character,
    // so both use the same kind of filter chain.
    applyCharacterToChunk (input, scratch, length, colourMemory, repeatIndex, colourProfile);
    const bool averageWithDry = mode == analogMode;
    for (int m = 0; m < length; ++m)
    {
        // In analog mode the target is halfway to dry: scratch 0.6 and input 0.2 give 0.4. In
        // other modes it is the coloured sound itself.
        const float z = averageWithDry ? (scratch[m] + input[m]) * 0.5f : scratch[m];
        output[m] += (z - output[m]) * colours[m];
    }
}

#pragma once

#include "Biquad.h"

// One repeat's tone, drawn from dark (-1) through flat (0) to thin (+1): a one-pole low-pass
// falling toward a few hundred Hz, or a one-pole high-pass rising toward a couple of kHz. The
// gentle 6 dB an octave slope lets a tail darken or thin repeat by repeat without ever sounding
// like a different instrument.
//
// Both are one first-order section, out = direct * in + smoothed * lowpass(in): flat is the
// identity, and over the first tenth of either side the filter fades in from it, so leaving
// flat never steps. Changes glide by moving the section's coefficients across the block.
using ToneSetting = FirstOrderCoefficients;

constexpr float darkestHz = 300.0f, thinnestHz = 2000.0f;

// The cutoff a tone plays at: the low-pass's below flat, the high-pass's above, 0 when flat.
float toneCutoffHz (float tone) noexcept;
// The tone whose cutoff is `hz`, dark (low-pass) or thin (high-pass); out of range reads as the
// nearest end.
float toneForCutoff (float hz, bool thin) noexcept;

// A repeat shifted by `pitchRatio` is filtered before its shift, at cutoffs divided by the
// ratio, so that it is heard at the cutoff drawn for it.
ToneSetting toneSetting (float tone, double sampleRate, double pitchRatio = 1.0) noexcept;

inline bool isFlat (float tone) noexcept
{
    return tone == 0.0f;
}

inline bool operator== (const ToneSetting& a, const ToneSetting& b) noexcept
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.a1 == b.a1;
}

// Filters `samples` in place. The setting glides from `from` to `to` along `ramp` (0 to 1 across
// the block), so a redrawn tone never clicks.
void applyTone (float* samples, int length, FirstOrderState& state, ToneSetting from, ToneSetting to, const float* ramp) noexcept;

// For a repeat whose level, tone and pan all hold still, in one pass: `chain` is multiplied by
// `gains` in place (the modulation the next repeat hears too), then times `scale` filtered and
// added to `own` and (when not null) `other` at their gains.
void addSteadyTone (float* chain, const float* gains, float scale, int length, FirstOrderState& state, ToneSetting setting,
                    float* own, float ownGain, float* other, float otherGain) noexcept;

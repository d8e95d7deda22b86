#pragma once

// One repeat's tone, drawn from dark (-1) through flat (0) to thin (+1): a one-pole low-pass
// falling toward a few hundred Hz, or a one-pole high-pass rising toward a couple of kHz. The
// gentle 6 dB an octave slope lets a tail darken or thin repeat by repeat without ever sounding
// like a different instrument.
//
// Both are one smoother: out = direct * in + smoothed * lowpass(in). Flat is direct 1 and
// smoothed 0 whatever the cutoff, so leaving flat, or crossing it from dark to thin, only fades
// the filter in and never steps.
struct ToneSetting
{
    float coefficient = 0.0f;  // of the one-pole smoother: 1 - exp(-2 pi fc / sr)
    float direct = 1.0f;
    float smoothed = 0.0f;
};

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

// Filters `samples` in place. The setting glides from `from` to `to` along `ramp` (0 to 1 across
// the block), so a redrawn tone never clicks; `state` is the smoother's memory.
void applyTone (float* samples, int length, float& state, ToneSetting from, ToneSetting to, const float* ramp) noexcept;

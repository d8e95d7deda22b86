#pragma once

#include "EqBand.h"

#include <array>

// One running six-band equaliser. Frequency and Q glide on a log scale and gain linearly
// (30 ms), recomputed every 32 samples; a change of type, slope or switch cuts over with
// cleared memories. Runs in double precision.
class EqSection
{
public:
    static constexpr int stepSamples = 32;

    void prepare (double sampleRate);
    void process (float* const* channels, int numChannels, int numSamples, const EqBandSet& target, bool enabled) noexcept;

private:
    struct BandState
    {
        EqBand running;
        EqBand designedFor;  // the settings the coefficients below were designed from
        EqBandCoefficients coefficients {};
        int sectionCount = 0;
        bool designed = false;
        std::array<std::array<BiquadState<double>, maxEqBandSections>, 2> memory {};
    };

    void loadBands (const EqBandSet& target) noexcept;
    void smoothAndDesign (BandState& band, const EqBand& target) noexcept;

    double rate = 48000.0;
    double smoothing = 0.0;
    bool resetPending = true;
    int stepPosition = 0;  // samples into the current glide step
    std::array<BandState, eqBandsPerSection> bands {};
};

#pragma once

#include "engine/DisplayFeed.h"
#include "engine/FftPlan.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The live spectrum behind the EQ view: the last 8192 samples of the section's signal, a
// Hann-windowed transform of them, and a level per bin that rises at once and falls by a third
// of a decibel per analysis. Everything is allocated at construction.
class EqSpectrum
{
public:
    static constexpr int size = 8192;
    static constexpr int bins = size / 2;
    static constexpr float silent = -200.0f;  // a bin never analysed
    static constexpr float floorDb = -120.0f; // what the display reads a quieter bin as

    EqSpectrum();

    // Appends every sample the FIFO holds to the ring (only the last 8192 stay).
    void take (AnalyserFifo& fifo) noexcept;
    // Empties a FIFO nobody is looking at, so it never fills up.
    void discard (AnalyserFifo& fifo) noexcept;

    // Transforms the ring, oldest sample first, and updates every bin's level.
    void analyse() noexcept;
    // Every bin back to silent (the ring keeps its samples).
    void clear() noexcept;

    // Level of bin k in dB, with decay; a full-scale sine reads about +6 dB.
    float level (int k) const { return spectrum[(size_t) k]; }
    // The level the display uses: bin k limited to 1..4095, never below -120 dB.
    float displayLevel (int k) const;

private:
    std::vector<float> ring;
    std::vector<float> discarded;
    std::vector<float> spectrum;
    int ringWrite = 0;
    juce::dsp::WindowingFunction<float> window;
    FftScratch scratch;
    FftPlan transform;
};

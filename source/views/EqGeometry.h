#pragma once

#include "engine/eq/EqBand.h"

#include <juce_graphics/juce_graphics.h>

// Where things sit in the EQ view: three decades of frequency across, +-24 dB up and down,
// and the band handles on that plane.
class EqGeometry
{
public:
    static constexpr float plotLeft = 44.0f;
    static constexpr float plotTop = 10.0f;
    static constexpr float handleReach = 11.0f;  // a click this close to a handle takes it

    EqGeometry (float viewWidth, float viewHeight);

    float plotWidth() const { return pw; }
    float plotHeight() const { return ph; }
    float plotBottom() const { return plotTop + ph; }
    float plotMiddle() const { return plotTop + ph * 0.5f; }

    float freqToX (double frequency) const;
    double xToFreq (double x) const;
    float gainToY (double gainDb) const;
    double yToGain (double y) const;

    // Where a band's handle is drawn and grabbed: a band beyond the plot's edge (the drag reaches
    // 10 Hz to 30 kHz, the plot 20 Hz to 20 kHz) is pinned at that edge, so it stays reachable.
    juce::Point<float> bandHandle (const EqBand& band) const;
    // -1 when the band lies below the plot's left edge, 1 beyond its right edge, else 0.
    int beyondEdge (const EqBand& band) const;
    // The band whose handle is nearest to p and within reach (the lower band on a tie), or -1.
    int bandAt (const EqBandSet& bands, juce::Point<float> p) const;

private:
    float pw, ph;
};

// Gain-bearing types move up and down; cuts, notch and band pass sit on the 0 dB line.
bool isGainBearing (int type);
bool isCut (int type);

// The colour of band b's handle, halo and tint.
juce::Colour bandColour (int b);

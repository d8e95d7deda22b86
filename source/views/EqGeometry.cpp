/*
 * Converts between EQ values and view pixels and finds the band under a point. Frequency maps
 * logarithmically across the plot and gain linearly about its middle, each with an inverse for
 * reading a position back. bandAt measures to the points bandHandle returns, so a pinned handle is
 * found where it is pinned.
 */
#include "EqGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lowestShownHz = 20.0;
constexpr double decadesShown = 1000.0;  // 20 Hz to 20 kHz
constexpr double dbShown = 24.0;         // above and below the 0 dB line
} // namespace

// Each step stops at zero, so a tiny view gives an empty plot, never a negative size. A view 400
// wide leaves 400 - 44 - 14 = 342.
EqGeometry::EqGeometry (float viewWidth, float viewHeight)
    : pw (std::max (std::max (viewWidth - plotLeft, 0.0f) - 14.0f, 0.0f)),
      ph (std::max (std::max (viewHeight - plotTop, 0.0f) - 22.0f, 0.0f))
{
}

float EqGeometry::freqToX (double frequency) const
{
    // 200 Hz gives log 10 / log 1000, a third of the way across. The frequency must be above zero,
    // and the result is not clamped to the plot.
    return plotLeft + pw * (float) (std::log (frequency / lowestShownHz) / std::log (decadesShown));
}

double EqGeometry::xToFreq (double x) const
{
    // A plot with no width shows no frequencies; it reads as the lowest one.
    if (pw <= 0.0f)
        return lowestShownHz;
    return lowestShownHz * std::pow (decadesShown, (x - plotLeft) / pw);
}

float EqGeometry::gainToY (double gainDb) const
{
    // Y grows downwards, hence the minus: +12 dB lies a quarter of the plot height above the
    // middle.
    return plotMiddle() - (float) (gainDb / dbShown) * ph * 0.5f;
}

double EqGeometry::yToGain (double y) const
{
    // Avoids dividing by a zero height.
    if (ph <= 0.0f)
        return 0.0;
    return (plotMiddle() - y) / (ph * 0.5) * dbShown;
}

juce::Point<float> EqGeometry::bandHandle (const EqBand& band) const
{
    const float y = isGainBearing (band.type) ? gainToY (std::clamp ((double) band.gain, -dbShown, dbShown)) : plotMiddle();
    return { std::clamp (freqToX (band.freq), plotLeft, plotLeft + pw), y };
}

int EqGeometry::beyondEdge (const EqBand& band) const
{
    // Uses the unclamped position, because bandHandle's pinned one never leaves the plot.
    const float x = freqToX (band.freq);
    return x < plotLeft ? -1 : x > plotLeft + pw ? 1 : 0;
}

int EqGeometry::bandAt (const EqBandSet& bands, juce::Point<float> p) const
{
    int best = -1;
    // Starting at the reach with a strict comparison means a handle exactly 11 pixels away is not
    // taken.
    float bestDistance = handleReach;
    for (int b = 0; b < eqBandsPerSection; ++b)
    {
        if (! bands[(size_t) b].on)
            continue;
        const float distance = bandHandle (bands[(size_t) b]).getDistanceFrom (p);
        if (distance < bestDistance)
        {
            best = b;
            bestDistance = distance;
        }
    }
    return best;
}

bool isGainBearing (int type)
{
    return type == bellBand || type == lowShelfBand || type == highShelfBand || type == tiltShelfBand;
}

bool isCut (int type)
{
    return type == lowCutBand || type == highCutBand;
}

juce::Colour bandColour (int b)
{
    static const juce::Colour colours[eqBandsPerSection] { juce::Colour (0xFFF2A23A), juce::Colour (0xFF9AD04A),
                                                           juce::Colour (0xFF3FC6E0), juce::Colour (0xFF5B8CFF),
                                                           juce::Colour (0xFFB36BFF), juce::Colour (0xFFFF6FAE) };
    // The remainder of a negative b is negative, so the count is added and the remainder taken
    // again: -1 picks the last entry.
    return colours[((b % eqBandsPerSection) + eqBandsPerSection) % eqBandsPerSection];
}

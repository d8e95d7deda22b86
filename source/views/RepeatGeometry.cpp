/*
 * Converts between times or values and pixels for the plot left inside the margins. Time runs from
 * the left edge over the span; levels are measured up from the bottom, while pitch, pan and tone
 * are measured from the middle line. The nearest-repeat searches compare against the same x as the
 * bars are placed at, side offset included.
 */
#include "RepeatGeometry.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Each subtraction stops at zero, so a view smaller than its margins gets an empty plot, not a
// negative size. A width of 200 leaves 142.
RepeatGeometry::RepeatGeometry (float viewWidth, float viewHeight, const DelayTiming& t, const TapList& list, double span)
    : pw (std::max (std::max (viewWidth - plotLeft, 0.0f) - rightMargin, 0.0f)),
      ph (std::max (std::max (viewHeight - plotTop, 0.0f) - bottomMargin, 0.0f)),
      timing (t),
      taps (list),
      spanMs (span)
{
}

double RepeatGeometry::tapTimeMs (int i) const
{
    return timing.repeatTimeMs (taps.taps[(size_t) i]);
}

float RepeatGeometry::barWidth() const
{
    // In stereo the shorter delay sets the width, since its repeats stand closest together.
    const double step = timing.stereo && timing.left.delayMs > timing.right.delayMs ? timing.right.delayMs
                                                                                      : timing.left.delayMs;
    // With a step of 375 ms, a span of 3750 ms and a 600 pixel plot, this gives 37.2 pixels, or
    // 18.6 when two bars share a time; the limits then apply.
    float width = (float) (step / spanMs) * pw * 0.62f;
    if (sideBySide())
        width *= 0.5f;
    return std::clamp (width, 2.0f, 28.0f);
}

float RepeatGeometry::timeX (double ms) const
{
    return plotLeft + pw * (float) (ms / spanMs);
}

float RepeatGeometry::tapX (int i) const
{
    const float x = timeX (tapTimeMs (i));
    if (! sideBySide())
        return x;
    // Left and right repeats of the same moment stand side by side around their time.
    const float half = barWidth() / 2.0f;
    return taps.taps[(size_t) i].outChannel == 0 ? x - half : x + half;
}

// A plot with no height has no values to point at; it reads as level 0 and 0 semitones.
float RepeatGeometry::levelFromY (float y) const
{
    if (ph <= 0.0f)
        return 0.0f;
    return std::clamp ((plotBottom() - y) / ph, 0.0f, 1.0f);
}

int RepeatGeometry::pitchFromY (float y) const
{
    if (ph <= 0.0f)
        return 0;
    // Half the height is 24 semitones: in a 200 pixel plot, 27 pixels above the middle is 6.48,
    // which rounds to 6.
    return std::clamp (juce::roundToInt ((plotMiddle() - y) / (ph * 0.5f) * 24.0f), -24, 24);
}

float RepeatGeometry::laneFromY (float y) const
{
    if (ph <= 0.0f)
        return 0.0f;
    return std::clamp ((plotMiddle() - y) / (ph * 0.5f), -1.0f, 1.0f);
}

int RepeatGeometry::nearestTap (float x) const
{
    return nearestTapOnChannel (x, -1, false);
}

int RepeatGeometry::nearestTapOnChannel (float x, int channel, bool linked) const
{
    return nearestWhere (x, [&] (const RepeatTap& tap) { return channel < 0 || shapeChannel (tap, linked) == channel; });
}

int RepeatGeometry::nearestTapOfChain (float x, int chain) const
{
    return nearestWhere (x, [chain] (const RepeatTap& tap) { return tap.rightChain == chain; });
}

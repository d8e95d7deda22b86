#pragma once

#include "engine/DelayTiming.h"

#include <cmath>

// Where things sit in the repeat view: the plot inside its margins, the x of every repeat at its
// real time and the y of levels, pitch steps, pans and tones. A view of the cached timing and tap list; the
// view builds one whenever it needs coordinates, so nothing depends on a stored size.
class RepeatGeometry
{
public:
    static constexpr float plotLeft = 44.0f;
    static constexpr float plotTop = 10.0f;
    static constexpr float rightMargin = 14.0f;
    static constexpr float bottomMargin = 22.0f;  // room for the time labels

    RepeatGeometry (float viewWidth, float viewHeight, const DelayTiming& timing, const TapList& taps, double spanMs);

    float plotWidth() const { return pw; }
    float plotHeight() const { return ph; }
    float plotBottom() const { return plotTop + ph; }
    float plotMiddle() const { return plotTop + ph * 0.5f; }

    double tapTimeMs (int i) const;
    float barWidth() const;
    float tapX (int i) const;
    // x of a time without the stereo side offset (the time axis).
    float timeX (double ms) const;

    float levelFromY (float y) const;
    int pitchFromY (float y) const;
    float levelY (float level) const { return plotBottom() - level * ph; }
    float pitchY (int semitones) const { return plotMiddle() - (float) semitones / 24.0f * ph * 0.5f; }
    // A pan position or tone, -1 at the bottom to +1 at the top.
    float laneY (float shown) const { return plotMiddle() - shown * ph * 0.5f; }
    float laneFromY (float y) const;

    // The repeat closest in x (the earlier in list order on a tie), -1 when there is none.
    int nearestTap (float x) const;
    // The same among the repeats drawn on one shape channel (all repeats for a negative channel).
    int nearestTapOnChannel (float x, int channel, bool linked) const;
    // The same among the repeats of one chain (0 the left or ping-pong one, 1 the right).
    int nearestTapOfChain (float x, int chain) const;

private:
    bool sideBySide() const { return timing.stereo && ! taps.pingPong; }
    template <typename Chosen>
    int nearestWhere (float x, Chosen&& chosen) const
    {
        int best = -1;
        float bestDistance = 1.0e9f;
        for (int i = 0; i < taps.count; ++i)
        {
            const float distance = std::abs (tapX (i) - x);
            if (chosen (taps.taps[(size_t) i]) && distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    }

    float pw, ph;
    const DelayTiming& timing;
    const TapList& taps;
    double spanMs;
};

// The drawing a repeat belongs to: the left one for every repeat while the shapes are linked.
inline int shapeChannel (const RepeatTap& tap, bool linked)
{
    return linked ? 0 : tap.outChannel;
}

/*
 * Turns one stroke segment into new values in the array the caller passes, using the tap list to
 * find which repeats it crosses. Levels are a curve over position, so they are edited as straight
 * pieces between grid points; pitch, pan and tone are one value per chain index, so a line is
 * sampled at each repeat it covers. Nothing is kept between calls: the caller supplies a copy, and
 * stores it afterwards.
 */
#include "RepeatEditing.h"

#include "RepeatGeometry.h"
#include "engine/CurveReading.h"
#include "processor/PitchSnap.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int curveLastPoint = 127;

// Clamps, so a position a little outside 0..1 still lands on a point of the curve.
int gridPoint (double u)
{
    return std::clamp ((int) u, 0, curveLastPoint);
}
} // namespace

void drawCurveLine (float* curve, double tA, float vA, double tB, float vB)
{
    // The values swap along with the positions, so a stroke drawn right to left gives the same
    // segment.
    if (tA > tB)
    {
        std::swap (tA, tB);
        std::swap (vA, vB);
    }

    // From 0.1 to 0.2, a is 12.7 and b is 25.4: the loop fills points 13 to 25, then 12 and 13
    // take vA and 25 and 26 take vB. If both ends share a grid point, vB wins because it is
    // written last.
    const double a = curveLastPoint * tA;
    const double b = curveLastPoint * tB;
    for (int k = gridPoint (std::ceil (a)); k <= gridPoint (std::floor (b)); ++k)
        curve[k] = b > a ? vA + (vB - vA) * (float) ((k - a) / (b - a)) : vB;

    // Interpolation between grid points would otherwise blur the ends a little.
    curve[gridPoint (std::ceil (a))] = vA;
    curve[gridPoint (std::floor (a))] = vA;
    curve[gridPoint (std::ceil (b))] = vB;
    curve[gridPoint (std::floor (b))] = vB;
}

void setCurvePoint (float* curve, const TapList& taps, int i, float v)
{
    const auto& target = taps.taps[(size_t) i];
    if (target.chainLength == 1)
    {
        std::fill (curve, curve + curveLastPoint + 1, v);
        return;
    }

    // A first or last repeat has one neighbour, so only that side is redrawn.
    for (const auto& neighbour : taps)
        if (neighbour.rightChain == target.rightChain && std::abs (neighbour.index - target.index) == 1)
            drawCurveLine (curve, neighbour.position, curveValueAt (curve, neighbour.position), target.position, v);
}

namespace
{
// Calls `set (tap, f)` for the repeats of repeat i's chain drawn on `editChannel` from repeat a
// to repeat i, with f their place along the line from a (0) to i (1).
template <typename Set>
void alongLine (const TapList& taps, int editChannel, bool linked, int a, int i, Set&& set)
{
    // The signed division works in both directions: from index 5 to index 2, the repeat at 4 gets
    // (4 - 5) / (2 - 5), a third of the way. When a and i are the same index, f is 1 and the
    // repeat takes the new value.
    const int ia = taps.taps[(size_t) a].index;
    const int ib = taps.taps[(size_t) i].index;
    const int lo = std::min (ia, ib);
    const int hi = std::max (ia, ib);
    const int chain = taps.taps[(size_t) i].rightChain;

    for (const auto& tap : taps)
    {
        if (tap.rightChain != chain || shapeChannel (tap, linked) != editChannel || tap.index < lo || tap.index > hi)
            continue;
        set (tap, hi > lo ? (float) (tap.index - ia) / (float) (ib - ia) : 1.0f);
    }
}
} // namespace

void drawPitchLine (int* steps, const TapList& taps, int editChannel, bool linked, int a, float av, int i, float v, int snapSet)
{
    alongLine (taps, editChannel, linked, a, i, [&] (const RepeatTap& tap, float f) {
        steps[tap.index] = PitchSnap::snap (snapSet, juce::roundToInt (av + (v - av) * f));
    });
}

void drawLaneLine (float* values, const TapList& taps, int editChannel, bool linked, int a, float av, int i, float v, RepeatLane lane)
{
    alongLine (taps, editChannel, linked, a, i, [&] (const RepeatTap& tap, float f) {
        values[tap.index] = storedLaneValue (lane, av + (v - av) * f, tap.outChannel);
    });
}

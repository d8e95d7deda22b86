#pragma once

#include "CurvePreset.h"

#include <atomic>

// The drawn shapes as one block or one repaint sees them, with the "Link Shape" rule applied:
// while linked, the right channel plays the left drawing; the stored right drawing is kept.
struct ShapeSnapshot
{
    LevelCurve curve[2] {};
    PitchSteps pitch[2] {};
};

inline bool operator== (const ShapeSnapshot& a, const ShapeSnapshot& b) noexcept
{
    return a.curve[0] == b.curve[0] && a.curve[1] == b.curve[1] && a.pitch[0] == b.pitch[0] && a.pitch[1] == b.pitch[1];
}

inline bool operator!= (const ShapeSnapshot& a, const ShapeSnapshot& b) noexcept
{
    return ! (a == b);
}

using StoredCurves = std::atomic<float>[2][curvePointCount];
using StoredPitches = std::atomic<int>[2][pitchSlotCount];

ShapeSnapshot readLinkedShapes (const StoredCurves& curves, const StoredPitches& pitches, bool linked) noexcept;

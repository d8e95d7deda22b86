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

using StoredCurves = std::atomic<float>[2][curvePointCount];
using StoredPitches = std::atomic<int>[2][pitchSlotCount];

ShapeSnapshot readLinkedShapes (const StoredCurves& curves, const StoredPitches& pitches, bool linked) noexcept;

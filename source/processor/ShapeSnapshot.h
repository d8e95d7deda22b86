#pragma once

#include "CurvePreset.h"

#include <atomic>
#include <cmath>

// The drawn shapes as one block or one repaint sees them, with the "Link Shape" rule applied:
// while linked, the right channel plays the left drawing; the stored right drawing is kept.
struct ShapeSnapshot
{
    LevelCurve curve[2] {};
    PitchSteps pitch[2] {};
    LaneValues pan[2] {};
    LaneValues tone[2] {};
};

inline bool operator== (const ShapeSnapshot& a, const ShapeSnapshot& b) noexcept
{
    return a.curve[0] == b.curve[0] && a.curve[1] == b.curve[1] && a.pitch[0] == b.pitch[0] && a.pitch[1] == b.pitch[1]
        && a.pan[0] == b.pan[0] && a.pan[1] == b.pan[1] && a.tone[0] == b.tone[0] && a.tone[1] == b.tone[1];
}

inline bool operator!= (const ShapeSnapshot& a, const ShapeSnapshot& b) noexcept
{
    return ! (a == b);
}

// Whether two drawings are the same as a saved state holds them: its curve points, pans and
// tones have five decimals, so a drawing read back from one differs from the one written by
// less than that.
inline bool sameAsSaved (const ShapeSnapshot& a, const ShapeSnapshot& b) noexcept
{
    constexpr float savedPrecision = 1.0e-5f;
    for (int channel = 0; channel < 2; ++channel)
    {
        if (a.pitch[channel] != b.pitch[channel])
            return false;
        for (int i = 0; i < curvePointCount; ++i)
            if (std::abs (a.curve[channel][(size_t) i] - b.curve[channel][(size_t) i]) > savedPrecision)
                return false;
        for (int i = 0; i < pitchSlotCount; ++i)
            if (std::abs (a.pan[channel][(size_t) i] - b.pan[channel][(size_t) i]) > savedPrecision
                || std::abs (a.tone[channel][(size_t) i] - b.tone[channel][(size_t) i]) > savedPrecision)
                return false;
    }
    return true;
}

using StoredCurves = std::atomic<float>[2][curvePointCount];
using StoredPitches = std::atomic<int>[2][pitchSlotCount];
using StoredLanes = std::atomic<float>[2][pitchSlotCount];

ShapeSnapshot readLinkedShapes (const StoredCurves& curves, const StoredPitches& pitches, const StoredLanes& pans,
                                const StoredLanes& tones, bool linked) noexcept;

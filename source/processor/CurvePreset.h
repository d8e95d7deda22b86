#pragma once

#include <array>
#include <cstddef>

constexpr int curvePointCount = 128;
constexpr int pitchSlotCount = 64;
constexpr int minPitchStep = -24;
constexpr int maxPitchStep = 24;

using LevelCurve = std::array<float, curvePointCount>;
using PitchSteps = std::array<int, pitchSlotCount>;
// A pan or tone for each repeat of a chain, indexed like the pitch steps: pan 0 (its own side)
// to 1 (the other side), tone -1 (dark) to +1 (thin); 0 is neutral in both.
using LaneValues = std::array<float, pitchSlotCount>;

// The level curves the editor offers ready-made; the values are part of saved projects' sound.
enum class CurvePreset
{
    natural = 0,
    linear = 1,
    curveDown = 2,
    curveUp = 3
};

// Their names, in the order of the enumeration, as the window shows them.
inline constexpr const char* curvePresetNames[] = { "Natural", "Linear", "Curve Down", "Curve Up" };

LevelCurve makeCurvePreset (CurvePreset type);

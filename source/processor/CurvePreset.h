#pragma once

#include <array>
#include <cstddef>

constexpr int curvePointCount = 128;
constexpr int pitchSlotCount = 64;
constexpr int minPitchStep = -24;
constexpr int maxPitchStep = 24;

using LevelCurve = std::array<float, curvePointCount>;
using PitchSteps = std::array<int, pitchSlotCount>;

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

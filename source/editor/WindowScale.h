#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The sizes the window is drawn at: one layout, drawn at a step the user picks, times the
// host's own scale, never larger than the screen.
namespace WindowScale
{
inline constexpr std::array<float, 6> steps { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

bool isStep (float value);
juce::String label (float step);  // "125 %"

// Whether the window of `layoutSize` drawn at `step` times `hostScale` fits `screenArea`, with
// `chrome` around it (a standalone window's title bar and frame, which do not scale).
bool fits (float step, float hostScale, juce::Point<int> layoutSize, juce::Rectangle<int> screenArea, juce::Point<int> chrome = {});

// The largest step up to `wanted` that fits; the smallest step when none does.
float fitting (float wanted, float hostScale, juce::Point<int> layoutSize, juce::Rectangle<int> screenArea, juce::Point<int> chrome = {});
} // namespace WindowScale

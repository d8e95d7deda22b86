#pragma once

#include <juce_core/juce_core.h>

// The words the window guides the user with: the gesture hint of each page and the tooltips.
namespace EditorHints
{
inline const char* const levelPage = "Shift: line  -  Double-click: reset";
inline const char* const pitchPage = "Shift: line  -  Double-click: 0";
inline const char* const eqPages = "Double-click: add / remove  -  Drag  -  Shift: fine  -  Wheel: Q  -  Right-click: type";

inline const char* const preEqTab = "Pre EQ: shapes what goes into the repeats (the dry is untouched)";
inline const char* const postEqTab = "Post EQ: shapes the repeats";
inline const char* const stack = "Each repeat adds its pitch to the one before (a climbing or falling tail)";
inline const char* const imager = "With TYPE 0, Width above 100 % also widens a mono signal (mono-compatible)";
inline const char* const drive = "Harmonic saturation on the repeats";
inline const char* const duck = "The dry signal pushes the echoes down while it plays";

// Pages 0 LEVEL, 1 PITCH, 2 PRE EQ, 3 POST EQ.
inline juce::String forPage (int page)
{
    return page == 0 ? levelPage : page == 1 ? pitchPage : eqPages;
}
} // namespace EditorHints

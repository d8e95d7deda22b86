#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface's colours, shared by the window, its controls and the three views.
namespace Palette
{
inline const juce::Colour background { 0xFF111317 };
inline const juce::Colour text { 0xFFD6DAE1 };
inline const juce::Colour panel { 0xFF1A1D22 };
inline const juce::Colour outline { 0xFF2A2E36 };
inline const juce::Colour dim { 0xFF7D8590 };

// The accent follows the character mode: Tape, Analog, Digital.
inline const juce::Colour accentTape { 0xFFF2A23A };
inline const juce::Colour accentAnalog { 0xFFE8594A };
inline const juce::Colour accentDigital { 0xFF3FC6E0 };
} // namespace Palette

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The tools a lane's menu offers on the values drawn for one chain of repeats, first repeat
// first: pure functions of the values, so that the level lane (read at each repeat's place on
// its curve) and the pitch lane (one step per repeat) share them.
namespace ShapeTools
{
enum Tool
{
    reverse,       // the last repeat's value first
    earlier,       // every value one repeat earlier; the last repeat keeps its own
    later,         // every value one repeat later; the first repeat keeps its own
    mirror,        // pitch only: each step turned the other way about the dry pitch
    humanise,      // a small random move of each value
    toolCount
};

// "Reverse", "Shift earlier", ... as the menu names them.
const char* name (int tool) noexcept;

// The values with the tool applied. Humanising moves a level by up to 1.5 dB either way and a
// pitch step by a semitone, a third of them, drawing from `random`.
std::vector<float> applied (int tool, std::vector<float> values, bool pitch, juce::Random& random);
} // namespace ShapeTools

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The tools a lane's menu offers on the values drawn for one chain of repeats, first repeat
// first: pure functions of the values, so that the level lane (read at each repeat's place on
// its curve), the pitch lane (one step per repeat) and the pan and tone lanes (one value per
// repeat, -1 to +1 about the middle) share them.
namespace ShapeTools
{
enum Tool
{
    reverse,       // the last repeat's value first
    earlier,       // every value one repeat earlier; the last repeat keeps its own
    later,         // every value one repeat later; the first repeat keeps its own
    mirror,        // not levels: each value turned the other way about the middle (the dry pitch, the centre, flat)
    humanise,      // a small random move of each value
    toolCount
};

// "Reverse", "Shift earlier", ... as the menu names them.
const char* name (int tool) noexcept;

enum class Values
{
    levels,
    pitches,
    aboutTheMiddle  // pans as positions heard, tones
};

// The values with the tool applied. Humanising moves a level by up to 1.5 dB either way, a
// pitch step by a semitone (a third of them), a pan or tone by up to 0.08 of its range's half,
// drawing from `random`.
std::vector<float> applied (int tool, std::vector<float> values, Values kind, juce::Random& random);
} // namespace ShapeTools

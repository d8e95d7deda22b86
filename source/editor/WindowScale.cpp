/*
 * Works with the fixed list of window steps: recognises one, labels it, and finds the largest that
 * a screen can hold.
 */
#include "WindowScale.h"

#include <cmath>

namespace WindowScale
{
bool isStep (float value)
{
    // The tolerance absorbs rounding from text and is far below the 0.25 between steps.
    for (float step : steps)
        if (std::abs (value - step) < 1.0e-4f)
            return true;
    return false;
}

juce::String label (float step)
{
    return juce::String (juce::roundToInt (step * 100.0f)) + " %";
}

bool fits (float step, float hostScale, juce::Point<int> layoutSize, juce::Rectangle<int> screenArea, juce::Point<int> chrome)
{
    // Part pixels round up: 801 wide at 1.25 is 1001.25, so it needs 1002. The chrome is added
    // after scaling.
    const float scale = step * hostScale;
    return std::ceil ((float) layoutSize.x * scale) + (float) chrome.x <= (float) screenArea.getWidth()
           && std::ceil ((float) layoutSize.y * scale) + (float) chrome.y <= (float) screenArea.getHeight();
}

float fitting (float wanted, float hostScale, juce::Point<int> layoutSize, juce::Rectangle<int> screenArea, juce::Point<int> chrome)
{
    float chosen = steps.front();
    // `steps` must stay in ascending order, since the last one that passes is kept as the largest.
    for (float step : steps)
        if (step <= wanted + 1.0e-4f && fits (step, hostScale, layoutSize, screenArea, chrome))
            chosen = step;
    return chosen;
}
} // namespace WindowScale

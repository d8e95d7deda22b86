#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A picture of what does not move in a view (its panel, grid and labels), drawn once at the
// screen's own resolution and copied into every paint: sharp at any window size, and redrawn
// only when the view's size, the scale or what it shows changes. The layer is the view's
// bottom one and covers all of it: an opaque picture, copied without blending.
class CachedLayer
{
public:
    // Draws the layer over `bounds`, first painting it with `paintLayer` (in the view's own
    // coordinates) when there is no picture of it at this size and scale.
    void draw (juce::Graphics& g, juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paintLayer);
    // What the layer shows has changed: the next paint draws it afresh.
    void invalidate() { image = {}; }

private:
    juce::Image image;
    float scale = 0.0f;
    juce::Rectangle<int> drawnBounds;
};

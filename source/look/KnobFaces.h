#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The parts of a knob that never move, its shadow, body and cap: gradients over the knob's
// whole area, which cost more than the rest of it together. Each is drawn once per size, place
// within a pixel and screen scale, at the screen's own resolution, and copied into every
// paint of every knob that shares them.
class KnobFaces
{
public:
    void draw (juce::Graphics& g, juce::Point<float> centre, float bodyRadius);

private:
    struct Face
    {
        float bodyRadius = 0.0f;
        juce::Point<float> withinPixel;  // the centre's place inside its pixel
        float scale = 0.0f;
        juce::Rectangle<int> area;       // around the pixel holding the centre
        juce::Image image;
    };
    std::vector<Face> faces;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small rounded label the views show next to what the mouse is on: centred on a point,
// 16 pixels wider than its text, 22 high, and pushed inside `within` (the plot, clear of the
// axis labels around it). Colours come from the look's bubble colours, like the knobs' value
// bubbles.
void drawReadoutBubble (juce::Graphics& g, const juce::Component& view, const juce::String& text,
                        const juce::Font& font, juce::Point<float> centre, juce::Rectangle<float> within);

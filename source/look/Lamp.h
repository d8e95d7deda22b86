#pragma once

#include "LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An LED-style switch: a square light in the look's accent with its text beside it.
// Whether a click toggles it is up to its owner; a right-click never does.
class Lamp : public LeftClickOnly<juce::Button>
{
public:
    explicit Lamp (const juce::String& label);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

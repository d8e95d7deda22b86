#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A backlit segment readout: digits in the accent over their unlit "8"s, and a column of five
// legends of which one may be lit. The owner writes the members and repaints.
class Lcd : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    juce::Colour accent = Palette::accentTape;
    juce::String text;
    int legend = -1;      // lit legend: 0 "STR", 1 "DOT", 2 "TRI", 3 "MS", 4 "REP"; -1 none
    bool capped = false;  // the fifth legend reads "MAX"
};

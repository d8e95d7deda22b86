#pragma once

#include <juce_core/juce_core.h>

// A sound kept under a name: every parameter and both channels' drawings, as the saved state
// holds them (the `<Mirvane ...>` element), in a category. Factory presets travel inside the
// binary and cannot be changed; user presets are files.
struct Preset
{
    juce::String name;
    juce::String category;
    juce::XmlElement sound { "Mirvane" };
    bool factory = false;
    juce::File file;  // where a user preset lives
    juce::String description;  // a factory preset's one line: what it is for
    bool stopsByDesign = false;  // a factory gate, slapback or burst whose tail ends on purpose
};

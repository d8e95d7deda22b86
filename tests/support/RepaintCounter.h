#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts a component's repaint requests: JUCE hands every repaint of a component with a cached
// image to that image first. The component owns it once set.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return false; }
    void releaseResources() override {}
    int requests = 0;
};

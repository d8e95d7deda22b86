#pragma once

#include "look/CachedLayer.h"
#include "look/Palette.h"
#include "processor/MirvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The strip that shows one echo span of dry and wet signal as min/max envelopes, with a
// marker at every repeat. A triggered sweep, not a scroll: it starts when the host starts
// playing or, once the last sweep is complete, on a transient in the dry signal (or, without
// one, a span later, while there was sound to show), and fills left to right over the span the
// repeat view shows, so each repeat arrives under its marker.
class ScopeView : public juce::Component
{
public:
    static constexpr int maxFrames = 63000;

    explicit ScopeView (MirvaneProcessor& p);
    ~ScopeView() override;

    // Follows the timing and takes in every level frame that arrived; repaints only the columns
    // that changed (all of them when a sweep starts or the markers move). Called every editor tick.
    void update (const DelayTiming& t);
    void paint (juce::Graphics& g) override;

    int length() const { return sweepLength; }
    int written() const { return writeCount; }
    const std::vector<float>& markers() const { return repeatTimes; }

    juce::Colour accent = Palette::accentTape;

private:
    void take (const LevelFrame& frame);
    float plotWidth() const;
    void repaintFrames (int from, int to);

    MirvaneProcessor& processor;
    std::vector<float> repeatTimes, previousTimes;
    double spanMs = 1.0;
    std::vector<LevelFrame> frames;
    int sweepLength = 1;
    int writeCount = 1 << 30;
    int lastTransport = 0;
    float peakAverage = 0.0f;
    std::vector<LevelFrame> arrived;
    bool sweepStarted = false;
    int framesSinceSweep = 0;  // since the last sweep ended
    float sweepSound = 0.0f;   // the loudest of the last sweep and what came after it
    // What the next frame must draw: the whole view, or the columns from this frame on.
    bool wholeViewDue = true;
    int firstDueFrame = 0;
    int ticksSinceFrame = 0;
    CachedLayer markerLayer;  // the panel, the centre line, the repeat markers and the label

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeView)
};

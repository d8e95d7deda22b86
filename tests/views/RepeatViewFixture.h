#pragma once

#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "engine/CurveReading.h"
#include "views/RepeatView.h"

#include <gtest/gtest.h>

// A repeat view at its size in the window, bound to a real prepared processor, with the
// repeats' screen positions worked out from the same geometry the view uses.
class RepeatViewFixture : public ::testing::Test
{
protected:
    static constexpr int viewWidth = 888;
    static constexpr int viewHeight = 240;

    explicit RepeatViewFixture (int channels = 2, bool prepare = false) : h (48000.0, 512, channels, prepare), view (*h.processor)
    {
        view.setSize (viewWidth, viewHeight);
        h.set ("sync", 0.0f);
    }

    // Free delay times and repeat counts; linking of time and repeats is switched off.
    void setTiming (float leftMs, int leftRepeats, float rightMs, int rightRepeats)
    {
        h.set ("linkTime", 0.0f);
        h.set ("linkFeedback", 0.0f);
        h.set ("timeL", leftMs);
        h.set ("timeR", rightMs);
        h.set ("repeatsL", (float) leftRepeats);
        h.set ("repeatsR", (float) rightRepeats);
        update();
    }

    void update()
    {
        view.refresh();
        timing = h.processor->computeTiming();
        const auto shapes = h.processor->linkedShapes();
        taps = timing.buildTaps (shapes.curve[0].data(), shapes.curve[1].data(), shapes.pitch[0].data(),
                                 shapes.pitch[1].data(), isOn (h.processor->params.stackPitch));
        spanMs = timing.displaySpanMs();
    }

    RepeatGeometry geometry() const { return { (float) viewWidth, (float) viewHeight, timing, taps, spanMs }; }

    // List index of repeat `index` of a chain (0 left, 1 right).
    int tapOf (int chain, int index) const
    {
        for (int i = 0; i < taps.count; ++i)
            if (taps.taps[(size_t) i].rightChain == chain && taps.taps[(size_t) i].index == index)
                return i;
        ADD_FAILURE() << "no repeat " << index << " on chain " << chain;
        return 0;
    }

    juce::Point<float> levelPoint (int i, float level) const { return { geometry().tapX (i), geometry().levelY (level) }; }
    juce::Point<float> pitchPoint (int i, int semitones) const { return { geometry().tapX (i), geometry().pitchY (semitones) }; }

    void press (juce::Point<float> p, juce::ModifierKeys mods = leftHeld) { view.mouseDown (mouseEventAt (view, p, mods)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = leftHeld) { view.mouseDrag (mouseEventAt (view, p, mods)); }
    void release (juce::Point<float> p) { view.mouseUp (mouseEventAt (view, p)); }
    void moveTo (juce::Point<float> p) { view.mouseMove (mouseEventAt (view, p, {})); }
    void click (juce::Point<float> p, juce::ModifierKeys mods = leftHeld) { press (p, mods); release (p); }

    // The level the engine plays for list index i, read from the processor as it is now.
    float playedLevel (int i) const
    {
        const auto shapes = h.processor->linkedShapes();
        const auto& tap = taps.taps[(size_t) i];
        return curveValueAt (shapes.curve[linked() ? 0 : tap.outChannel].data(), tap.position);
    }

    bool linked() const { return isOn (h.processor->params.linkShape); }

    ProcessorHarness h;
    RepeatView view;
    DelayTiming timing;
    TapList taps;
    double spanMs = 1.0;
};

#pragma once

#include "RepeatGeometry.h"
#include "look/Palette.h"
#include "look/ValueField.h"
#include "processor/MirvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The area where the echo tail is drawn. Every repeat the engine plays stands as a bar at its
// real time; dragging over the bars sets their levels (LEVEL page) or pitch steps (PITCH page)
// straight into the processor's drawing. The view never holds the drawing as the truth: it
// re-reads the processor on every refresh, rebuilds its repeats with the engine's own tap
// builder when anything changed, and repaints only then.
class RepeatView : public juce::Component
{
public:
    explicit RepeatView (MirvaneProcessor& p);
    ~RepeatView() override;

    // Re-reads the processor; rebuilds and repaints only when something differs.
    void refresh();
    // true for the PITCH page, false for the LEVEL page. A change ends any stroke.
    void setPitchMode (bool pitch);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    // Over a bar: 1 dB a notch on LEVEL (a tenth with Shift), one semitone on PITCH; a burst of
    // notches within half a second is one undo step.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // What a right-click on repeat `i` offers (it never draws): its level or pitch typed, that
    // repeat back to the plain drawing, the whole page back to it, on LEVEL the ready-made
    // curves, and the shape tools (see RepeatViewTools.cpp). Each is one undo step.
    juce::PopupMenu barMenu (int i);
    // A shape tool (ShapeTools::Tool) on the chain of repeat `i`, on its channel's drawing.
    void applyTool (int i, int tool);
    // This page's drawing of one channel copied over the other's.
    void copyChannel (int from);
    // Opens the field over repeat `i` for its level in dB (LEVEL page) or its pitch step in
    // semitones (PITCH page); Return sets it as one undo step (see RepeatViewEntry.cpp).
    void enterValue (int i);
    ValueField entryField;

    // The header line as painted: the hovered repeat's readout, else the timing summary.
    juce::String headerText() const;
    // The label of the pitch bubble over the hovered repeat (pitch page only).
    juce::String bubbleText() const;

    juce::Colour accent = Palette::accentTape;

private:
    RepeatGeometry geometry() const;
    bool hovering() const { return hoverIndex >= 0 && hoverIndex < taps.count; }
    int channelOf (int i) const { return shapeChannel (taps.taps[(size_t) i], linked); }
    float positionOf (int i) const { return taps.taps[(size_t) i].position; }
    int stepOf (int i) const;
    int writeChannel() const { return linked ? -1 : editChannel; }
    bool anchorUsable() const;

    // A stroke runs from mouse-down to mouse-up; the host hears of it once, at its end.
    void endStroke();
    void resetDrawing (int i);
    void drawPitchStroke (int i, float v, const int* base);
    void dragLevel (int i, float v);
    juce::String applyTypedValue (int i, bool pitch, const juce::String& text);
    void addToolItems (juce::PopupMenu& menu, int i);

    juce::Random random;  // for humanising

    void paintScale (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintBars (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintTimeAxis (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintBubble (juce::Graphics& g, const RepeatGeometry& geo) const;

    MirvaneProcessor& processor;
    DelayTiming timing;
    TapList taps;
    double spanMs = 1.0;
    float curves[2][curvePointCount] {};
    float levelSnapshot[curvePointCount] {};
    int pitches[2][pitchSlotCount] {};
    int pitchSnapshot[pitchSlotCount] {};
    bool pitchMode = false;
    bool stacked = false;
    bool linked = true;
    int hoverIndex = -1;
    int anchorIndex = -1;
    int editChannel = 0;
    float anchorValue = 0.0f;
    int lastIndex = -1;
    float lastValue = 0.0f;
    bool lastPitchMode = false;
    bool dragging = false;
    bool lineDrag = false;
    bool strokeOpen = false;
    bool strokePitch = false;
    ShapeSnapshot strokeStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatView)
};

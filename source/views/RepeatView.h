#pragma once

#include "RepeatGeometry.h"
#include "RepeatLane.h"
#include "look/Palette.h"
#include "look/ValueField.h"
#include "processor/MirvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The area where the echo tail is drawn. Every repeat the engine plays stands as a bar at its
// real time; dragging over the bars sets their levels (LEVEL page), pitch steps (PITCH page),
// pans (PAN page) or tones (TONE page) straight into the processor's drawing. The view never holds the drawing as the truth: it
// re-reads the processor on every refresh, rebuilds its repeats with the engine's own tap
// builder when anything changed, and repaints only then.
class RepeatView : public juce::Component
{
public:
    explicit RepeatView (MirvaneProcessor& p);
    ~RepeatView() override;

    // Re-reads the processor; rebuilds and repaints only when something differs.
    void refresh();
    // The lane the bars show and strokes draw. A change ends any stroke.
    void setLane (RepeatLane shown);
    RepeatLane currentLane() const { return lane; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    // Over a bar: 1 dB a notch on LEVEL (a tenth with Shift), one semitone on PITCH, 5 % of the
    // way (1 % with Shift) on PAN and TONE; a burst of notches within half a second is one undo step.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // What a right-click on repeat `i` offers (it never draws): its value typed, that repeat back
    // to the plain drawing, the whole page back to it, the ready-made shapes (on PAN a walk to the
    // other side, on TONE a darkening, along them), and the shape tools (see RepeatViewTools.cpp).
    // Each is one undo step.
    juce::PopupMenu barMenu (int i);
    // A ready-made shape (CurvePreset) on this page's lane, both channels (see RepeatView.cpp).
    void applyLaneShape (int shape);
    // A shape tool (ShapeTools::Tool) on the chain of repeat `i`, on its channel's drawing.
    void applyTool (int i, int tool);
    // This page's drawing of one channel copied over the other's.
    void copyChannel (int from);
    // Opens the field over repeat `i` for its value on this page (a level in dB, semitones, a
    // place, a tone); Return sets it as one undo step (see RepeatViewEntry.cpp).
    void enterValue (int i);
    ValueField entryField;

    // The header line as painted: the hovered repeat's readout, else the timing summary.
    juce::String headerText() const;
    // The label of the bubble over the hovered repeat (every page but LEVEL).
    juce::String bubbleText() const;

    juce::Colour accent = Palette::accentTape;

private:
    RepeatGeometry geometry() const;
    bool hovering() const { return hoverIndex >= 0 && hoverIndex < taps.count; }
    int channelOf (int i) const { return shapeChannel (taps.taps[(size_t) i], linked); }
    float positionOf (int i) const { return taps.taps[(size_t) i].position; }
    int stepOf (int i) const;
    // Pan and tone: the lane's values for a channel, and repeat i's value as shown.
    const float* laneValues (int channel) const { return lane == RepeatLane::pan ? pans[channel] : tones[channel]; }
    float shownOf (int i) const;
    float valueFromY (const RepeatGeometry& geo, float y) const;
    float valueY (const RepeatGeometry& geo, int i) const;
    void writeLane (const float* values, int channel);
    // "level", "pitch", "pan" or "tone", and "levels", "pitches", ..., for the names of undo steps.
    const char* laneName() const;
    juce::String lanesName() const;
    juce::String laneText (int i) const;
    int writeChannel() const { return linked ? -1 : editChannel; }
    bool anchorUsable() const;

    // A stroke runs from mouse-down to mouse-up; the host hears of it once, at its end.
    void endStroke();
    void resetDrawing (int i);
    void drawPitchStroke (int i, float v, const int* base);
    void drawLaneStroke (int i, float v, const float* base);
    void dragLevel (int i, float v);
    juce::String applyTypedValue (int i, RepeatLane typedOn, const juce::String& text);
    void addToolItems (juce::PopupMenu& menu, int i);

    juce::Random random;  // for humanising

    void paintScale (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintBars (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintTimeAxis (juce::Graphics& g, const RepeatGeometry& geo) const;
    void paintBubble (juce::Graphics& g, const RepeatGeometry& geo) const;
    // How far each repeat swings in time under the MOD section, drawn across its bar's cap.
    void paintSwings (juce::Graphics& g, const RepeatGeometry& geo) const;

    MirvaneProcessor& processor;
    DelayTiming timing;
    TapList taps;
    ModulationSettings modulation;  // as last refreshed
    double spanMs = 1.0;
    float curves[2][curvePointCount] {};
    float levelSnapshot[curvePointCount] {};
    int pitches[2][pitchSlotCount] {};
    int pitchSnapshot[pitchSlotCount] {};
    float pans[2][pitchSlotCount] {};
    float tones[2][pitchSlotCount] {};
    float laneSnapshot[pitchSlotCount] {};
    RepeatLane lane = RepeatLane::level;
    bool stacked = false;
    bool linked = true;
    int hoverIndex = -1;
    int anchorIndex = -1;
    int editChannel = 0;
    float anchorValue = 0.0f;
    int lastIndex = -1;
    float lastValue = 0.0f;
    RepeatLane lastLane = RepeatLane::level;
    bool dragging = false;
    bool lineDrag = false;
    bool strokeOpen = false;
    juce::String strokeName;
    ShapeSnapshot strokeStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatView)
};

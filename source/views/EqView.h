#pragma once

#include "EqGeometry.h"
#include "EqSpectrum.h"
#include "look/FilledCurveLayers.h"
#include "look/Palette.h"
#include "look/ValueField.h"
#include "processor/MirvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor of both equalisers over a live spectrum of the signal the shown section works
// on. Bands are numbered handles on a frequency/gain plane: double-click adds or removes one,
// dragging moves it, the wheel changes its Q, right-click offers type, slope, reset and
// delete. Every change goes to the band's parameters as a host gesture; the view keeps only a
// snapshot that it re-reads on every refresh.
class EqView : public juce::Component
{
public:
    explicit EqView (MirvaneProcessor& p);
    ~EqView() override;

    // One timer tick: re-reads the bands, drains both analyser FIFOs and, while the window
    // shows the view, analyses; the spectrum is drawn anew every other tick.
    void refresh();
    // 0 for the Pre EQ, 1 for the Post EQ. A change clears the selection and the spectrum.
    void setSection (int s);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The right-click menu of band b, as shown (its actions change the band): its type, its
    // slope, its frequency, gain or Q typed, a reset and delete.
    juce::PopupMenu bandMenu (int b);
    // Opens the field at band b's handle for its "Freq", "Gain" or "Q"; Return sets it as one
    // undo step (see EqViewEntry.cpp).
    void enterValue (int b, const juce::String& suffix);
    ValueField entryField;
    // The readout of the band being dragged or hovered; empty when there is none.
    juce::String readoutText() const;

    int selected() const { return selectedBand; }
    const EqSpectrum& analyser() const { return spectrum; }

    juce::Colour accent = Palette::accentTape;

private:
    EqGeometry geometry() const { return { (float) getWidth(), (float) getHeight() }; }
    juce::RangedAudioParameter& bandParam (int b, const juce::String& suffix) const;
    void setBandParam (int b, const juce::String& suffix, float value);
    void setWithinGesture (int b, const juce::String& suffix, float value);
    // Ends the drag's open gestures, whatever ends the drag: mouse-up, a page change, closing.
    void endDrag();
    // Shows the bands as the parameters now hold them, without touching the spectrum.
    void rereadBands();
    void showMenu (int b);
    bool seenOnScreen();
    void addBand (juce::Point<float> p);
    juce::String applyTypedValue (int b, const juce::String& suffix, const juce::String& text);

    // Everything the overlay (responses, handles, header) is drawn from.
    struct OverlayState
    {
        EqBandSet bands {};
        bool sectionOn = true;
        int section = 0, hoverBand = -1, selectedBand = -1;
        juce::Colour accent;
        double sampleRate = 0.0;

        bool operator== (const OverlayState& other) const;
    };
    OverlayState overlayState() const;

    void paintBackdrop (juce::Graphics& g, const EqGeometry& geo) const;
    void paintOverlay (juce::Graphics& g, const EqGeometry& geo) const;
    void paintGrid (juce::Graphics& g, const EqGeometry& geo) const;
    void spectrumPoints (const EqGeometry& geo, std::vector<juce::Point<float>>& points) const;
    juce::Rectangle<float> plotArea (const EqGeometry& geo) const;
    void paintResponses (juce::Graphics& g, const EqGeometry& geo) const;
    void paintHandles (juce::Graphics& g, const EqGeometry& geo) const;
    void paintReadout (juce::Graphics& g, const EqGeometry& geo) const;

    MirvaneProcessor& processor;
    int section = 0;
    int selectedBand = -1;
    int hoverBand = -1;
    int dragBand = -1;
    EqBandSet bands {};
    bool sectionOn = true;
    juce::Point<float> dragStart;
    float dragStartFreq = 1000.0f;
    float dragStartX = 0.0f;
    float dragStartGain = 0.0f;
    EqSpectrum spectrum;
    // The panel and grid under the spectrum, the curves, handles and header over it.
    FilledCurveLayers layers;
    OverlayState overlayShown;
    int ticksSinceFrame = 0;
    // The spectrum's curve as the screen shows it, and the next frame's: a frame repaints only
    // the strips where they differ. Empty until the first paint at this size and section.
    std::vector<juce::Point<float>> curve, nextCurve;
    static constexpr float spectrumLineWidth = 1.0f;
    bool minimised = false;
    int ticksToMinimisedCheck = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqView)
};

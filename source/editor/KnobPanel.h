#pragma once

#include "look/ChoiceButtons.h"
#include "look/Knob.h"
#include "look/Lamp.h"
#include "look/LeftClickOnly.h"
#include "look/ValueField.h"
#include "TapTempo.h"
#include "TempoDisplay.h"
#include "look/Lcd.h"
#include "processor/MirvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The panel under the displays: each channel's DELAY and REPEATS with their readout, the SYNC
// column, the character knobs (COLOR, DRIVE, WIDTH with its TYPE and IMAGER) and DUCK and MIX;
// and, in its top row beside the scope, the MOD section (SHAPE, RATE, DEPTH, DRIFT, PHASE; see
// KnobPanelModulation.cpp). Only its controls take the mouse: the scope shows through the rest
// of that row.
// It binds every control to its parameter and gives each knob its menu and its typed value;
// each tick it follows the links and keeps the readouts with the processor. The window draws
// the panel's body behind it.
//
// Members are declared in the order that makes destruction safe: attachments go before the
// controls they bind.
class KnobPanel : public juce::Component
{
public:
    // `bubbles` holds the knobs' value bubbles, so that they may reach past the panel.
    KnobPanel (MirvaneProcessor& p, juce::Component& bubbles);
    ~KnobPanel() override;

    void resized() override;
    // The top row's height, the scope's and the gap under it: the panel body starts below it.
    static constexpr int modRowHeight = 140;
    // The MOD section's width at the top row's right.
    static constexpr int modWidth = 420;
    // The MOD section's area, in the panel's own coordinates.
    juce::Rectangle<int> modArea() const { return { getWidth() - modWidth, 0, modWidth, modRowHeight - 10 }; }
    // The dividers between the panel's columns, in its own coordinates.
    std::array<int, 3> dividers() const { return dividerX; }

    // Each tick: the bindings that follow SYNC, the links and what is enabled, then the
    // readouts with the timing that plays.
    void followControls();
    void showReadouts (const DelayTiming& timing, double nowMs);
    // How much the ducker takes off the repeats, on DUCK's caption ("DUCK -4.5 dB") while it is
    // at least half a decibel, falling back slowly so that it can be read.
    void showDucking (float reductionDb);
    void setAccent (juce::Colour colour);
    void attachDelayKnobs (bool synced);
    // RATE shows Hz, or with SYNC on the note value one swing takes.
    void attachModRateKnob (bool synced);
    // SYNC on or off as one undo step. Switched off, each channel's free time becomes the time
    // that was playing (within the free time's range), so the echo stays where it was; switched
    // on, the note value last set plays again.
    void switchSync (bool on);

    // A knob's right-click menu: "Enter value...", "Reset to default", and the host's own
    // entries for its parameter where the host offers them.
    juce::PopupMenu knobMenu (Knob& knob);
    // Opens the typed-value field over `knob`. Return sets what it reads as one gesture (text
    // that names no value leaves the field open and says why); Escape or a click elsewhere
    // closes it.
    void enterValue (Knob& knob);
    void commitTypedValue() { valueField.commit(); }
    // The reason the last entry was refused, shown under the open field; empty once it closes.
    juce::String refusal() const { return valueField.refusal(); }

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    MirvaneProcessor& processorRef;
    ChoiceButtons timingButtons;
    ChoiceButtons spreadButtons;
    std::array<Knob, 2> delayKnobs;
    std::array<Knob, 2> repeatsKnobs;
    std::array<juce::Label, 2> delayLabels, repeatsLabels;
    std::array<Lcd, 2> lcds;
    LeftClickOnly<juce::ToggleButton> linkTimeButton { "LINK" }, linkFeedbackButton { "LINK" };
    Lamp syncLamp { "SYNC" }, pingPongLamp { "PING PONG" }, imagerLamp { "" };
    Knob mixKnob, colorKnob, widthKnob, duckKnob, driveKnob;
    Knob modRateKnob, modDepthKnob, modDriftKnob, modPhaseKnob;
    ChoiceButtons modShapeButtons;
    // The tempo SYNC plays at, under the delay readouts, and the button that taps it.
    TempoDisplay tempoDisplay;
    LeftClickOnly<juce::TextButton> tapButton { "TAP" };
    // Milliseconds for the taps; tests replace it to tap without waiting.
    std::function<double()> tapClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // The field a typed value is entered in, over its knob while it is open.
    ValueField valueField;
    juce::Label mixLabel, colorLabel, widthLabel, typeLabel, duckLabel, driveLabel, imagerLabel;
    juce::Label modLabel, modShapeLabel, modRateLabel, modDepthLabel, modDriftLabel, modPhaseLabel;
    std::array<std::unique_ptr<SliderAttachment>, 2> delayAttachments, repeatsAttachments;
    std::unique_ptr<SliderAttachment> colorAttachment, widthAttachment, driveAttachment, duckAttachment, mixAttachment,
        tempoAttachment, modRateAttachment, modDepthAttachment, modDriftAttachment, modPhaseAttachment;
    std::unique_ptr<ButtonAttachment> imagerAttachment, linkTimeAttachment, linkFeedbackAttachment, pingPongAttachment;
    // SYNC shows its parameter; a click goes through switchSync.
    std::unique_ptr<juce::ParameterAttachment> syncAttachment;

private:
    void setupKnob (Knob& knob, juce::Component& bubbles);
    void bindKnob (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const juce::String& id);
    juce::RangedAudioParameter& boundTo (const Knob& knob) const;
    void setupLabel (juce::Label& label, const juce::String& text);
    static void setLegends (juce::Slider& knob, const juce::String& minText, const juce::String& maxText);
    // Sets what `text` typed for parameter `id` asks for; the reason it refuses the text, if it does.
    juce::String applyTypedValue (const juce::String& id, const juce::String& text);
    void followLinks (bool linkDelay, bool linkRepeats);
    void updateReadout (int channel, const DelayTiming& timing, bool synced, bool linkDelay, double now);
    void showOnLcd (int channel, const juce::String& text, int legend, bool capped);

    void tapTempo();
    void setupModulation (juce::Component& bubbles);
    void layOutModulation();

    TapTempo taps;
    juce::Slider* heldKnob = nullptr;  // the knob being dragged, if any
    std::array<int, 3> dividerX {};
    int lastSync = -1;
    int lastModSync = -1;
    std::array<float, 2> lastRepeats { -1.0f, -1.0f };
    std::array<double, 2> holdUntilMs { 0.0, 0.0 };
    float shownDuckDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPanel)
};

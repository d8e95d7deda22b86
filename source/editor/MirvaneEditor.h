#pragma once

#include "FrameTicker.h"
#include "PresetBar.h"
#include "look/CachedLayer.h"
#include "look/ChoiceButtons.h"
#include "look/Knob.h"
#include "look/Lamp.h"
#include "look/LeftClickOnly.h"
#include "look/Lcd.h"
#include "look/MirvaneLook.h"
#include "look/ResizeCorner.h"
#include "processor/MirvaneProcessor.h"
#include "views/EqView.h"
#include "views/RepeatView.h"
#include "views/ScopeView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in window: every control bound to its parameter, one 920 x 750 layout, and four
// pages (LEVEL, PITCH, PRE EQ, POST EQ) sharing the large display area. A 16 ms timer keeps it
// in step with the processor (see MirvaneEditorLiveState.cpp).
//
// The layout is drawn at a size the user picks from the title's menu (75 to 200 %, kept in the
// user's settings) times the host's own scale: one transform on the whole window, so every
// position, hit area and gesture is in layout units whatever the size (see MirvaneEditorSize.cpp).
//
// Members are declared in the order that makes destruction safe: attachments go before the
// controls they bind, and the look outlives every control.
class MirvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit MirvaneEditor (MirvaneProcessor& p);
    ~MirvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Brings the window up to date with the processor: 60 times a second, from the ticker.
    void tick();
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    // The host's scale for its display; the user's size multiplies it.
    void setScaleFactor (float newScale) override;

    // The size the window is drawn at (the user's pick, or the largest that fits the screen).
    float windowSize() const { return shownSize; }
    // Draws the window at `size` and keeps it as this user's choice; false when `size` is no step.
    bool pickWindowSize (float size);
    juce::PopupMenu sizeMenu();
    // The size a drag of the resize corner asks for, `moved` screen pixels from where it began
    // at `startSize`: the step nearest it that fits the screen.
    float sizeForCornerDrag (float startSize, juce::Point<int> moved) const;

    void setPage (int newPage);
    void setAccent (juce::Colour colour);
    void attachDelayKnobs (bool synced);

    int currentPage() const { return page; }

    // The screen area the window must fit (the display it shows on); tests stand in others.
    std::function<juce::Rectangle<int>()> screen;

    // Milliseconds for the readouts' hold; tests replace it to step time without sleeping.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    MirvaneProcessor& processorRef;
    MirvaneLook look;
    RepeatView repeatView;
    ScopeView scopeView;
    ChoiceButtons modeButtons;
    ChoiceButtons timingButtons;
    ChoiceButtons spreadButtons;
    std::array<LeftClickOnly<juce::TextButton>, 4> presetButtons;
    LeftClickOnly<juce::TextButton> undoButton, redoButton;
    // The title: a click opens the window size menu.
    struct TitleButton : juce::Button
    {
        TitleButton() : juce::Button ("Mirvane") {}
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    } titleButton;
    PresetBar presetBar;
    // Dragged, it picks the size step nearest the drag (the same steps as the title's menu).
    ResizeCorner resizeCorner;
    juce::Label hintLabel;
    std::array<juce::TextButton, 4> pageButtons;
    EqView eqView;
    std::array<LeftClickOnly<juce::ToggleButton>, 2> eqOnButtons;
    juce::TooltipWindow tooltipWindow { this, 700 };
    std::array<Knob, 2> delayKnobs;
    std::array<Knob, 2> repeatsKnobs;
    std::array<juce::Label, 2> delayLabels, repeatsLabels;
    std::array<Lcd, 2> lcds;
    std::array<std::unique_ptr<SliderAttachment>, 2> delayAttachments, repeatsAttachments;
    LeftClickOnly<juce::ToggleButton> linkTimeButton { "LINK" }, linkFeedbackButton { "LINK" };
    LeftClickOnly<juce::ToggleButton> linkShapeButton { "LINK L/R" }, stackButton { "STACK" };
    Lamp syncLamp { "SYNC" }, pingPongLamp { "PING PONG" }, imagerLamp { "" };
    Knob mixKnob, colorKnob, widthKnob, duckKnob, driveKnob;
    // The field a typed value is entered in, over its knob while it is open.
    juce::TextEditor valueField;
    juce::Label mixLabel, colorLabel, widthLabel, typeLabel, duckLabel, driveLabel, imagerLabel;
    std::unique_ptr<SliderAttachment> colorAttachment, widthAttachment, driveAttachment, duckAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> imagerAttachment, linkTimeAttachment, linkFeedbackAttachment, linkShapeAttachment,
        stackAttachment, syncAttachment, pingPongAttachment;
    std::array<std::unique_ptr<ButtonAttachment>, 2> eqOnAttachments;

private:
    void paintBackground (juce::Graphics& g);
    void setupKnob (Knob& knob);
    void bindKnob (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const juce::String& id);
    juce::RangedAudioParameter& boundTo (const Knob& knob) const;

public:
    // A knob's right-click menu: "Enter value...", "Reset to default", and the host's own
    // entries for its parameter where the host offers them.
    juce::PopupMenu knobMenu (Knob& knob);
    // Opens the typed-value field over `knob`; Enter sets the text through the parameter's own
    // text conversion as one gesture, Escape or a click elsewhere cancels.
    void enterValue (Knob& knob);
    void commitTypedValue();

private:
    void setupLabel (juce::Label& label, const juce::String& text);
    void setLegends (juce::Slider& knob, const juce::String& minText, const juce::String& maxText);
    void applyPreset (int index);
    void followLinks (bool linkDelay, bool linkRepeats);
    void copyShapesOnLink();
    void updateReadout (int channel, const DelayTiming& timing, bool synced, bool linkDelay, double now);
    void showOnLcd (int channel, const juce::String& text, int legend, bool capped);
    void updateHistoryButtons();
    void applyScale();
    juce::Rectangle<int> screenArea() const;
    juce::Point<int> windowChrome() const;
    bool ownsItsWindow() const;
public:
    // Per tick: a standalone window is kept inside its screen (hosts place their own).
    void keepWindowOnScreen();
private:
    juce::Rectangle<int> lastWindowArea;
    juce::Point<int> appliedChrome;
    juce::Point<int> layoutSize() const { return { getWidth(), getHeight() }; }  // the window at 100 %

    int page = 0;
    float hostScale = 1.0f;
    float chosenSize = 1.0f;  // the user's pick
    float shownSize = 1.0f;   // what the screen allows of it
    float cornerDragFrom = 1.0f;  // the size when the resize corner was pressed
    juce::String settingsProblem;
    juce::Rectangle<int> hintAreaShape, hintAreaEq;
    int lastLinkShape = -1;
    juce::Slider* heldKnob = nullptr;  // the knob being dragged, if any
    juce::String shownUndo { "-" }, shownRedo { "-" };  // the steps the history buttons name
    juce::Rectangle<int> panelArea;
    CachedLayer background;  // the title, the panel and its dividers
    std::array<int, 3> dividerX {};
    int lastMode = -1, lastSync = -1;
    std::array<float, 2> lastRepeats { -1.0f, -1.0f };
    std::array<double, 2> holdUntilMs { 0.0, 0.0 };
    // Last, so it stops before anything it ticks goes.
    FrameTicker ticker { *this, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirvaneEditor)
};

#pragma once

#include "FrameTicker.h"
#include "KnobPanel.h"
#include "PresetBar.h"
#include "look/CachedLayer.h"
#include "look/ChoiceButtons.h"
#include "look/LeftClickOnly.h"
#include "look/Lcd.h"
#include "look/MirvaneLook.h"
#include "look/ResizeCorner.h"
#include "processor/MirvaneProcessor.h"
#include "views/EqView.h"
#include "views/RepeatView.h"
#include "views/MeterStrip.h"
#include "views/ScopeView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in window: the header (title, preset bar, undo, mode), four pages (LEVEL, PITCH,
// PRE EQ, POST EQ) sharing the large display area, the scope and the knob panel (KnobPanel),
// composed into one 920 x 750 layout. A 16 ms timer keeps it in step with the processor (see
// MirvaneEditorLiveState.cpp). Keys and clicks reach the control they are meant for (see
// MirvaneEditorKeys.cpp).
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
    // Gives the keys to the next control in tab order (or the previous), from wherever they are.
    bool moveFocus (bool forwards);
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

    int currentPage() const { return page; }

    // The screen area the window must fit (the display it shows on); tests stand in others.
    std::function<juce::Rectangle<int>()> screen;

    // Milliseconds for the readouts' hold; tests replace it to step time without sleeping.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    MirvaneProcessor& processorRef;
    MirvaneLook look;
    RepeatView repeatView;
    ScopeView scopeView;
    // In the scope's left margin: the input and output meters.
    MeterStrip meters;
    ChoiceButtons modeButtons;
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
    // Pages 0 LEVEL, 1 PITCH, 2 PRE EQ, 3 POST EQ, 4 PAN, 5 TONE (see EditorHints.h).
    std::array<juce::TextButton, 6> pageButtons;
    EqView eqView;
    std::array<LeftClickOnly<juce::ToggleButton>, 2> eqOnButtons;
    juce::TooltipWindow tooltipWindow { this, 700 };
    LeftClickOnly<juce::ToggleButton> linkShapeButton { "LINK L/R" }, stackButton { "STACK" };
    // On the PITCH page: the set strokes snap to; a click opens the sets.
    LeftClickOnly<juce::TextButton> snapButton;
    juce::PopupMenu snapMenu();
    KnobPanel knobs;
    std::unique_ptr<ButtonAttachment> linkShapeAttachment, stackAttachment;
    std::array<std::unique_ptr<ButtonAttachment>, 2> eqOnAttachments;

private:
    void paintBackground (juce::Graphics& g);
    void applyPreset (int index);
    void copyShapesOnLink();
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
    juce::Rectangle<int> modArea;  // the MOD section's body, beside the scope
    int lastLinkShape = -1;
    juce::String shownUndo { "-" }, shownRedo { "-" };  // the steps the history buttons name
    juce::Rectangle<int> panelArea;
    CachedLayer background;  // the title, the panel and its dividers
    int lastMode = -1;
    int shownSnap = -1;
    // Last, so it stops before anything it ticks goes.
    FrameTicker ticker { *this, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirvaneEditor)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's rotary knob: a slider that drags the same way whatever keys are held, except
// Shift, which makes the drag ten times finer (the speed-dependent mode JUCE puts on Ctrl is
// off). A right-click opens the owner's menu (`onMenu`) and never moves the value; Alt+click asks
// the owner for a typed value (`onEnterValue`). Its value's text carries the unit (`unit`), for
// the bubble shown while it moves. One wheel notch moves it 1 % of its travel, or one step of
// a stepped parameter (a tenth of either with Shift, never less than one step). With the
// keyboard focus it wears the focus ring (after a click, from its first key on); the arrow keys
// move it as a notch does, Page Up and Down ten times as far, Home and End to its ends. The
// owner sets the value a notch or a key asks for (`onStep`; `burst` for wheel notches, which may
// be one undo step together), so that it reaches the host as a gesture.
class Knob : public juce::Slider
{
public:
    static constexpr double fineRatio = 0.1;

    Knob();

    std::function<void()> onMenu, onEnterValue;
    std::function<void (double value, bool burst)> onStep;
    void setUnit (const juce::String& unit);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    // No tooltip while the value's bubble shows: one text at a time over the panel.
    juce::String getTooltip() override;
    void focusGained (juce::Component::FocusChangeType cause) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    // The value `notches` wheel notches or arrow presses away (a tenth of a notch each if fine).
    double stepped (double notches, bool fine);
    void step (double target, bool burst);
    void showKeysInUse();

    // The drag as the slider sees it: the mouse's moves since the press, Shift's a tenth as far.
    juce::Point<float> dragged, lastMouse;
    bool handling = false;  // a left press the slider is handling
};

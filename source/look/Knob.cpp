/*
 * Turns mouse, wheel and key input into value changes on a JUCE slider. A plain press goes on to
 * the slider, but with a position the drag adds up itself so that Shift can slow it; a press that
 * opens the menu or asks for a typed value is kept from the slider. Wheel notches and keys work
 * out a target value instead and hand it to the owner's callback, or set it directly when there is
 * none. The "focusRing" property carries the ring's state from the focus and key handlers to
 * painting.
 */
#include "Knob.h"

#include "FocusRing.h"

Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The last argument stops a held key from switching the slider into its speed-dependent mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupMenuEnabled (false);
    setWantsKeyboardFocus (true);
}

void Knob::setUnit (const juce::String& unit)
{
    // The space is part of the suffix, so an empty unit leaves no trailing space after the number.
    setTextValueSuffix (unit.isEmpty() ? juce::String() : " " + unit);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so that after either early return below the drag and release of that press
    // are ignored too.
    handling = false;
    if (e.mods.isPopupMenu())
    {
        if (onMenu != nullptr)
            onMenu();
        return;
    }
    if (e.mods.isAltDown() && onEnterValue != nullptr)
    {
        onEnterValue();
        return;
    }
    handling = true;
    dragged = lastMouse = e.position;
    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! handling)
        return;
    const auto moved = e.position - lastMouse;
    lastMouse = e.position;
    // Adding up moves, rather than scaling the whole distance, keeps the value from jumping when
    // Shift changes mid-drag: 30 pixels plain and then 20 with Shift make 32.
    dragged += e.mods.isShiftDown() ? moved * (float) fineRatio : moved;
    juce::Slider::mouseDrag (e.withNewPosition (dragged));
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! handling)
        return;
    handling = false;
    juce::Slider::mouseUp (e.withNewPosition (dragged));
}

double Knob::stepped (double notches, bool fine)
{
    const auto range = getRange();
    const double interval = getInterval();
    constexpr double travelPerNotch = 0.01, mostSteps = 100.0;
    // A range of 0 to 10 in steps of 1 moves one step a notch, with Shift or without; 0 to 1000 in
    // steps of 1 has too many steps and moves by travel.
    const bool isStepped = interval > 0.0 && range.getLength() / interval <= mostSteps;

    double target;
    if (isStepped)
        target = getValue() + notches * interval;
    else
        target = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue())
                                                                         + notches * travelPerNotch * (fine ? fineRatio : 1.0)));
    // A notch always moves a quantised value by at least its step.
    if (interval > 0.0 && std::abs (target - getValue()) < interval)
        target = getValue() + (notches > 0.0 ? interval : -interval);
    // At an end of the range the minimum step above overshoots; clipping brings the target back to
    // the end, and step() then drops it as no change.
    return range.clipValue (target);
}

void Knob::step (double target, bool burst)
{
    if (target == getValue())
        return;
    if (onStep != nullptr)
        onStep (target, burst);
    else
        setValue (target, juce::sendNotificationSync);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (delta == 0.0f || ! isEnabled())
        return;
    // The size of the delta is ignored: one wheel event counts as one notch.
    const double direction = (delta > 0.0f) != wheel.isReversed ? 1.0 : -1.0;
    step (stepped (direction, e.mods.isShiftDown()), true);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    const int code = key.getKeyCode();
    const bool fine = key.getModifiers().isShiftDown();
    constexpr double pageNotches = 10.0;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step (stepped (1.0, fine), false);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step (stepped (-1.0, fine), false);
    else if (code == juce::KeyPress::pageUpKey)
        step (stepped (pageNotches, fine), false);
    else if (code == juce::KeyPress::pageDownKey)
        step (stepped (-pageNotches, fine), false);
    else if (code == juce::KeyPress::homeKey)
        step (getMinimum(), false);
    else if (code == juce::KeyPress::endKey)
        step (getMaximum(), false);
    else
        return false;
    // A knob clicked shows no ring until its keys are used: then the ring says where they go.
    showKeysInUse();
    return true;
}

void Knob::showKeysInUse()
{
    if (! (bool) getProperties()["focusRing"])
    {
        getProperties().set ("focusRing", true);
        repaint();
    }
}

void Knob::focusGained (juce::Component::FocusChangeType cause)
{
    getProperties().set ("focusRing", showsFocusRing (cause));
    repaint();
}

void Knob::focusLost (juce::Component::FocusChangeType)
{
    // The property stays as it was; the ring goes because painting also requires the keyboard
    // focus.
    repaint();
}

void Knob::paintOverChildren (juce::Graphics& g)
{
    paintFocusRing (g, *this);
}

juce::String Knob::getTooltip()
{
    return getCurrentPopupDisplay() != nullptr ? juce::String() : juce::Slider::getTooltip();
}

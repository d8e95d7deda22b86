#include "Knob.h"

Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupMenuEnabled (false);
}

void Knob::setUnit (const juce::String& unit)
{
    setTextValueSuffix (unit.isEmpty() ? juce::String() : " " + unit);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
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

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (delta == 0.0f || ! isEnabled())
        return;
    const double direction = (delta > 0.0f) != wheel.isReversed ? 1.0 : -1.0;
    const auto range = getRange();
    const double interval = getInterval();
    constexpr double travelPerNotch = 0.01, mostSteps = 100.0;
    const bool stepped = interval > 0.0 && range.getLength() / interval <= mostSteps;
    const double fine = e.mods.isShiftDown() ? fineRatio : 1.0;

    double target;
    if (stepped)
        target = getValue() + direction * interval;
    else
        target = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + direction * travelPerNotch * fine));
    // A notch always moves a stepped or finely quantised value by at least its step.
    if (interval > 0.0 && std::abs (target - getValue()) < interval)
        target = getValue() + direction * interval;
    target = range.clipValue (target);
    if (target == getValue())
        return;

    if (onWheel != nullptr)
        onWheel (target);
    else
        setValue (target, juce::sendNotificationSync);
}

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

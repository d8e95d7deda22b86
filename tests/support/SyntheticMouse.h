/*
 * Builds mouse events to hand straight to a component's handlers, with no window or real pointer
 * involved. The press has the same place and time as the event itself, and the event is marked as
 * not dragged.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events as a component receives them from JUCE, aimed at a point of its own.
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false };
}

// The left button is included because a shift-click handler sees both modifiers.
inline const juce::ModifierKeys shiftHeld { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftHeld { juce::ModifierKeys::leftButtonModifier };

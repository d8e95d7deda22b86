#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The ring a control that has the keyboard focus wears, in the look's accent: where Tab has
// taken the keys. A click that gives a control the focus shows none: the mouse is where it is.
void paintFocusRing (juce::Graphics& g, const juce::Component& control);

// Whether a control that gained the focus this way shows the ring.
inline bool showsFocusRing (juce::Component::FocusChangeType cause)
{
    return cause != juce::Component::focusChangedByMouseClick;
}

#include "FocusRing.h"

#include "MirvaneLook.h"

// The owner's focusGained marks whether the ring shows ("focusRing").
void paintFocusRing (juce::Graphics& g, const juce::Component& control)
{
    if (! control.hasKeyboardFocus (false) || ! control.getProperties()["focusRing"])
        return;
    constexpr float thickness = 1.5f, corner = 4.0f;
    g.setColour (accentOf (control));
    g.drawRoundedRectangle (control.getLocalBounds().toFloat().reduced (thickness * 0.5f), corner, thickness);
}

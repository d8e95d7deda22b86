#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A button that a right-click (or whatever the platform opens menus with) never presses: a
// right-click on a switch in a plug-in's window is expected to do nothing, not to change the sound.
template <typename ButtonType>
class LeftClickOnly : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseUp (e);
    }
};

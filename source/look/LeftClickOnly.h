#pragma once

#include "FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A button that a right-click (or whatever the platform opens menus with) never presses: a
// right-click on a switch in a plug-in's window is expected to do nothing, not to change the sound.
// With the keyboard focus (Tab) it wears the focus ring, and Space presses it as Return does.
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

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::spaceKey && this->isEnabled())
        {
            // A switch clicked shows no ring until its keys are used.
            this->getProperties().set ("focusRing", true);
            this->triggerClick();
            this->repaint();
            return true;
        }
        return ButtonType::keyPressed (key);
    }

    void focusGained (juce::Component::FocusChangeType cause) override
    {
        ButtonType::focusGained (cause);
        this->getProperties().set ("focusRing", showsFocusRing (cause));
        this->repaint();
    }

    void focusLost (juce::Component::FocusChangeType cause) override
    {
        ButtonType::focusLost (cause);
        this->repaint();
    }

    void paintOverChildren (juce::Graphics& g) override { paintFocusRing (g, *this); }
};

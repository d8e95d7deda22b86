#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A plug-in window inside a host's, as the plug-in wrappers hold it: sized to the editor as
// drawn (its scale included), and fed mouse events the way the display delivers them.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        childBoundsChanged (&editor);
    }

    void childBoundsChanged (juce::Component*) override
    {
        const auto drawn = getLocalArea (&editor, editor.getLocalBounds());
        setSize (drawn.getWidth(), drawn.getHeight());
    }

    // A mouse event at a point of the editor's layout, turned into the window's pixels, as the
    // display reports it to the window.
    void mouse (juce::Point<float> layoutPoint, juce::ModifierKeys buttons)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, getLocalPoint (&editor, layoutPoint), buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
    }

    // A left-button drag in `steps` moves, released at its end.
    void drag (juce::Point<float> from, juce::Point<float> to, int steps)
    {
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        mouse (from, {});
        mouse (from, held);
        for (int i = 1; i <= steps; ++i)
            mouse (from + (to - from) * ((float) i / (float) steps), held);
        mouse (to, {});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

private:
    juce::Component& editor;
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Without a window manager some of the atoms JUCE asks for do not exist, and Xlib's default
// handler ends the process over them. A DAW's process has a window manager; here such errors
// are ignored.
void ignoreXErrors();

// Whether there is an X display to open windows on (the test command provides a virtual one).
bool haveDisplay();

// The window a DAW would put the plug-in's view into.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& view) : editor (view)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setTopLeftPosition (40, 40);
        ignoreXErrors();
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~HostWindow() override
    {
        removeChildComponent (&editor);
    }

    void resized() override { editor.setBounds (getLocalBounds()); }

    juce::AudioProcessorEditor& editor;
};

inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A choice parameter as a row of joined text buttons or a column of lamps. Only the parameter
// lights a button: a click asks the host for the new value, and the value lights its button,
// so exactly one is on whatever sets it (a click, automation or a loaded project).
class ChoiceButtons : public juce::Component
{
public:
    ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& labels, bool vertical);

    void resized() override;
    // One line per button, in their order.
    void setTooltips (const juce::StringArray& lines);

    juce::OwnedArray<juce::Button> buttons;

private:
    juce::ParameterAttachment attachment;
    bool vertical;
};

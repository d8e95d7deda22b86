#include "TypedValue.h"

std::optional<float> typedValue (const juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    const auto text = typed.trim();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const int index = choice->choices.indexOf (text, true);
        if (index < 0)
            return std::nullopt;
        return choice->convertTo0to1 ((float) index);
    }
    if (! text.containsAnyOf ("0123456789"))
        return std::nullopt;
    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text));
}

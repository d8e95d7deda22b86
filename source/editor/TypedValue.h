#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// What text typed into a knob's field asks for: a normalised value for the knob's parameter,
// or, when the text names none, a short reason to show the user.
struct TypedValue
{
    std::optional<float> value;
    juce::String refusal;
};

// The text read as the parameter's own text conversion reads it, as a host would ("12 rep",
// "40 %", "Digital"): a choice's text must be one of its choices, any other parameter's must
// start with a finite number ("nan", "inf", "", "abc" are refused). Numbers past the range are
// taken to its end.
TypedValue readTypedValue (const juce::RangedAudioParameter& parameter, const juce::String& text);

// What text typed into a delay knob's field asks for. While SYNC is on, a note value as the
// knob shows it ("1/8", "1/8 D", "1/8 dotted", "1/4 T", "1/4 triplet", "1/2 straight"): the
// division's index among `divisions` and, where the text names one, the timing (0 straight,
// 1 dotted, 2 triplet). While SYNC is off, a time in ms ("250", "250 ms", "0.5 s"). A time
// typed while SYNC is on is refused with the reason rather than turning SYNC off: SYNC holds
// both channels, and one typed value should not change the other.
struct TypedDelay
{
    std::optional<int> division, timing;
    std::optional<double> milliseconds;
    juce::String refusal;
};

TypedDelay readTypedDelay (const juce::String& text, bool synced, const juce::StringArray& divisions);

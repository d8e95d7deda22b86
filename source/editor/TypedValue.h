#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The normalised value typed text stands for, read by the parameter's own text conversion as a
// host would ("250", "250 ms", "12 rep", "1/8", "Digital"), or nothing when the text names no
// value: a choice's text must be one of its choices, any other parameter's must hold a number.
std::optional<float> typedValue (const juce::RangedAudioParameter& parameter, const juce::String& text);

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What text typed into the displays' fields asks for: a repeat's level, pitch, pan or tone, an EQ band's
// frequency, gain or Q. Each reads the number a user would type from what the display shows
// ("-6 dB", "+7 st", "1.2 kHz"), takes values past the range to its end, and refuses text
// without a finite number with a short reason.
struct TypedEntry
{
    std::optional<float> value;
    juce::String refusal;
};

namespace TypedEntries
{
// A level in dB (0 dB at most; "off" or "-inf" is silence), as an amplitude from 0 to 1.
TypedEntry level (const juce::String& text);
// Semitones, whole, from `lowest` to `highest`.
TypedEntry semitones (const juce::String& text, int lowest, int highest);
// A frequency in Hz, or in kHz with a "k" ("1.2 kHz", "2k"), from `lowest` to `highest`.
TypedEntry frequency (const juce::String& text, float lowest, float highest);
// A position heard, -1 to +1: "L 40", "R 100", "C", or a percent (negative to the left).
TypedEntry pan (const juce::String& text);
// A tone, -1 (dark) to +1 (thin): "LP 800 Hz", "HP 2k", "flat", or a percent (negative dark).
TypedEntry tone (const juce::String& text);
// A plain number from `lowest` to `highest` (a gain in dB, a Q).
TypedEntry number (const juce::String& text, float lowest, float highest);
} // namespace TypedEntries

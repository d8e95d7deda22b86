/*
 * Turns typed text into a float within a range, or into a refusal that carries no value. Level,
 * pan and tone check their special words first; after that a number is read, converted to the unit
 * wanted and limited last by one shared helper. Tone hands its cutoffs to the frequency parser but
 * answers with its own refusal.
 */
#include "TypedEntries.h"

#include "engine/RepeatTone.h"
#include "processor/files/NumberText.h"

#include <cmath>

namespace TypedEntries
{
namespace
{
TypedEntry within (double value, double lowest, double highest)
{
    return { (float) juce::jlimit (lowest, highest, value), {} };
}
} // namespace

TypedEntry level (const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase();
    if (text == "off" || text == "-inf" || text.startsWith ("-inf "))
        return { 0.0f, {} };
    const auto db = NumberText::read (text);
    if (! db.has_value())
        return { std::nullopt, "Type a level in dB, as -6, or off" };
    // Positive entries count as 0 dB: -6 gives about 0.5, +3 gives 1.
    return within (std::pow (10.0, std::min (0.0, *db) / 20.0), 0.0, 1.0);
}

TypedEntry semitones (const juce::String& text, int lowest, int highest)
{
    const auto steps = NumberText::read (text);
    if (! steps.has_value())
        return { std::nullopt, "Type semitones, as -12 or +7" };
    // Halves round away from zero, so 6.5 asks for 7 and -6.5 for -7 before the limits apply.
    return within (std::round (*steps), lowest, highest);
}

TypedEntry frequency (const juce::String& typed, float lowest, float highest)
{
    const auto text = typed.trim().toLowerCase();
    const auto hz = NumberText::read (text);
    if (! hz.has_value())
        return { std::nullopt, "Type a frequency, as 800 or 1.2 kHz" };
    // Stripping the number leaves the unit in front: "1.2 khz" becomes "khz", so the result is
    // 1200.
    const bool kilo = text.trimCharactersAtStart ("+-.0123456789 ").startsWithChar ('k');
    return within (kilo ? *hz * 1000.0 : *hz, lowest, highest);
}

TypedEntry pan (const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase();
    if (text == "c" || text == "centre" || text == "center")
        return { 0.0f, {} };
    const bool left = text.startsWithChar ('l'), right = text.startsWithChar ('r');
    const auto percent = NumberText::read (left || right ? text.substring (1).trim() : text);
    if (! percent.has_value())
        return { std::nullopt, "Type a place, as L 40, C or R 100" };
    // A letter alone decides the side and the typed sign is dropped, so "L -40" and "L 40" both
    // give -0.4; without a letter the sign counts.
    return within ((left ? -std::abs (*percent) : right ? std::abs (*percent) : *percent) / 100.0, -1.0, 1.0);
}

TypedEntry tone (const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase();
    if (text == "flat")
        return { 0.0f, {} };
    const bool lowPass = text.startsWith ("lp"), highPass = text.startsWith ("hp");
    if (lowPass || highPass)
    {
        // The frequency parser also understands "2k" here; a cutoff outside 1 Hz to 100 kHz moves
        // to the nearer end before it becomes a tone.
        const auto hz = frequency (text.substring (2), 1.0f, 100000.0f);
        if (! hz.value)
            return { std::nullopt, "Type a tone, as LP 800 Hz, flat or HP 2k" };
        return { toneForCutoff (*hz.value, highPass), {} };
    }
    const auto percent = NumberText::read (text);
    if (! percent.has_value())
        return { std::nullopt, "Type a tone, as LP 800 Hz, flat or HP 2k" };
    return within (*percent / 100.0, -1.0, 1.0);
}

TypedEntry number (const juce::String& text, float lowest, float highest)
{
    const auto value = NumberText::read (text);
    if (! value.has_value())
        return { std::nullopt, "Type a number" };
    return within (*value, lowest, highest);
}
} // namespace TypedEntries

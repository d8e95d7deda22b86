/*
 * Turns what a user typed into a parameter value or a delay setting, or into a sentence saying why
 * it was refused. Both readers trim the text first and fill either the value or the refusal, so a
 * caller can tell success by an empty refusal. Neither changes a parameter; applying the result is
 * left to the caller.
 */
#include "TypedValue.h"

#include "processor/files/NumberText.h"

namespace
{
constexpr const char* noteHint = "SYNC is on: type a note value, as 1/8, 1/8 D or 1/4 T";
constexpr const char* timeHint = "SYNC is off: type a time, as 250 or 250 ms";

// The timing a word after a note value names: 0 straight, 1 dotted, 2 triplet; -1 none.
int timingNamed (const juce::String& word)
{
    for (const auto& [names, timing] : { std::pair { juce::StringArray { "s", "str", "straight" }, 0 },
                                         std::pair { juce::StringArray { "d", "dot", "dotted", "." }, 1 },
                                         std::pair { juce::StringArray { "t", "tri", "trip", "triplet" }, 2 } })
        if (names.contains (word, true))
            return timing;
    return -1;
}
} // namespace

TypedValue readTypedValue (const juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    const auto text = typed.trim();
    // Choices come first because their names, such as "Digital", would fail the number test below.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const int index = choice->choices.indexOf (text, true);
        if (index < 0)
            return { std::nullopt, "Type one of: " + choice->choices.joinIntoString (", ") };
        return { choice->convertTo0to1 ((float) index), {} };
    }
    // This is only a gate: the number read here is dropped, and the parameter's own conversion of
    // the whole text gives the value.
    if (! NumberText::read (text).has_value())
        return { std::nullopt, "Type a number" + (parameter.getLabel().isNotEmpty() ? ", in " + parameter.getLabel() : juce::String()) };
    return { juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text)), {} };
}

TypedDelay readTypedDelay (const juce::String& typed, bool synced, const juce::StringArray& divisions)
{
    const auto text = typed.trim().toLowerCase();
    // The slash alone tells a note from a time, so "1/8" with SYNC off is refused instead of being
    // read as 1 ms.
    const bool isNote = text.containsChar ('/');
    if (synced)
    {
        if (! isNote)
            return { std::nullopt, std::nullopt, std::nullopt, noteHint };
        // "1/8", then what follows it: nothing, a space, or the timing's word or letter.
        const auto afterSlash = text.fromFirstOccurrenceOf ("/", false, false).trim();
        // Taking only the leading digits lets the timing follow without a space: "1/8d" gives "8"
        // and leaves "d".
        const auto denominator = afterSlash.initialSectionContainingOnly ("0123456789");
        // The name is put together again without inner spaces, so "1 / 8 D" still looks up "1/8".
        const int division = divisions.indexOf (text.upToFirstOccurrenceOf ("/", false, false).trim() + "/" + denominator, true);
        if (division < 0)
            return { std::nullopt, std::nullopt, std::nullopt,
                     "No such note value: " + divisions[0] + " to " + divisions[divisions.size() - 1] };
        const auto rest = afterSlash.substring (denominator.length()).trim();
        // Timing stays empty, not 0, so the caller can tell "no timing named" from "straight".
        if (rest.isEmpty())
            return { division, std::nullopt, std::nullopt, {} };
        const int timing = timingNamed (rest);
        if (timing < 0)
            return { std::nullopt, std::nullopt, std::nullopt, "After the note: D (dotted), T (triplet) or nothing" };
        return { division, timing, std::nullopt, {} };
    }
    if (isNote)
        return { std::nullopt, std::nullopt, std::nullopt, timeHint };
    const auto number = NumberText::read (text);
    if (! number.has_value())
        return { std::nullopt, std::nullopt, std::nullopt, timeHint };
    // Strips the number to leave its unit: "2.5e3 ms" leaves "ms". The text is already in lower
    // case, so "MS" matches too.
    const auto unit = text.trimCharactersAtStart ("+-.0123456789eE ").trim();
    if (unit.isNotEmpty() && unit != "ms" && unit != "s")
        return { std::nullopt, std::nullopt, std::nullopt, "Type a time in ms or s" };
    // "0.5 s" becomes 500; a bare number counts as ms. No range is applied here.
    return { std::nullopt, std::nullopt, unit == "s" ? *number * 1000.0 : *number, {} };
}

#pragma once

#include <juce_core/juce_core.h>

// A check that outside XML text (a state block, a preset file, the A/B slot a state carries,
// the settings file) is a plain, well-formed document before JUCE's parser sees it. JUCE's parser
// recurses once per nesting level and can loop for minutes on some damaged text; this pass is one
// loop over the bytes with no recursion, so any input is judged in time linear in its length.
//
// It accepts what Mirvane and JUCE write: an optional XML declaration, elements with quoted
// attributes, character data, comments, CDATA sections and the predefined or numeric character
// references. It refuses a document type declaration (entity definitions), processing
// instructions after the declaration, more than one root, and more nesting, elements,
// attributes or character references than `limits` allow.
namespace XmlGate
{
struct Limits
{
    int maxDepth = 8;
    int maxElements = 4096;
    int maxAttributes = 64;              // on one element: JUCE's value trees add each in time that grows with their number
    int maxAttributesInAll = 16384;
    // JUCE's parser appends each character reference to the text before it, copying it whole
    // each time: the references in an attribute's value or a run of text, times its length,
    // summed over the document, may come to at most this (a saved A/B slot needs some 2^24).
    juce::int64 maxReferenceCost = (juce::int64) 1 << 28;
};

// Empty when the text may be parsed, else why not.
juce::String check (const char* text, size_t length, Limits limits = {});
inline juce::String check (const juce::String& text, Limits limits = {})
{
    return check (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

// The parsed document's root, or null with the reason in `whyNot`: the check, then JUCE's parser.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& whyNot, Limits limits = {});
} // namespace XmlGate

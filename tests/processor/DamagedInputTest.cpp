// Damaged and hostile input from outside: project states a host hands over and preset files on
// disk. Each is loaded or refused, never hangs or crashes the host, and a refused one leaves the
// instance exactly as it was.
#include "ProcessorHarness.h"
#include "processor/StateBlock.h"
#include "processor/files/NumberText.h"
#include "processor/files/XmlGate.h"
#include "processor/presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
juce::MemoryBlock stateOf (MirvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock blockOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto size = xmlText.getNumBytesAsUTF8();
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) size + 1) };
    block.append (header, sizeof (header));
    block.append (xmlText.toRawUTF8(), size + 1);
    return block;
}

juce::String nested (int depth, const char* open, const char* close)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

struct Damaged
{
    const char* name;
    juce::MemoryBlock block;
    bool loads;  // a usable state that is taken (what cannot be used of it aside)
};

std::vector<Damaged> damagedStates()
{
    juce::MemoryBlock hang;
    juce::File (MIRVANE_FUZZ_CORPUS).getChildFile ("state-parse-hang.bin").loadFileAsData (hang);
    // Escaped as an attribute's value, as a saved state carries the other slot.
    const auto deepSlot = [] (int depth) {
        return "&lt;Mirvane curve=&quot;1&quot;&gt;" + nested (depth, "&lt;a&gt;", "&lt;/a&gt;") + "&lt;/Mirvane&gt;";
    };
    const auto withSlot = [] (const juce::String& slot) {
        return blockOf (declaration + "<Mirvane abSlot=\"B\" abOther=\"" + slot + "\"><PARAM id=\"mix\" value=\"12\"/></Mirvane>");
    };
    const auto fresh = stateOf (*std::make_unique<MirvaneProcessor>());
    auto truncated = fresh;
    truncated.setSize (fresh.getSize() - 40);
    return {
        { "the parser hang found by fuzzing", hang, false },
        { "100,000 nested elements", blockOf (declaration + "<Mirvane>" + nested (100000, "<PARAM>", "</PARAM>") + "</Mirvane>"), false },
        { "1,000 nested elements in the other slot", withSlot (deepSlot (1000)), true },
        { "100,000 nested elements in the other slot", withSlot (deepSlot (100000)), false },
        { "a state over 4 MB", blockOf (declaration + "<Mirvane junk=\"" + juce::String::repeatedString ("x", largestStateBytes) + "\"/>"), false },
        { "an unknown attribute of 3 MB", blockOf (declaration + "<Mirvane junk=\"" + juce::String::repeatedString ("x", 3 << 20) + "\"><PARAM id=\"mix\" value=\"12\"/></Mirvane>"), true },
        { "a state cut short", truncated, false },
        { "an entity definition", blockOf (declaration + "<!DOCTYPE m [<!ENTITY a \"aaaaaaaa\">]><Mirvane/>"), false },
        { "a processing instruction inside", blockOf (declaration + "<Mirvane><?xml version?></Mirvane>"), false },
        { "two roots", blockOf (declaration + "<Mirvane/><Mirvane/>"), false },
    };
}
} // namespace

// Every damaged state is taken or refused, and a refused one changes nothing; what is taken
// keeps no deep slot and no long unknown attribute. An other slot too damaged for the check of
// the state around it (megabytes of escaped markup) refuses the whole state: JUCE's parser
// would spend seconds on that attribute alone.
TEST (DamagedInput, StatesAreLoadedOrRefusedWithTheInstanceUnchanged)
{
    for (const auto& c : damagedStates())
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h (48000.0, 512, 2, false);
        h.set ("mix", 61.0f);
        const auto before = stateOf (*h.processor);
        const auto whyNot = h.processor->loadState (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (whyNot.isEmpty(), c.loads) << whyNot;
        if (! c.loads)
        {
            EXPECT_EQ (stateOf (*h.processor), before);
            continue;
        }
        EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 12.0f);
        EXPECT_EQ (h.processor->slots.state().other, nullptr) << "a damaged slot stays unvisited";
        EXPECT_LT (stateOf (*h.processor).getSize(), 64u * 1024u) << "nothing large rides along";
    }
}

// The same through the preset reader: a damaged file is named unreadable, never loaded.
TEST (DamagedInput, PresetFilesAreReadOrRefused)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto file = folder.getFile().getChildFile ("Damaged.mirvanepreset");
    const auto wrap = [] (const juce::String& inner) { return declaration + "<MirvanePreset name=\"P\" version=\"1\">" + inner + "</MirvanePreset>"; };
    const struct
    {
        const char* name;
        juce::String text;
        bool reads;
    } cases[] = {
        { "a plain preset", wrap ("<Mirvane><PARAM id=\"mix\" value=\"12\"/></Mirvane>"), true },
        { "100,000 nested elements", wrap ("<Mirvane>" + nested (100000, "<PARAM>", "</PARAM>") + "</Mirvane>"), false },
        { "a file over 1 MB", wrap ("<Mirvane junk=\"" + juce::String::repeatedString ("x", (int) PresetFiles::largestFile) + "\"/>"), false },
        { "cut short", wrap ("<Mirvane><PARAM id=\"mix\" value=\"12\"/></Mirvane>").dropLastCharacters (10), false },
        { "an entity definition", "<!DOCTYPE m [<!ENTITY a \"a\">]>" + wrap ("<Mirvane/>"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        juce::String whyNot;
        const auto preset = PresetFiles::read (file, whyNot);
        EXPECT_EQ (preset.has_value(), c.reads) << whyNot;
        EXPECT_EQ (whyNot.isEmpty(), c.reads);
    }
}

// Numbers from outside are read by one reader that never overflows: what holds no finite number
// a double can hold is none, whatever JUCE's reader would have made of it.
TEST (DamagedInput, NumbersAreReadOrRefused)
{
    const struct
    {
        juce::String text;
        std::optional<double> number;
    } cases[] = {
        { "250", 250.0 },         { " +1.5e3", 1500.0 },   { "250 ms", 250.0 },     { ".5", 0.5 },
        { "-5", -5.0 },           { "1e-400", {} },        { "nan1", {} },          { "NaN 3", {} },
        { "-nan9", {} },          { "inf", {} },           { "abc", {} },           { "", {} },
        { "4850.e9248046875", {} }, { "1e400", {} },       { juce::String::repeatedString ("1", 200), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NumberText::read (c.text), c.number) << c.text;

    // The parameters' own text, which hosts and typed values go through, reads the same way.
    ProcessorHarness h (48000.0, 512, 2, false);
    auto* mix = h.processor->apvts.getParameter ("mix");
    auto* sync = h.processor->apvts.getParameter ("sync");
    for (const auto* text : { "nan1", "NaN 3", "-nan9", "inf" })
        EXPECT_TRUE (std::isfinite (mix->getValueForText (text))) << text;
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("40 %")), 40.0f);
    EXPECT_EQ (sync->getValueForText (juce::String::repeatedString ("9", 40)), 1.0f);
    EXPECT_EQ (sync->getValueForText ("Off"), 0.0f);
}

// A preset found by fuzzing: one value's exponent overflowed JUCE's number reader, also where
// its element is not named PARAM (parameters are found by their id). It loads, with that
// parameter at its default and the rest as written.
TEST (DamagedInput, ALongExponentLoadsAsTheDefault)
{
    const auto text = juce::File (MIRVANE_PROCESSOR_FIXTURES).getChildFile ("preset-long-number.mirvanepreset").loadFileAsString();
    ASSERT_TRUE (text.contains ("<PARAM id=\"post5Freq\""));
    for (const auto& variant : { text, text.replace ("<PARAM id=\"post5Freq\"", "<PABAM id=\"post5Freq\"") })
    {
        juce::String whyNot;
        const auto preset = PresetFiles::fromText (variant, whyNot);
        ASSERT_TRUE (preset.has_value()) << whyNot;
        ProcessorHarness h (48000.0, 512, 2, false);
        h.set ("post5Freq", 1234.0f);
        EXPECT_TRUE (h.processor->loadPreset (*preset).isEmpty());
        auto* damaged = h.processor->apvts.getParameter ("post5Freq");
        EXPECT_EQ (damaged->getValue(), damaged->getDefaultValue());
        EXPECT_NEAR (h.processor->apvts.getRawParameterValue ("pre5Freq")->load(), 4850.29f, 0.01f);
    }
}

// The check before the parser takes everything this plug-in and JUCE write, and is refused by
// what JUCE's parser would choke on or expand.
TEST (DamagedInput, TheXmlCheckTakesWhatWeWrite)
{
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {
        { "<Mirvane/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<A b=\"1 &amp; &#65;&#x42;\" c='2'>\n  <B/>text &lt; <!-- note --><![CDATA[<raw>]]>\n</A>\n", true },
        { "\xef\xbb\xbf<A/>", true },
        { "<A><B></A></B>", false },
        { "<A b=\"1\"c=\"2\"/>", false },
        { "<A b=1/>", false },
        { "<A>&bogus;</A>", false },
        { "<A b=\"<\"/>", false },
        { "<A>", false },
        { "text<A/>", false },
        { "", false },
        { "<!-- open", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (XmlGate::check (juce::String::fromUTF8 (c.text)).isEmpty(), c.accepted) << c.text;

    EXPECT_NE (XmlGate::check (nested (9, "<a>", "</a>")), "") << "deeper than 8";
    EXPECT_EQ (XmlGate::check (nested (8, "<a>", "</a>")), "");
}

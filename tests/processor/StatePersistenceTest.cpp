/*
 * Checks how the processor's state is written to a binary block and read back. Saves are compared
 * byte for byte or opened as XML, and loads are fed blocks built from hand-written XML, so that
 * partial, older and damaged states can be tried. Parameters sit in child elements, while curves,
 * pitches and the pan and tone lanes are attributes of the root and are kept out of the parameter
 * tree. A block that is refused must leave the processor as it was.
 */
#include "processor/MirvaneProcessor.h"
#include "processor/StateBlock.h"
#include "processor/StatePersistence.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock saveState (MirvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (MirvaneProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps XML text in the same binary framing the processor reads. The text must be well-formed,
// because the parsed result is dereferenced at once.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Builds a lane as the state spells it, with commas between the values and none at the end, so the
// count is exactly the number of values a load sees.
juce::String repeated (const juce::String& value, int count)
{
    juce::StringArray pieces;
    for (int i = 0; i < count; ++i)
        pieces.add (value);
    return pieces.joinIntoString (",");
}

// Reads a parameter in its own units, such as 50 for a mix of 50, not as the 0 to 1 value a host
// uses.
float plain (MirvaneProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// The result is null when the block cannot be read as XML, so callers assert on it before use.
std::unique_ptr<juce::XmlElement> savedXml (MirvaneProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

TEST (LegacyFeedback, RepeatCounts)
{
    // Percentages outside 0 to 100 count as the nearest end: -5 gives 1 repeat and 250 gives 64.
    // The count climbs ever faster towards the top, from 7 at 50 % to 25 at 90 % and 63 at 99 %.
    const std::pair<double, int> cases[] = { { 0, 1 },   { 0.1, 2 },  { 10, 3 },  { 25, 4 },  { 50, 7 },  { 75, 12 },
                                             { 90, 25 }, { 95, 37 },  { 99, 63 }, { 100, 64 }, { -5, 1 }, { 250, 64 } };
    for (const auto& [percent, repeats] : cases)
        EXPECT_EQ (repeatsFromLegacyFeedback (percent), repeats) << percent << " %";
}

TEST (StatePersistence, BlockLayoutAndRoundTrip)
{
    MirvaneProcessor source;
    source.apvts.getParameter ("mix")->setValueNotifyingHost (0.8f);
    source.apvts.getParameter ("post3Type")->setValueNotifyingHost (1.0f);
    // The curve goes to the right side and the pitch to the left, so the two sides differ and a
    // load that mixed them up would show.
    auto curve = makeCurvePreset (CurvePreset::curveUp);
    source.setCurve (curve.data(), 1);
    PitchSteps steps {};
    steps[3] = -12;
    source.setPitch (steps.data(), 0);

    const auto block = saveState (source);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // The block is four magic bytes, a four-byte little-endian length, the text and a closing
    // zero. The length counts the text alone, hence the 9: a text of 100 bytes makes a block of
    // 109 with 100 in the length field.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ ((std::size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    MirvaneProcessor restored;
    loadState (restored, block);
    for (auto* param : source.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        EXPECT_EQ (param->getValue(), restored.apvts.getParameter (withId->paramID)->getValue()) << withId->paramID;
    }
    for (int channel : { 0, 1 })
    {
        // Curves are written with five decimals, so a point can move by up to half of 0.00001 on
        // its way through the text. Pitches are whole numbers and must match exactly.
        for (int i = 0; i < curvePointCount; ++i)
            EXPECT_NEAR (restored.getCurve (channel)[(std::size_t) i], source.getCurve (channel)[(std::size_t) i], 5.0e-6);
        EXPECT_EQ (restored.getPitch (channel), source.getPitch (channel));
    }
    // The rounding happens once: saving what was loaded gives the same bytes again.
    EXPECT_EQ (saveState (restored), block);
}

TEST (StatePersistence, ShapeAttributesAreWrittenInOrderWithFiveDecimals)
{
    MirvaneProcessor processor;
    auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Mirvane");

    // The shapes come after the parameters, in this order; the preset's record follows them.
    int first = -1;
    // Stops at the first attribute called curve. If there is none, first stays -1 and the
    // assertion below ends the test before it is used as an index.
    for (int i = 0; i < xml->getNumAttributes() && first < 0; ++i)
        first = xml->getAttributeName (i) == "curve" ? i : -1;
    ASSERT_GE (first, 0);
    ASSERT_GE (xml->getNumAttributes(), first + 4);
    EXPECT_EQ (xml->getAttributeName (first + 1), "pitch");
    EXPECT_EQ (xml->getAttributeName (first + 2), "curveR");
    EXPECT_EQ (xml->getAttributeName (first + 3), "pitchR");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Init") << "a new instance plays Init";

    const auto curve = xml->getStringAttribute ("curve");
    EXPECT_TRUE (curve.startsWith ("1.00000,0.96877,0.93851,0.90920"));
    EXPECT_TRUE (curve.endsWith (",0.00100"));
    EXPECT_EQ (xml->getStringAttribute ("pitch"), repeated ("0", 64));
    // Parameter values are saved in their own units, here the default mix of a new instance.
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "35.0");

    // The tree itself never carries the shapes.
    for (auto attribute : { "curve", "pitch", "curveR", "pitchR" })
        EXPECT_FALSE (processor.apvts.state.hasProperty (attribute));
}

TEST (StatePersistence, PartialAndLegacyStates)
{
    const auto natural = makeCurvePreset (CurvePreset::natural);
    const auto halves = repeated ("0.5", 128);

    struct Case
    {
        const char* name;
        juce::String attributes;
        juce::String children;
        float left0, right0;  // first curve point per channel afterwards
        int pitchLeft0, pitchRight0;
        float repeatsL;
        // Asks for the whole curve to be natural still. The first point cannot tell, since natural
        // starts at 1 just as the limited curve does.
        bool curvesKept = false;
    };
    // A lane with the wrong number of values is ignored whole, neither padded nor cut, and a lane
    // given for the left alone also feeds the right. Entries that do not parse read as 0, while a
    // lane that is too large is limited. Legacy feedback of 50 gives 7 repeats, which is also the
    // default, so the case with 90 and its 25 repeats is the one that proves the conversion.
    // Feedback without a value counts as 0 and gives 1 repeat.
    const Case cases[] = {
        { "curve only feeds both", "curve=\"" + halves + "\"", "", 0.5f, 0.5f, 0, 0, 7 },
        { "127 points ignored", "curve=\"" + repeated ("0.5", 127) + "\"", "", 1.0f, 1.0f, 0, 0, 7, true },
        { "129 points ignored", "curve=\"" + repeated ("0.5", 129) + "\"", "", 1.0f, 1.0f, 0, 0, 7, true },
        { "separate right curve", "curve=\"" + halves + "\" curveR=\"" + repeated ("0.25", 128) + "\"", "", 0.5f, 0.25f, 0, 0, 7 },
        { "values limited", "curve=\"" + repeated ("2", 128) + "\" pitch=\"" + repeated ("30", 64) + "\"", "", 1.0f, 1.0f, 24, 24, 7 },
        { "unparsable values read 0", "curve=\"" + repeated ("abc", 128) + "\" pitch=\"" + repeated ("x", 64) + "\"", "", 0.0f, 0.0f, 0, 0, 7 },
        { "huge pitch saturates", "pitch=\"" + repeated ("-99999999999999999999", 64) + "\"", "", 1.0f, 1.0f, -24, -24, 7, true },
        { "pitch without pitchR copies left", "pitch=\"" + repeated ("-5", 64) + "\"", "", 1.0f, 1.0f, -5, -5, 7, true },
        { "pitch and pitchR", "pitch=\"" + repeated ("-5", 64) + "\" pitchR=\"" + repeated ("3", 64) + "\"", "", 1.0f, 1.0f, -5, 3, 7, true },
        { "legacy feedback", "", "<PARAM id=\"feedbackL\" value=\"50\"/>", 1.0f, 1.0f, 0, 0, 7, true },
        { "legacy feedback 90", "", "<PARAM id=\"feedbackL\" value=\"90\"/>", 1.0f, 1.0f, 0, 0, 25, true },
        { "repeats win over feedback", "", "<PARAM id=\"feedbackL\" value=\"90\"/><PARAM id=\"repeatsL\" value=\"5\"/>", 1.0f, 1.0f, 0, 0, 5, true },
        { "feedback without value", "", "<PARAM id=\"feedbackL\"/>", 1.0f, 1.0f, 0, 0, 1, true },
        { "not-a-number value gives default", "", "<PARAM id=\"repeatsL\" value=\"nan\"/>", 1.0f, 1.0f, 0, 0, 7, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MirvaneProcessor processor;
        // Start from pitches of 7 and the most repeats, so that the zeros and sevens expected
        // afterwards can only come from the load resetting what the state leaves out.
        PitchSteps seven {};
        seven.fill (7);
        processor.setPitch (seven.data(), -1);
        processor.apvts.getParameter ("repeatsL")->setValueNotifyingHost (1.0f);

        // The root tag is matched without regard to case: this spelling loads although saves write
        // Mirvane.
        loadState (processor, blockFromXml ("<MIRVANE " + c.attributes + ">" + c.children + "</MIRVANE>"));

        EXPECT_NEAR (processor.getCurve (0)[0], c.left0, 1.0e-6);
        EXPECT_NEAR (processor.getCurve (1)[0], c.right0, 1.0e-6);
        EXPECT_EQ (processor.getPitch (0)[10], c.pitchLeft0);
        EXPECT_EQ (processor.getPitch (1)[10], c.pitchRight0);
        if (c.curvesKept)
        {
            EXPECT_EQ (processor.getCurve (0), natural);
            EXPECT_EQ (processor.getCurve (1), natural);
        }
        EXPECT_FLOAT_EQ (plain (processor, "repeatsL"), c.repeatsL);
        for (auto attribute : { "curve", "pitch", "curveR", "pitchR" })
            EXPECT_FALSE (processor.apvts.state.hasProperty (attribute));
    }
}

TEST (StatePersistence, LegacyChildIsKeptAndWrittenAgain)
{
    MirvaneProcessor processor;
    loadState (processor, blockFromXml ("<mirvane><PARAM id=\"feedbackR\" value=\"75\"/></mirvane>"));
    EXPECT_FLOAT_EQ (plain (processor, "repeatsR"), 12.0f);

    auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    // The old feedback entry stays in the saved state beside the repeat count worked out from it,
    // 12 for 75 %. On a later load an explicit repeat count wins, as the table above shows for the
    // left side.
    EXPECT_NE (xml->getChildByAttribute ("id", "feedbackR"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "repeatsR")->getDoubleAttribute ("value"), 12.0);
    EXPECT_EQ (xml->getTagName(), "Mirvane");
}

TEST (StatePersistence, RejectedBlocksChangeNothing)
{
    MirvaneProcessor processor;
    processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.9f);
    PitchSteps steps {};
    steps.fill (-3);
    processor.setPitch (steps.data(), 0);
    // These bytes are the yardstick for every case: mix and pitch are off their defaults, so a
    // refused block that reset them would show as well.
    const auto before = saveState (processor);

    // Replaces the length field, bytes 4 to 7, in a copy of the valid block and leaves the magic
    // and the text alone.
    auto withLength = [&] (juce::uint32 length)
    {
        auto block = before;
        juce::ByteOrder::littleEndianInt (&length);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
        return block;
    };
    auto withMagic = [&]
    {
        auto block = before;
        static_cast<char*> (block.getData())[0] = 0x55;
        return block;
    };

    // Each block breaks at a different stage. Eight bytes hold the header but no text, a length
    // with its top bit set would be negative as a signed number, and 40 bytes leave 32 bytes of
    // unfinished XML. The other plug-in's block is well framed and carries a full curve of 128
    // values, so only its root tag can turn it away.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (before.getData(), 8) },
        { "wrong magic", withMagic() },
        { "zero length", withLength (0) },
        { "top bit length", withLength (0x80000010u) },
        { "other plug-in", blockFromXml ("<OtherPlugin curve=\"" + repeated ("0", 128) + "\"/>") },
        { "unparsable text", juce::MemoryBlock (before.getData(), 40) },
        { "truncated multi-byte character", [&]
          {
              // The last byte kept becomes 0xe2, which opens a three-byte character whose other
              // two bytes never come.
              juce::MemoryBlock block (before.getData(), 60);
              static_cast<char*> (block.getData())[59] = (char) 0xe2;
              return block;
          }() },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        // One processor takes all the cases in turn with no reset between them, so a change let
        // through by one would also fail those after it.
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (saveState (processor), before);
    }
}

TEST (StateBlock, Utf8Validation)
{
    // Overlong forms spend more bytes than the character needs and are refused even though their
    // bits can be read. The surrogate works out to 0xD800, which UTF-8 does not allow, and the one
    // marked too high to 0x110000, just past the last code point, 0x10FFFF.
    const std::pair<std::string, bool> cases[] = {
        { "plain <Mirvane/>", true },
        { "caf\xc3\xa9", true },
        { "\xe2\x82\xac euro", true },
        { "\xf0\x9f\x8e\xb5", true },
        { "cut \xe2\x82", false },
        { "lone \x80", false },
        { "overlong \xc0\xaf", false },
        { "overlong \xe0\x80\xaf", false },
        { "surrogate \xed\xa0\x80", false },
        { "too high \xf4\x90\x80\x80", false },
        { "bad lead \xff", false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (isWellFormedUtf8 (text.data(), (int) text.size()), valid) << text;

    // Only the bytes the length covers count, and a zero byte ends the text.
    EXPECT_FALSE (isWellFormedUtf8 ("ab\xe2\x82\xac", 4));
    EXPECT_TRUE (isWellFormedUtf8 ("ab\0\xff", 4));
}

TEST (StatePersistence, PanAndToneLanesLoadLikePitch)
{
    struct Case
    {
        const char* name;
        juce::String attributes;
        float panLeft, panRight, toneLeft, toneRight;  // repeat 10 of each lane afterwards
    };
    // Pan runs from 0 to 1 and tone from -1 to 1, with 0 as neutral for both. In the limited case
    // pan 2 becomes 1, panR -1 becomes 0 and tone -7 becomes -1, which the right side then copies
    // because toneR is absent. Lanes of 63 or 65 values are dropped whole.
    const Case cases[] = {
        { "absent: an older state plays neutral", "", 0.0f, 0.0f, 0.0f, 0.0f },
        { "both sides", "pan=\"" + repeated ("0.25", 64) + "\" panR=\"" + repeated ("0.75", 64) + "\" tone=\""
                            + repeated ("-0.5", 64) + "\" toneR=\"" + repeated ("0.5", 64) + "\"",
          0.25f, 0.75f, -0.5f, 0.5f },
        { "left only: the right copies it", "pan=\"" + repeated ("0.25", 64) + "\" tone=\"" + repeated ("-0.5", 64) + "\"",
          0.25f, 0.25f, -0.5f, -0.5f },
        { "63 values: neutral", "pan=\"" + repeated ("0.25", 63) + "\" tone=\"" + repeated ("0.5", 65) + "\"", 0.0f, 0.0f, 0.0f, 0.0f },
        { "values limited", "pan=\"" + repeated ("2", 64) + "\" tone=\"" + repeated ("-7", 64) + "\" panR=\"" + repeated ("-1", 64) + "\"",
          1.0f, 0.0f, -1.0f, -1.0f },
        { "not numbers read neutral", "pan=\"" + repeated ("nan", 64) + "\" tone=\"" + repeated ("x", 64) + "\"", 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MirvaneProcessor processor;
        LaneValues drawn {};
        // Both lanes hold 0.5 on both sides before the load, so a neutral result shows that the
        // load cleared them.
        drawn.fill (0.5f);
        processor.setPan (drawn.data(), -1);
        processor.setTone (drawn.data(), -1);

        loadState (processor, blockFromXml ("<MIRVANE " + c.attributes + "/>"));
        const auto shapes = processor.storedShapes();
        EXPECT_EQ (shapes.pan[0][10], c.panLeft);
        EXPECT_EQ (shapes.pan[1][10], c.panRight);
        EXPECT_EQ (shapes.tone[0][10], c.toneLeft);
        EXPECT_EQ (shapes.tone[1][10], c.toneRight);
        for (auto attribute : { "pan", "panR", "tone", "toneR" })
            EXPECT_FALSE (processor.apvts.state.hasProperty (attribute));

        // What was loaded is what is saved and loaded again.
        MirvaneProcessor again;
        loadState (again, saveState (processor));
        EXPECT_TRUE (sameAsSaved (again.storedShapes(), shapes));
    }
}

// A state saved before a parameter existed plays as it did then: the parameters it does not name
// take their defaults (which are that sound), whatever they were set to before the load.
TEST (StatePersistence, ParametersAnOldStateLacksTakeTheirDefaults)
{
    MirvaneProcessor processor;
    for (const auto& [id, value] : { std::pair { "modDepth", 20.0f }, std::pair { "modDrift", 50.0f }, std::pair { "tempo", 90.0f },
                                     std::pair { "mix", 80.0f } })
    {
        auto* param = processor.apvts.getParameter (id);
        // The values are in the parameter's own units and the setter takes 0 to 1, hence the
        // conversion.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    // Only mix is named, so it moves from 80 to the state's 50, while tempo goes from 90 to its
    // default of 120 and both modulation controls return to 0.
    loadState (processor, blockFromXml ("<MIRVANE><PARAM id=\"mix\" value=\"50\"/></MIRVANE>"));
    EXPECT_EQ (plain (processor, "modDepth"), 0.0f);
    EXPECT_EQ (plain (processor, "modDrift"), 0.0f);
    EXPECT_EQ (plain (processor, "tempo"), 120.0f);
    EXPECT_EQ (plain (processor, "mix"), 50.0f);
}

/*
 * Checks what a host and the audio code see of the parameters: their order, defaults, labels,
 * value ranges and texts, and the cached pointers to their values. Each test builds its own
 * processor, so no value set in one reaches another. Plain values are read from the raw atomics of
 * the parameter tree, while host values between 0 and 1 go through each parameter's own
 * conversions. The last test also runs audio, to see that values which are not finite don't reach
 * the output.
 */
#include "processor/MirvaneProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The total is 6 shared ids, 3 for each side, 7 more, two equaliser sections of 1 + 6 * 6, and 9
// at the end: 6 + 6 + 7 + 74 + 9 = 102. A position here is the parameter's index in the host, so
// an id put in the middle shifts all those after it.
juce::StringArray expectedHostOrder()
{
    juce::StringArray ids { "mode", "sync", "timing", "linkTime", "linkFeedback", "linkShape" };
    // Grouped by side, not by kind: time, division and repeats of L at 6 to 8, then those of R at
    // 9 to 11.
    for (auto side : { "L", "R" })
        ids.addArray ({ juce::String ("time") + side, juce::String ("division") + side, juce::String ("repeats") + side });
    ids.addArray ({ "pingPong", "color", "width", "spread", "imager", "stackPitch", "drive" });
    for (int section = 0; section < 2; ++section)
    {
        // A section's own switch comes before its bands: preOn is 19 with its bands at 20 to 55,
        // postOn is 56 with its bands at 57 to 92.
        ids.add (section == 0 ? "preOn" : "postOn");
        for (int band = 0; band < numEqBands; ++band)
            for (auto& suffix : eqBandSuffixes())
                ids.add (eqParamId (section, band, suffix));
    }
    ids.addArray ({ "duck", "mix", "tempo", "modRate", "modDivision", "modDepth", "modShape", "modPhase", "modDrift" });
    return ids;
}

// Throws on an unknown id, so a misspelt one fails the test with its name instead of going on with
// a null pointer.
juce::RangedAudioParameter& parameter (MirvaneProcessor& p, const juce::String& id)
{
    auto* param = p.apvts.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *param;
}

// Reads the value in the parameter's own units, or the index for a choice. The id must exist,
// because the pointer is used without a check.
float plainValue (MirvaneProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
} // namespace

TEST (ParameterLayout, HostSeesTheParametersInTheirFixedOrder)
{
    MirvaneProcessor processor;
    const auto& params = processor.getParameters();
    const auto expected = expectedHostOrder();

    // Both sizes are asserted before the loop, so an added or lost parameter shows up as a wrong
    // count and not as a long run of shifted ids.
    ASSERT_EQ (params.size(), 102);
    ASSERT_EQ (expected.size(), 102);

    for (int i = 0; i < params.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, expected[i]) << "index " << i;
        EXPECT_EQ (withId->getVersionHint(), 1);
    }

    // Display names at places where a slip in the order would show: the first of a side, the first
    // and last equaliser band fields, and the first id after the equaliser.
    EXPECT_EQ (params[6]->getName (64), "Delay L");
    EXPECT_EQ (params[20]->getName (64), "Pre EQ 1 On");
    EXPECT_EQ (params[92]->getName (64), "Post EQ 6 Slope");
    EXPECT_EQ (params[93]->getName (64), "Duck");
    EXPECT_EQ (params[15]->getName (64), "Spread Type");
}

TEST (ParameterLayout, DefaultsAndLabels)
{
    MirvaneProcessor processor;

    struct Case { const char* id; float plain; const char* label; };
    // Choices are given by index, so divisionL at 3 means 1/8. The six band frequencies are evenly
    // spaced in pitch from 100 to 12800 Hz, each 128^(1/5) = 2.639 times the one before: 100,
    // 263.9, 696.4 and so on, the same series for both sections.
    const Case cases[] = {
        { "mode", 0, "" },          { "sync", 1, "" },          { "timing", 1, "" },
        { "linkTime", 1, "" },      { "linkFeedback", 1, "" },  { "linkShape", 1, "" },
        { "timeL", 375, "ms" },     { "divisionL", 3, "" },     { "repeatsL", 7, "" },
        { "timeR", 375, "ms" },     { "divisionR", 3, "" },     { "repeatsR", 7, "" },
        { "pingPong", 0, "" },      { "color", 0, "%" },        { "width", 100, "%" },
        { "spread", 0, "" },        { "imager", 0, "" },        { "stackPitch", 0, "" },
        { "drive", 0, "%" },        { "preOn", 1, "" },         { "postOn", 1, "" },
        { "pre1On", 0, "" },        { "post6Type", 0, "" },     { "post6Slope", 2, "" },
        { "pre1Freq", 100.0f, "Hz" }, { "pre2Freq", 263.9016f, "Hz" }, { "pre3Freq", 696.4404f, "Hz" },
        { "post4Freq", 1837.9174f, "Hz" }, { "post5Freq", 4850.2930f, "Hz" }, { "post6Freq", 12800.0f, "Hz" },
        { "pre1Gain", 0, "dB" },    { "pre1Q", 1, "" },         { "duck", 0, "%" },
        { "mix", 35, "%" },         { "tempo", 120, "BPM" },
        { "modRate", 0.8f, "Hz" },  { "modDivision", 3, "" },   { "modDepth", 0, "ct" },
        { "modShape", 0, "" },      { "modPhase", 90, "\xc2\xb0" }, { "modDrift", 0, "%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& param = parameter (processor, c.id);
        // The value a new instance starts with and the default a host resets to are held apart, so
        // both are compared.
        EXPECT_NEAR (plainValue (processor, c.id), c.plain, 1.0e-3);
        EXPECT_NEAR (param.convertFrom0to1 (param.getDefaultValue()), c.plain, 1.0e-3);
        // The degree sign takes two bytes in UTF-8, so the label has to be decoded as such before
        // it is compared.
        EXPECT_EQ (param.getLabel(), juce::String::fromUTF8 (c.label));
    }
}

TEST (ParameterLayout, MappingsAndTextRules)
{
    MirvaneProcessor processor;
    auto& repeats = parameter (processor, "repeatsL");
    auto& time = parameter (processor, "timeL");
    auto& freq = parameter (processor, "pre3Freq");
    auto& q = parameter (processor, "pre3Q");
    auto& gain = parameter (processor, "pre3Gain");
    auto& color = parameter (processor, "color");

    // The repeat text rule, both ways; the parameter limits and snaps what text gives.
    EXPECT_EQ (repeats.getText (repeats.convertTo0to1 (7.0f), 0), "7 rep");
    // getValueForText gives a host value between 0 and 1, so it is converted back to count
    // repeats. The range is 1 to 64, which is why 0 and 100 end at its limits.
    EXPECT_FLOAT_EQ (repeats.convertFrom0to1 (repeats.getValueForText ("12 rep")), 12.0f);
    EXPECT_FLOAT_EQ (repeats.convertFrom0to1 (repeats.getValueForText ("0")), 1.0f);
    EXPECT_FLOAT_EQ (repeats.convertFrom0to1 (repeats.getValueForText ("100")), 64.0f);
    // The 7 is the default, still in place because nothing above sets the parameter. This has to
    // come before the line that sets 2.6.
    EXPECT_FLOAT_EQ (repeats.convertFrom0to1 (repeats.getValueForText ("rep")), 7.0f) << "no number: the value stays";

    // Whole steps only, even when a host asks for a value in between.
    repeats.setValueNotifyingHost (repeats.convertTo0to1 (2.6f));
    EXPECT_FLOAT_EQ (plainValue (processor, "repeatsL"), 3.0f);
    time.setValueNotifyingHost (time.convertTo0to1 (0.4f));
    // 0.4 would round to 0, but the range starts at 1 ms.
    EXPECT_FLOAT_EQ (plainValue (processor, "timeL"), 1.0f);
    // With 1 ms at the bottom this gives the 374 / 1999 used below, and its power of 0.4 puts 375
    // ms at about 0.51 of the travel.
    EXPECT_FLOAT_EQ (time.convertFrom0to1 (1.0f), 2000.0f);

    // Skewed ranges put the default delay a little past half way.
    EXPECT_NEAR (time.convertTo0to1 (375.0f), std::pow (374.0 / 1999.0, 0.4), 1.0e-6);

    // Logarithmic frequency and Q: the middle of the travel is the geometric middle.
    EXPECT_NEAR (freq.convertFrom0to1 (0.5f), 547.7f, 0.1f);
    EXPECT_NEAR (q.convertFrom0to1 (0.5f), 1.0f, 1.0e-4f);
    // The ends are 10 and 30000 Hz, so the middle checked above is sqrt (10 * 30000) = 547.7.
    EXPECT_FLOAT_EQ (freq.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_NEAR (freq.convertFrom0to1 (1.0f), 30000.0f, 0.05f);
    EXPECT_FLOAT_EQ (freq.convertTo0to1 (5.0f), 0.0f);
    EXPECT_FLOAT_EQ (freq.convertTo0to1 (1.0e6f), 1.0f);
    // No interval: values are clamped, never rounded.
    EXPECT_FLOAT_EQ (freq.getNormalisableRange().snapToLegalValue (1234.567f), 1234.567f);

    // The framework's default text: decimals follow the interval, seven without one.
    EXPECT_EQ (time.getText (time.convertTo0to1 (375.0f), 0), "375");
    EXPECT_EQ (color.getText (color.convertTo0to1 (12.3f), 0), "12.3");
    EXPECT_EQ (gain.getText (gain.convertTo0to1 (-4.25f), 0), "-4.25");
    EXPECT_EQ (q.getText (q.convertTo0to1 (1.0f), 0), "1.0000000");
}

TEST (ParameterLayout, EqParamIdAndChoiceTexts)
{
    // Section and band count from 0 in code, but the band in the id counts from 1.
    EXPECT_EQ (eqParamId (0, 0, "On"), "pre1On");
    EXPECT_EQ (eqParamId (1, 5, "Slope"), "post6Slope");

    MirvaneProcessor processor;
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, "post2Type"));
    ASSERT_NE (type, nullptr);
    // The order matters as much as the names: a choice's value is its index in this list, so
    // moving an entry changes what a stored number means.
    EXPECT_EQ (type->choices, juce::StringArray ({ "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" }));
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, "divisionR"));
    ASSERT_NE (division, nullptr);
    EXPECT_EQ (division->choices, juce::StringArray ({ "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" }));
}

TEST (ParameterLayout, EveryCachedPointerIsTheParametersOwnValue)
{
    MirvaneProcessor processor;
    const auto& p = processor.params;

    // Addresses are compared, not values, since two parameters with equal values would hide a
    // pointer to the wrong one.
    EXPECT_EQ (p.mode.source(), processor.apvts.getRawParameterValue ("mode"));
    EXPECT_EQ (p.imager.source(), processor.apvts.getRawParameterValue ("imager"));
    EXPECT_EQ (p.eqOn[1].source(), processor.apvts.getRawParameterValue ("postOn"));
    EXPECT_EQ (p.repeats[1].source(), processor.apvts.getRawParameterValue ("repeatsR"));

    for (int section = 0; section < numEqSections; ++section)
        for (int band = 0; band < numEqBands; ++band)
        {
            const auto& b = p.eqBand[section][band];
            // Must follow the order of eqBandSuffixes(), because i indexes both lists.
            const RawParameter* fields[] = { &b.on, &b.type, &b.freq, &b.gain, &b.q, &b.slope };
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ (fields[i]->source(), processor.apvts.getRawParameterValue (eqParamId (section, band, eqBandSuffixes()[i])));
        }

    const RawParameter* singles[] = { &p.mode, &p.sync, &p.timing, &p.linkTime, &p.linkFeedback, &p.pingPong, &p.mix,
                                      &p.color, &p.width, &p.spread, &p.linkShape, &p.stackPitch, &p.duck, &p.drive,
                                      &p.imager, &p.time[0], &p.time[1], &p.division[0], &p.division[1],
                                      &p.repeats[0], &p.repeats[1] };
    // The raw value of an unknown id is null, so this catches a member cached under a misspelt id.
    for (auto* single : singles)
        EXPECT_NE (single->source(), nullptr);
}

// Text that names no value, through every conversion a host can call, leaves every parameter
// as it is (the window's field reads text the same way); and a value that is not finite, which a host can still
// send through a parameter's own setter, plays as the parameter's default: nothing makes the
// output NaN.
TEST (ParameterLayout, NoTextAndNoHostValueMakesTheSoundNaN)
{
    ProcessorHarness h (48000.0, 512, 2);
    // Mix and mode are moved off their defaults and sync is held at 1, so a reader that fell back
    // to the default or to 0 would be caught.
    h.set ("mix", 40.0f);
    h.set ("sync", 1.0f);
    h.set ("mode", 2.0f);
    const char* const junk[] = { "nan", "nan1", "NaN 3", "-nan9", "inf", "-inf", "1e999", "", "   ", "abc", "rep" };
    for (auto* param : h.processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        for (const char* text : junk)
        {
            SCOPED_TRACE (ranged->paramID + " <- \"" + text + "\"");
            // Nothing is set here; the text is only converted, so the value to compare with stays
            // the same for each text.
            EXPECT_EQ (ranged->getValueForText (text), ranged->getValue());
        }
    }

    const float notFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (const float sent : notFinite)
        for (const char* id : { "mix", "timeL", "repeatsL", "color", "width", "duck", "drive", "mode", "pre1Freq", "post2Gain" })
        {
            SCOPED_TRACE (juce::String (id) + " <- " + juce::String (sent));
            // A new instance for each case, so that nothing a bad value leaves behind in the audio
            // state can spoil the next one.
            auto fresh = std::make_unique<ProcessorHarness> (48000.0, 512, 2);
            // Band 1 of the pre section is off by default; the bands are switched on so that
            // pre1Freq and post2Gain take part in the sound.
            fresh->set ("pre1On", 1.0f);
            fresh->set ("post2On", 1.0f);
            // What the parameter's setter stores for NaN (in a debug build JUCE asserts first).
            fresh->processor->apvts.getRawParameterValue (id)->store (sent);
            const auto out = fresh->run (ProcessorHarness::impulse (2, 48000, 100), 512);
            // Gathered into one flag, so a bad run gives one failure and not one for each sample.
            bool finite = true;
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    finite = finite && std::isfinite (out.getSample (c, i));
            EXPECT_TRUE (finite);
        }
}

/*
 * Google Test cases that load the plug-in through loadBundle and check what a host sees of it:
 * parameter names and order, default texts, conversion between text and value, and a value carried
 * from one instance to another by its saved state. Each test asks loadBundle for its own instance
 * and stops if it gets null. The tests address parameters by fixed index, so they depend on the
 * order expectedNames spells out: a parameter inserted before the end shifts the numbers used in
 * all of them.
 */
#include "HostedBundle.h"

#include <gtest/gtest.h>

namespace
{
// Six general names fill 0 to 5, three per side 6 to 11, seven more 12 to 18. Each EQ section
// takes 1 + 6 * 6 = 37 names, starting at 19 and 56, and the last ten start at 93, which puts
// Bypass at 102.
juce::StringArray expectedNames()
{
    juce::StringArray names { "Mode", "Sync", "Timing", "Link Delay", "Link Repeats", "Link Shape" };
    for (auto side : { "L", "R" })
        names.addArray ({ juce::String ("Delay ") + side, juce::String ("Division ") + side, juce::String ("Repeats ") + side });
    names.addArray ({ "Ping Pong", "Color", "Width", "Spread Type", "Imager", "Stack Pitch", "Drive" });
    for (auto section : { "Pre EQ", "Post EQ" })
    {
        names.add (section);
        for (int band = 1; band <= 6; ++band)
            for (auto suffix : { "On", "Type", "Freq", "Gain", "Q", "Slope" })
                names.add (juce::String (section) + " " + juce::String (band) + " " + suffix);
    }
    names.addArray ({ "Duck", "Mix", "Tempo", "Mod Rate", "Mod Division", "Mod Depth", "Mod Shape", "Mod Phase", "Mod Drift", "Bypass" });
    return names;
}

juce::String textAt (juce::AudioProcessorParameter& param, float normalised)
{
    return param.getText (normalised, 1024);
}
} // namespace

TEST (HostedParameters, NamesInHostOrderThenBypass)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    const auto expected = expectedNames();
    // Fatal on a mismatch, because the loop indexes both lists by one count and the lines after it
    // use index 102.
    ASSERT_EQ (params.size(), expected.size());

    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (128), expected[i]) << "index " << i;

    EXPECT_TRUE (params[102]->getDefaultValue() < 0.5f);
    EXPECT_EQ (instance->getBypassParameter(), params[102]);
}

TEST (HostedParameters, DefaultsAndTextThroughTheHost)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();

    struct Case { int index; const char* text; };
    // Indices 20 to 25 are band 1 of Pre EQ; 35 and 36 are gain and Q of its band 3.
    const Case defaults[] = {
        { 0, "Tape" }, { 1, "On" }, { 2, "Dotted" }, { 6, "375" }, { 7, "1/8" }, { 8, "7 rep" },
        { 13, "0.0" }, { 14, "100.0" }, { 19, "On" }, { 20, "Off" }, { 21, "Bell" }, { 25, "24 dB/oct" },
{ 35, "0.00" }, { 36, "1.0000000" }, { 93, "0.0" }, { 94, "35.0" },
    };
    for (const auto& c : defaults)
    {
        auto* param = params[c.index];
        EXPECT_EQ (textAt (*param, param->getDefaultValue()), c.text) << param->getName (64);
        EXPECT_EQ (param->getCurrentValueAsText(), c.text) << param->getName (64);
    }

    // Through the host the value travels as a normalised float, so only the leading digits are exact.
    EXPECT_TRUE (params[34]->getCurrentValueAsText().startsWith ("696.440"));

    auto& repeats = *params[8];
    EXPECT_EQ (params[6]->getLabel(), "ms");
    EXPECT_EQ (params[34]->getLabel(), "Hz");

    repeats.setValue (repeats.getValueForText ("12 rep"));
    EXPECT_EQ (repeats.getCurrentValueAsText(), "12 rep");
    // 0 lies below the smallest count and has to end up at 1.
    repeats.setValue (repeats.getValueForText ("0"));
    EXPECT_EQ (repeats.getCurrentValueAsText(), "1 rep");

    // Inverts a skewed range of 1 to 64: 2.6 gives (1.6 / 63)^0.45, about 0.19. The text must
    // round to 3, where truncation would show 2.
    const float normalised26 = (float) std::pow ((2.6 - 1.0) / 63.0, 0.45);
    EXPECT_EQ (textAt (repeats, normalised26), "3 rep");
}

TEST (HostedParameters, ParameterChangesReachTheProcessor)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    auto& mix = *instance->getParameters()[94];

    mix.setValue (0.5f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // Mix defaults to 35.0, so a state that was ignored would show here.
    EXPECT_EQ (second->getParameters()[94]->getCurrentValueAsText(), "50.0");
}

// State through the real bundle: what a host stores in a project is the component state,
// which the host hands back to the component and to its controller on load.
#include "HostedBundle.h"

#include "processor/MirvaneProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Our own state block, made by an in-process processor: the same code the bundle runs.
juce::MemoryBlock stateWithDrawnShapes()
{
    // The parameter values below are normalised positions from 0 to 1, not plain units: 0.3 for
    // post2Freq is a place in its range, not a frequency.
    MirvaneProcessor processor;
    processor.apvts.getParameter ("linkShape")->setValueNotifyingHost (0.0f);
    processor.apvts.getParameter ("mode")->setValueNotifyingHost (0.5f);
    processor.apvts.getParameter ("post2Freq")->setValueNotifyingHost (0.3f);
    const auto down = makeCurvePreset (CurvePreset::curveDown);
    const auto up = makeCurvePreset (CurvePreset::curveUp);
    // The two sides get different curves, and only side 1 gets pitch steps, so a mix-up of sides
    // would show when the attributes are compared.
    processor.setCurve (down.data(), 0);
    processor.setCurve (up.data(), 1);
    PitchSteps steps {};
    steps[0] = 12;
    steps[5] = -7;
    processor.setPitch (steps.data(), 1);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& component)
{
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}
} // namespace

// Passes one state through two instances: drawn into first, first's save into second, then
// second's save compared with both. Two separate instances make sure that what second holds came
// through the saved block.
TEST (HostedState, RoundTripKeepsParametersShapesAndBytes)
{
    auto first = loadBundle();
    auto second = loadBundle();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto drawn = stateWithDrawnShapes();
    loadComponentState (*first, drawn);
    // Changed after the load, so the saved block has to carry a live edit as well as what was
    // loaded.
    first->getParameters()[94]->setValue (0.61f);

    const auto saved = componentState (*first);
    loadComponentState (*second, saved);
    const auto savedAgain = componentState (*second);

    const auto& a = first->getParameters();
    const auto& b = second->getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->getValue(), b[i]->getValue()) << a[i]->getName (64);
    // The loop above would also pass if both instances had ignored the state, so one value is
    // pinned to a known text.
    EXPECT_EQ (a[0]->getCurrentValueAsText(), "Analog");

    auto drawnXml = stateXml (drawn);
    auto savedXml = stateXml (savedAgain);
    ASSERT_NE (savedXml, nullptr);
    // Compared with the block drawn in process, not with first's save, so a shape lost on the very
    // first load is noticed too.
    for (auto attribute : { "curve", "pitch", "curveR", "pitchR" })
        EXPECT_EQ (savedXml->getStringAttribute (attribute), drawnXml->getStringAttribute (attribute)) << attribute;

    // Loading and saving again must give the same bytes, not just equal values.
    EXPECT_EQ (saved, savedAgain);
}

TEST (HostedState, LegacyFeedbackLoadsAsRepeats)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    auto& repeatsL = *instance->getParameters()[8];
    // Starts from a known 3, so that the 7 expected at the end can only come from the load.
    repeatsL.setValue (repeatsL.getValueForText ("3"));
    ASSERT_EQ (repeatsL.getCurrentValueAsText(), "3 rep");

    juce::XmlElement legacy ("Mirvane");
    // The block holds this one old ID and no entry for the repeats, so the new value has to be
    // derived from the feedback of 50.
    auto* feedback = legacy.createNewChildElement ("PARAM");
    feedback->setAttribute ("id", "feedbackL");
    feedback->setAttribute ("value", 50.0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (legacy, block);

    loadComponentState (*instance, block);
    EXPECT_EQ (repeatsL.getCurrentValueAsText(), "7 rep");
}

TEST (HostedState, DamagedBlocksChangeNothing)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    loadComponentState (*instance, stateWithDrawnShapes());
    const auto before = componentState (*instance);
    // With more than 16 bytes, both shortened copies below are real truncations, and the half-size
    // one still has at least 8 bytes.
    ASSERT_GT (before.getSize(), 16u);

    auto badMagic = before;
    // Changes one byte near the start and keeps the length, so this case differs from the
    // truncated ones.
    static_cast<char*> (badMagic.getData())[1] = 'x';
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (before.getData(), 8),
        juce::MemoryBlock (before.getData(), before.getSize() / 2),
        badMagic,
    };

    for (const auto& damaged : cases)
    {
        // The same instance takes each damaged block in turn, and its full state is compared after
        // every one, so a partial load shows up as well as a complete one.
        loadComponentState (*instance, damaged);
        EXPECT_EQ (componentState (*instance), before) << damaged.getSize() << " bytes";
    }
}

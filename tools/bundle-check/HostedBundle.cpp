/*
 * Loads the built VST3 through JUCE's hosting and lets the checks play an impulse through it, look
 * up a parameter and move state in and out. State has two layers: stateWith makes the processor's
 * own bytes, and loadComponentState wraps such bytes in the XML that JUCE's VST3 host uses, from
 * which componentState unwraps them. The bundle's path comes from the first test argument, so the
 * arguments must be in place before a load. A failed load is reported to gtest and gives a null
 * instance, which callers have to check.
 */
#include "HostedBundle.h"

#include "LoadedLibraries.h"
#include "TestArguments.h"

#include "processor/MirvaneProcessor.h"

#include <gtest/gtest.h>

juce::String bundlePath()
{
    // getChildFile resolves a relative argument against the working directory and keeps an
    // absolute one as it is.
    const auto& args = testArguments();
    return args.empty() ? juce::String()
                        : juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (args.front())).getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath());

    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in class in " << bundlePath() << ", found " << types.size();
        return nullptr;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;

    // This looks at what the process has loaded by now, so it has to follow the load. A stray copy
    // left loaded by anything earlier in the process fails it too.
    if (const auto strays = loadedOutside ("Mirvane.so", juce::File (bundlePath())); ! strays.isEmpty())
    {
        ADD_FAILURE() << "the VST3 host loaded a copy of Mirvane that is not the build's: " << strays.joinIntoString (", ");
        return nullptr;
    }
    return instance;
}

juce::AudioBuffer<float> playImpulse (juce::AudioPluginInstance& instance, double sampleRate, int length)
{
    instance.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        // The block refers to `audio` itself, so the output overwrites the input in place. The
        // last block may be shorter: a length of 24000 gives 46 full blocks and one of 448.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        instance.processBlock (block, midi);
    }
    instance.releaseResources();
    return audio;
}

int parameterIndex (juce::AudioPluginInstance& instance, const juce::String& name)
{
    const auto& params = instance.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (128) == name)
            return i;
    return -1;
}

juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock component;
    // Data that is not JUCE's XML, or has no IComponent child, leaves the result empty and reports
    // no failure.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void loadComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    instance.setStateInformation (block.getData(), (int) block.getSize());
}


juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, float>> plainValues, bool flatCurve, int pitch)
{
    MirvaneProcessor settings;
    for (const auto& [id, plain] : plainValues)
    {
        auto* param = settings.apvts.getParameter (id);
        // The parameter's own range turns the plain value into 0..1, so callers can write 100 for
        // 100 ms whatever the skew.
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }
    if (flatCurve)
    {
        LevelCurve flat;
        flat.fill (1.0f);
        settings.setCurve (flat.data(), -1);
    }
    PitchSteps steps;
    // Every step is set, also for a pitch of 0, so the state does not depend on the processor's
    // default steps.
    steps.fill (pitch);
    settings.setPitch (steps.data(), -1);
    juce::MemoryBlock state;
    settings.getStateInformation (state);
    return state;
}

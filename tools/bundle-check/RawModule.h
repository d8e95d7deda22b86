#pragma once

// The bundle's binary loaded with dlopen and driven through the bare VST3 interfaces,
// with no hosting library in between: what the factory says, and processing where every
// allocation seen comes from the plug-in itself.
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <vector>

class RawModule
{
public:
    explicit RawModule (const juce::String& bundle);
    ~RawModule();

    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    juce::String error() const { return loadError; }

    RawModule (const RawModule&) = delete;
    RawModule& operator= (const RawModule&) = delete;

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    juce::String loadError;
};

// One audio module instance, set up for 32-bit stereo or mono processing.
class RawProcessor
{
public:
    RawProcessor (RawModule& module, double sampleRate, int maxBlock, int channels);
    ~RawProcessor();

    bool isReady() const { return ready; }

    // Processes the interleaved-free channel pointers in place; returns the VST3 result.
    Steinberg::tresult process (float* const* channels, int numSamples);

    // Hands the component a saved state, as a host restoring a project does.
    Steinberg::tresult loadState (const juce::MemoryBlock& state);

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    int channelCount = 2;
    bool ready = false;
};

#include "RawModule.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <dlfcn.h>

using namespace Steinberg;

RawModule::RawModule (const juce::String& bundle)
{
    const auto binary = juce::File (bundle).getChildFile ("Contents/x86_64-linux/Mirvane.so");
    handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        loadError = dlerror();
        return;
    }

    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
    entered = entry != nullptr && entry (handle);
    if (entered && getFactory != nullptr)
        pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        loadError = "no module entry or factory";
}

RawModule::~RawModule()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (entered)
        if (auto exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exitFn();
    if (handle != nullptr)
        dlclose (handle);
}

RawProcessor::RawProcessor (RawModule& module, double sampleRate, int maxBlock, int channels)
    : channelCount (channels)
{
    auto* factory = module.factory();
    if (factory == nullptr)
        return;

    PClassInfo info {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            break;

    if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk)
        return;
    if (component->initialize (nullptr) != kResultOk)
        return;
    if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        return;

    Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultOk)
        return;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return;
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (component->setActive (true) != kResultOk)
        return;
    processor->setProcessing (true);
    ready = true;
}

RawProcessor::~RawProcessor()
{
    if (processor != nullptr)
    {
        if (ready)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        processor->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

tresult RawProcessor::process (float* const* channels, int numSamples)
{
    Vst::AudioBusBuffers input {};
    input.numChannels = channelCount;
    input.channelBuffers32 = const_cast<float**> (channels);
    Vst::AudioBusBuffers output = input;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    return processor->process (data);
}

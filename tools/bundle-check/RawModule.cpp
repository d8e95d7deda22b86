/*
 * Loads a VST3 binary, fetches its factory and drives one audio effect instance through the raw
 * interfaces. RawModule keeps the library loaded and owns the factory; RawProcessor takes that
 * factory, creates a component and walks it step by step to the processing state. A RawProcessor
 * has to be destroyed before its RawModule, because its destructor still calls code inside the
 * library. Neither constructor throws on a failed step: each stops early, and error() or isReady()
 * tells the caller.
 */
#include "RawModule.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace
{
// A read-only stream over a block of memory, living on the caller's stack.
class MemoryReadStream : public IBStream
{
public:
    // Keeps a reference, not a copy, so the block must outlive the stream.
    explicit MemoryReadStream (const juce::MemoryBlock& block) : data (block) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto available = (int64) data.getSize() - position;
        // A read past the end is shortened, not refused: with 10 bytes in the block and position
        // 8, a request for 4 copies 2 and still returns kResultOk. The caller sees the shortfall
        // only in numBytesRead. A negative request becomes 0.
        const auto count = (int32) std::max<int64> (0, std::min<int64> (numBytes, available));
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == IBStream::kIBSeekSet ? 0 : mode == IBStream::kIBSeekCur ? position : (int64) data.getSize();
        // Clamping keeps position within 0 and the block size, which read relies on for its
        // pointer arithmetic. In a 10-byte block, seeking -3 from the end gives 7 and seeking +5
        // from there gives 10, not 12.
        position = std::clamp<int64> (base + pos, 0, (int64) data.getSize());
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is fixed because the stream is a local variable: a release by the plug-in must not
    // delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    const juce::MemoryBlock& data;
    int64 position = 0;
};
} // namespace

RawModule::RawModule (const juce::String& bundle)
{
    const auto binary = juce::File (bundle).getChildFile ("Contents/x86_64-linux/Mirvane.so");
    // RTLD_NOW resolves the functions the binary needs at once, so a missing one fails here with a
    // message and not in the middle of a later call.
    handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // Read straight away, since a later dl call can replace the message.
        loadError = dlerror();
        return;
    }

    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
    // ModuleEntry has to succeed before the factory is asked for. The result is kept because the
    // destructor may call ModuleExit only after a successful entry.
    entered = entry != nullptr && entry (handle);
    if (entered && getFactory != nullptr)
        pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        loadError = "no module entry or factory";
}

RawModule::~RawModule()
{
    // The order matters: the factory's code lives in the library, so it is released first, then
    // the module is told to exit, and only then is the library unloaded.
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

    // From here on each early return leaves ready false and the pointers obtained so far set, and
    // the destructor releases just those.
    if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk)
        return;
    if (component->initialize (nullptr) != kResultOk)
        return;
    if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        return;

    Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    // The same arrangement serves input and output, so the plug-in must accept mono to mono or
    // stereo to stereo.
    if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultOk)
        return;

    // VST3 wants the setup made while the component is inactive, so this comes before setActive.
    // maxBlock is the most samples a later process call may pass.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return;
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (component->setActive (true) != kResultOk)
        return;
    // The result is not part of the ready test; plug-ins may answer kNotImplemented here.
    processor->setProcessing (true);
    ready = true;
}

RawProcessor::~RawProcessor()
{
    if (processor != nullptr)
    {
        // Undoes the constructor's last two steps in reverse order, and only if they were reached.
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
    // Copies the bus description with its pointer, so input and output name the same channel
    // buffers and the plug-in overwrites its input.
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

tresult RawProcessor::loadState (const juce::MemoryBlock& state)
{
    MemoryReadStream stream (state);
    return component->setState (&stream);
}

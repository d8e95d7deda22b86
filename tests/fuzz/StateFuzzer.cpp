// Feeds arbitrary bytes to the state loader, as a damaged or hostile project file would, and the
// same bytes (past a state's header) to the preset-file reader, as a damaged preset would.
// Whatever arrives: no crash, no hang, no leak, every shape value and parameter stays legal,
// and a block the loader rejects leaves the saved state exactly as it was.
#include "processor/MirvaneProcessor.h"
#include "processor/StateBlock.h"
#include "processor/presets/PresetFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace
{
// Declared in this order so that at exit the processor goes before JUCE shuts down.
struct Fuzzing
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<MirvaneProcessor> instance = std::make_unique<MirvaneProcessor>();
};

MirvaneProcessor* processor = nullptr;

void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

juce::MemoryBlock saved()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

bool loaderRejects (const uint8_t* data, size_t size)
{
    auto xml = readStateXml (data, (int) size);
    return xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Mirvane");
}

void checkEverythingLegal()
{
    for (int channel = 0; channel < 2; ++channel)
    {
        for (const auto& point : processor->levelCurves[channel])
        {
            const float v = point.load();
            if (! (v >= 0.0f && v <= 1.0f))
                fail ("curve point out of range");
        }
        for (const auto& step : processor->pitchSteps[channel])
            if (step.load() < minPitchStep || step.load() > maxPitchStep)
                fail ("pitch step out of range");
    }

    for (auto* param : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto& range = ranged->getNormalisableRange();
        const float plain = ranged->convertFrom0to1 (ranged->getValue());
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            fail ("parameter out of range");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE counts each class's live objects in a static made at its first object. The instance
    // keeps sounds (XML elements) for its A/B slots and undo steps until exit: that count must be
    // made before the instance, so that it is destroyed after it.
    { const juce::XmlElement first ("Mirvane"); }
    static Fuzzing fuzzing;
    processor = fuzzing.instance.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    const auto before = saved();
    processor->setStateInformation (data, (int) size);

    if (loaderRejects (data, size) && saved() != before)
        fail ("a rejected block changed the state");

    checkEverythingLegal();

    // A preset file holds the text alone; a state's header, when there is one, is skipped.
    const size_t headerBytes = size > 8 && std::memcmp (data, "VC2!", 4) == 0 ? 8 : 0;
    const auto* text = reinterpret_cast<const char*> (data) + headerBytes;
    const int length = (int) juce::jmin (size - headerBytes, (size_t) PresetFiles::largestFile);
    if (isWellFormedUtf8 (text, length))
    {
        juce::String whyNot;
        if (const auto preset = PresetFiles::fromText (juce::String::fromUTF8 (text, length), whyNot))
            processor->loadPreset (*preset);
        checkEverythingLegal();
    }
    return 0;
}

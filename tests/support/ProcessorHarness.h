#pragma once

#include "processor/MirvaneProcessor.h"

#include <memory>

// A prepared processor with plain-value parameter setters, for tests that listen to it.
// Tests that never process audio can skip the preparation (which plans the pitch shifters'
// transforms: a tenth of a second, ten times that under the thread sanitizer).
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int channels = 2, bool prepare = true);

    void set (const juce::String& id, float plainValue);
    void setFlatCurve (float level);
    // Full-level repeats at free times in Digital, wet only: each repeat an exact copy of the
    // one before it.
    void playExactRepeats (float timeMs, int repeats);

    // Processes `input` in blocks of `blockSize` (the prepared size unless given) and returns the output.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize = 0);

    static juce::AudioBuffer<float> impulse (int channels, int length, int at = 0);

    std::unique_ptr<MirvaneProcessor> processor;
    double rate;
    int preparedBlock;
};

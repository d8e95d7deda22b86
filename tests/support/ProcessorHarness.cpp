/*
 * Builds a processor with the same mono or stereo layout on both sides, lets a test set it up in
 * plain units, then pushes a whole buffer through it block by block. Setters come after
 * construction and before run(), which neither prepares nor resets the processor, so a second
 * run() carries on from whatever the first left inside.
 */
#include "ProcessorHarness.h"

ProcessorHarness::ProcessorHarness (double sampleRate, int blockSize, int channels, bool prepare)
    : processor (std::make_unique<MirvaneProcessor>()), rate (sampleRate), preparedBlock (blockSize)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout goes in before prepareToPlay, since JUCE expects buses to change only while a
    // processor is unprepared.
    processor->setBusesLayout (layout);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    if (prepare)
        processor->prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::set (const juce::String& id, float plainValue)
{
    auto* param = processor->apvts.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void ProcessorHarness::setFlatCurve (float level)
{
    LevelCurve curve;
    curve.fill (level);
    processor->setCurve (curve.data(), -1);
}

void ProcessorHarness::playExactRepeats (float timeMs, int repeats)
{
    set ("sync", 0);
    set ("timeL", timeMs);
    set ("repeatsL", (float) repeats);
    set ("mode", 2);
    set ("mix", 100);
    setFlatCurve (1.0f);
}

juce::AudioBuffer<float> ProcessorHarness::run (const juce::AudioBuffer<float>& input, int blockSize)
{
    blockSize = blockSize > 0 ? blockSize : preparedBlock;
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488.
        const int length = std::min (blockSize, output.getNumSamples() - start);
        // This buffer only refers to output's samples, so processing happens in place and input
        // stays as it was.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        processor->processBlock (block, midi);
    }
    return output;
}

juce::AudioBuffer<float> ProcessorHarness::impulse (int channels, int length, int at)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, at, 1.0f);
    return buffer;
}

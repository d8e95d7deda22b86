#pragma once

#include "ParameterPointers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in instance a host creates: identity, buses, parameters and the audio callback.
class MirvaneProcessor : public juce::AudioProcessor
{
public:
    MirvaneProcessor();
    ~MirvaneProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr double tailSeconds = 20.0;

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<double> engineSampleRate { 48000.0 };
    ParameterPointers params;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void cacheParameterPointers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirvaneProcessor)
};

#include "MirvaneProcessor.h"

#include <algorithm>

void MirvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engineSampleRate.exchange (sampleRate);
    engine.prepare (sampleRate);
    drive.prepare (sampleRate);

    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    repeatInput.setSize (2, preparedBlockSize);
    wet.setSize (2, preparedBlockSize);
}

void MirvaneProcessor::releaseResources() {}

DelayTiming MirvaneProcessor::computeTiming() const
{
    TimingSettings s;
    s.sync = isOn (params.sync);
    s.timingIndex = choiceIndex (params.timing);
    for (int c = 0; c < 2; ++c)
    {
        s.divisionIndex[(size_t) c] = choiceIndex (params.division[c]);
        s.timeMs[(size_t) c] = params.time[c]->load();
        s.repeats[(size_t) c] = params.repeats[c]->load();
    }
    s.linkTime = isOn (params.linkTime);
    s.linkRepeats = isOn (params.linkFeedback);
    s.pingPong = isOn (params.pingPong);
    s.spreadIndex = choiceIndex (params.spread);
    s.bpm = hostBpm.load();
    s.stereo = getTotalNumOutputChannels() >= 2;
    return makeDelayTiming (s);
}

void MirvaneProcessor::readHostPosition()
{
    transport = 2;
    auto* host = getPlayHead();
    if (host == nullptr)
        return;

    if (const auto position = host->getPosition())
    {
        if (const auto bpm = position->getBpm())
            hostBpm.exchange (*bpm);
        transport = position->getIsPlaying() ? 1 : 0;
    }
}

void MirvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    if (numSamples == 0 || channels == 0)
        return;

    // Before the host prepares us there is no delay memory: the signal passes untouched.
    if (preparedBlockSize > 0)
    {
        readHostPosition();

        // A host block longer than announced is played in pieces of the prepared size, so the
        // audio thread never has to allocate for it.
        for (int start = 0; start < numSamples; start += preparedBlockSize)
            processPiece (buffer, start, std::min (preparedBlockSize, numSamples - start), channels);
    }

    if (! buffer.hasBeenCleared())
        for (int c = 2; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);
}

void MirvaneProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int channels)
{
    repeatInput.setSize (2, numSamples, false, false, true);
    wet.setSize (2, numSamples, false, false, true);

    auto timing = computeTiming();
    timing.stereo = channels == 2;
    const double samplesPerMs = engineSampleRate.load() * 0.001;
    const auto shapes = linkedShapes();

    for (int c = 0; c < 2; ++c)
    {
        if (c < channels && ! buffer.hasBeenCleared())
            repeatInput.copyFrom (c, 0, buffer, c, start, numSamples);
        else
            repeatInput.clear (c, 0, numSamples);
    }

    applyPreEq (numSamples);
    pushAnalyserInput (numSamples);

    const auto taps = timing.buildTaps (shapes.curve[0].data(), shapes.curve[1].data(),
                                        shapes.pitch[0].data(), shapes.pitch[1].data(), isOn (params.stackPitch));
    engine.render (repeatInput.getArrayOfReadPointers(), wet.getArrayOfWritePointers(), channels, numSamples,
                   choiceIndex (params.mode), timing.left.delayMs * samplesPerMs, timing.right.delayMs * samplesPerMs,
                   taps, params.color->load() / 100.0f);

    drive.process (wet.getArrayOfWritePointers(), channels, numSamples, params.drive->load() / 100.0f);
    applyPostEq (numSamples);
    pushAnalyserOutput (numSamples);
    if (channels == 2)
        applyWidthAndImager (numSamples);
    applyDucking (buffer, start, numSamples, channels);

    const float mix = params.mix->load() / 100.0f;
    for (int c = 0; c < channels; ++c)
    {
        float* out = buffer.getWritePointer (c, start);
        const float* repeats = wet.getReadPointer (c);
        for (int m = 0; m < numSamples; ++m)
            out[m] = out[m] * (1.0f - mix) + repeats[m] * mix;
    }
}

// Stages of the signal path that are not in the chain yet: each leaves its buffer as it is.
void MirvaneProcessor::applyPreEq (int) {}
void MirvaneProcessor::pushAnalyserInput (int) {}
void MirvaneProcessor::applyPostEq (int) {}
void MirvaneProcessor::pushAnalyserOutput (int) {}
void MirvaneProcessor::applyWidthAndImager (int) {}
void MirvaneProcessor::applyDucking (const juce::AudioBuffer<float>&, int, int, int) {}

/*
 * Turns the host's audio into the delayed mix, one block at a time. processBlock reads the host's
 * tempo and transport, then hands pieces no longer than the prepared size to processPiece, which
 * takes the parameters afresh for each piece. The repeats are built in two scratch buffers, so the
 * host's buffer keeps the dry signal until mixAndFeedDisplay overwrites it at the very end.
 * prepareToPlay has to run first: it sizes those buffers and sets the block size that tells
 * processBlock the delay is ready.
 */
#include "MirvaneProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Copies the samples, putting 0 in place of each NaN or infinity.
void copyFinite (const float* source, float* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
}
} // namespace

void MirvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engineSampleRate.exchange (sampleRate);
    engine.prepare (sampleRate);
    ducker.prepare (sampleRate);
    drive.prepare (sampleRate);
    stereoWidth.prepare (sampleRate);
    preEq.prepare (sampleRate);
    postEq.prepare (sampleRate);
    levelFrames.resetCounter();

    // At least 1, because processBlock takes a size above 0 as the sign of being prepared and
    // steps its loop by it.
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    // A negative value means there is no earlier mix, so the first piece starts at its target
    // instead of ramping up to it.
    previousMix = -1.0f;
    repeatInput.setSize (2, preparedBlockSize);
    wet.setSize (2, preparedBlockSize);
}

void MirvaneProcessor::releaseResources() {}

// The host's tempo wins whenever it is above 0; otherwise the tempo parameter applies. The flag
// says whether the value came from the host.
MirvaneProcessor::TempoInUse MirvaneProcessor::tempoInUse() const
{
    const double host = hostBpm.load();
    if (host > 0.0)
        return { host, true };
    return { params.tempo->load(), false };
}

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
    s.bpm = tempoInUse().bpm;
    // Taken from the bus layout here; processPiece replaces it with the channel count it actually
    // plays.
    s.stereo = getTotalNumOutputChannels() >= 2;
    return makeDelayTiming (s);
}

ModulationSettings MirvaneProcessor::modulationSettings() const
{
    ModulationSettings m;
    // With sync on, the rate follows a note division at the tempo in use, and the rate knob is
    // ignored.
    m.rateHz = isOn (params.sync) ? syncedModulationRate (choiceIndex (params.modDivision), tempoInUse().bpm) : params.modRate->load();
    m.depthCents = params.modDepth->load();
    m.shape = choiceIndex (params.modShape);
    m.phaseDegrees = params.modPhase->load();
    m.drift = params.modDrift->load() / 100.0f;
    return m;
}

EqBandSet MirvaneProcessor::getEqBands (int section) const
{
    EqBandSet bands;
    for (int i = 0; i < eqBandsPerSection; ++i)
    {
        // Section 0 is the equaliser before the delay, 1 the one on the repeats; other numbers are
        // clamped to the nearer of the two.
        const auto& p = params.eqBand[juce::jlimit (0, 1, section)][i];
        auto& band = bands[(size_t) i];
        band.on = isOn (p.on);
        band.type = choiceIndex (p.type);
        band.freq = p.freq->load();
        band.gain = p.gain->load();
        band.q = p.q->load();
        band.slope = choiceIndex (p.slope);
    }
    return bands;
}

void MirvaneProcessor::readHostPosition()
{
    // 2 stands for an unknown transport, 1 for playing and 0 for stopped. It stays 2 unless the
    // host gives a position.
    transport = 2;
    auto* host = getPlayHead();
    // JUCE's standalone player has no transport: its position is never "playing", which means
    // no position information here, not a host that stopped.
    if (host == nullptr || wrapperType == wrapperType_Standalone)
    {
        hostBpm.store (0.0);
        return;
    }

    const auto position = host->getPosition();
    const auto bpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();
    // A missing, zero, negative or non-finite tempo is stored as 0, which makes tempoInUse fall
    // back to the parameter.
    hostBpm.store (bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm) ? *bpm : 0.0);
    if (position.hasValue())
        transport = position->getIsPlaying() ? 1 : 0;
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

    // Only the first two channels carry the delay, so any further ones are silenced, even before
    // the host has prepared us.
    if (! buffer.hasBeenCleared())
        for (int c = 2; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);
}

// Plays one piece: with 512 samples prepared, a host block of 1200 arrives here as 512, 512 and
// 176. The repeats pass through pre-EQ, delay, drive, post-EQ, width and ducking in that order,
// and are then mixed with the dry signal.
void MirvaneProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples, int channels)
{
    // The last argument keeps the memory allocated in prepareToPlay when the size shrinks, so the
    // audio thread does not allocate.
    repeatInput.setSize (2, numSamples, false, false, true);
    wet.setSize (2, numSamples, false, false, true);

    auto timing = computeTiming();
    timing.stereo = channels == 2;
    // At 48000 Hz this is 48, so a delay of 500 ms becomes 24000 samples.
    const double samplesPerMs = engineSampleRate.load() * 0.001;
    const auto shapes = linkedShapes();

    // A NaN or infinity from the host would live on in the delay lines and every filter
    // memory: into the repeats it goes as silence. The dry signal stays the host's own.
    for (int c = 0; c < 2; ++c)
    {
        if (c < channels && ! buffer.hasBeenCleared())
            copyFinite (buffer.getReadPointer (c, start), repeatInput.getWritePointer (c), numSamples);
        else
            repeatInput.clear (c, 0, numSamples);
    }

    // The input analyser is fed after the pre-EQ and the output one after drive and post-EQ, so
    // both show the effect of their equaliser.
    preEq.process (repeatInput.getArrayOfWritePointers(), channels, numSamples, getEqBands (0), isOn (params.eqOn[0]));
    analyserInput.push (repeatInput.getArrayOfReadPointers(), channels, numSamples);

    auto taps = timing.buildTaps (shapes.curve[0].data(), shapes.curve[1].data(), shapes.pitch[0].data(),
                                  shapes.pitch[1].data(), isOn (params.stackPitch));
    assignLanes (taps, shapes.pan[0].data(), shapes.pan[1].data(), shapes.tone[0].data(), shapes.tone[1].data());
    engine.render (repeatInput.getArrayOfReadPointers(), wet.getArrayOfWritePointers(), channels, numSamples,
                   choiceIndex (params.mode), timing.left.delayMs * samplesPerMs, timing.right.delayMs * samplesPerMs,
                   taps, params.color->load() / 100.0f, modulationSettings());

    auto* const* repeats = wet.getArrayOfWritePointers();
    drive.process (repeats, channels, numSamples, params.drive->load() / 100.0f);
    postEq.process (repeats, channels, numSamples, getEqBands (1), isOn (params.eqOn[1]));
    analyserOutput.push (repeats, channels, numSamples);

    // Width needs a left and a right. The imager takes part only while the first spread choice is
    // selected.
    if (channels == 2)
        stereoWidth.process (repeats[0], repeats[1], numSamples, params.width->load() / 100.0f,
                             isOn (params.imager) && choiceIndex (params.spread) == 0);

    // The ducker needs the dry signal, so it has to run before the mix overwrites the host's
    // buffer. In mono, channels - 1 is 0 and both pointers lead to the same channel.
    const float* dry[2] = { buffer.getReadPointer (0, start), buffer.getReadPointer (channels - 1, start) };
    ducker.process (dry, repeats, channels, numSamples, params.duck->load() / 100.0f);

    mixAndFeedDisplay (buffer, start, numSamples, channels);
}

// Cross-fades the dry signal with the repeats by "mix", ramped from the previous block's value
// so that automating it never steps, and summarises both for the scope on the way.
void MirvaneProcessor::mixAndFeedDisplay (juce::AudioBuffer<float>& buffer, int start, int numSamples, int channels)
{
    const float targetMix = params.mix->load() / 100.0f;
    const float startMix = previousMix < 0.0f ? targetMix : previousMix;
    previousMix = targetMix;
    float* out[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (channels - 1, start) };
    const float* repeats[2] = { wet.getReadPointer (0), wet.getReadPointer (channels - 1) };
    const float channelWeight = 1.0f / (float) channels;
    std::array<float, 2> inputPeaks {}, outputPeaks {};

    for (int m = 0; m < numSamples; ++m)
    {
        // Counting from m + 1 lands exactly on the target at the last sample: from 0.2 to 0.6 over
        // four samples gives 0.3, 0.4, 0.5, 0.6, and the next piece goes on from there.
        const float mix = startMix + (targetMix - startMix) * (float) (m + 1) / (float) numSamples;
        float dryMean = 0.0f, wetMean = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            // Read before the output is written, because both share the same memory.
            const float dry = out[c][m];
            const float repeat = repeats[c][m];
            dryMean += dry;
            wetMean += repeat;
            out[c][m] = dry * (1.0f - mix) + repeat * mix;
            inputPeaks[(size_t) c] = std::max (inputPeaks[(size_t) c], std::abs (dry));
            outputPeaks[(size_t) c] = std::max (outputPeaks[(size_t) c], std::abs (out[c][m]));
        }
        // The scope gets the mean of the channels: 0.4 on the left and 0.2 on the right count as
        // 0.3.
        levelFrames.addSample (dryMean * channelWeight, wetMean * channelWeight, transport);
    }
    // A mono bus shows one channel on both meters.
    if (channels == 1)
    {
        inputPeaks[1] = inputPeaks[0];
        outputPeaks[1] = outputPeaks[0];
    }
    meters.add (inputPeaks, outputPeaks, ducker.reductionDb());
}

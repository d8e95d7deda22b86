#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// What the audio thread publishes for the displays. Each FIFO has one writer (the audio
// thread) and one reader (the editor's timer); the writer never waits: what does not fit
// is dropped.

// Mono signal for the spectrum analyser.
class AnalyserFifo
{
public:
    static constexpr int capacity = 32768;

    AnalyserFifo();

    // Writes as much of the block as fits, as (left + right) / 2 for two channels.
    void push (const float* const* channels, int numChannels, int numSamples) noexcept;
    // Reads up to `maxSamples` of the oldest samples; returns how many.
    int pull (float* destination, int maxSamples) noexcept;
    int ready() const noexcept { return fifo.getNumReady(); }

private:
    struct alignas (32) Storage
    {
        float samples[capacity] {};
    };

    juce::AbstractFifo fifo { capacity };
    std::unique_ptr<Storage> storage;
};

// Level summary of 64 output samples for the scope.
struct LevelFrame
{
    float minDry = 0.0f;
    float maxDry = 0.0f;
    float minWet = 0.0f;
    float maxWet = 0.0f;
    int transport = 2;  // 0 stopped, 1 playing, 2 no position information
};

class LevelFrameFifo
{
public:
    static constexpr int capacity = 16384;
    static constexpr int samplesPerFrame = 64;

    LevelFrameFifo();

    // Called once per output sample with the channel means of dry and wet; a frame is
    // published after every 64 samples, across block boundaries.
    void addSample (float dry, float wet, int transport) noexcept
    {
        if (counter == 0)
            current = { dry, dry, wet, wet, transport };

        current.minDry = std::min (current.minDry, dry);
        current.maxDry = std::max (current.maxDry, dry);
        current.minWet = std::min (current.minWet, wet);
        current.maxWet = std::max (current.maxWet, wet);
        current.transport = transport;

        if (++counter == samplesPerFrame)
        {
            counter = 0;
            publish();
        }
    }

    void resetCounter() noexcept { counter = 0; }
    int samplesInCurrentFrame() const noexcept { return counter; }

    int pull (LevelFrame* destination, int maxFrames) noexcept;
    int ready() const noexcept { return fifo.getNumReady(); }

private:
    void publish() noexcept;

    juce::AbstractFifo fifo { capacity };
    std::unique_ptr<LevelFrame[]> frames;
    LevelFrame current;
    int counter = 0;
};

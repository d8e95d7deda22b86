#pragma once

#include "PitchShifter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// One stereo pitch shifter per semitone from -24 to +24, all made when the engine prepares so
// that drawing a new pitch never allocates. Repeats add their signal into a shifter's input
// during a chunk; after the chunk only the shifters that were fed, or are still ringing out
// their latency, run. Each shifter computes its frames at a phase of its own within the frame
// interval, so many pitches never put all their frames into one block, and shifters that fall
// silent are cleared one per chunk rather than all in the same one. At 88.2 kHz and above the
// shifters' reduced samples are kept on one clock, so their outputs are summed at the reduced
// rate and brought back up once rather than once a shifter.
class PitchShifterBank
{
public:
    static constexpr int numShifters = 49;
    static constexpr int maxShift = 24;
    static constexpr int chunkSize = 512;

    // Configures every shifter for this rate (only when the rate changes) and clears them.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Samples by which every shifter delays its input: its input plus output latency.
    int latency() const { return latencySamples; }

    // The input channel of the shifter for `semitones` (not 0), to add into for this chunk.
    float* input (int semitones, int channel) noexcept;

    // Runs the shifters fed in this chunk or still ringing out and adds their output to wet
    // channels 0..channels-1 at [start, start + length).
    void renderChunk (float* const* wet, int channels, int start, int length) noexcept;

    std::size_t memoryBytes() const;

private:
    void startShifter (int k) noexcept;
    void clearOneSilentShifter() noexcept;
    void restoreSum (float* const* wet, int channels, int start, int length, int reducedLength) noexcept;

    std::array<PitchShifter, numShifters> shifters;
    std::unique_ptr<ShifterWork> work;  // shifters run one after another, so they share one
    std::vector<float> inputs;  // numShifters x 2 channels x chunkSize
    std::array<std::array<float, chunkSize>, PitchShifter::numChannels> output {};
    // The running shifters' reduced outputs summed, and what brings the sum back up.
    std::array<std::array<float, chunkSize>, PitchShifter::numChannels> reducedSum {};
    RateReduction restoring;
    bool reducing = false;
    bool restoringBefore = false;  // whether the last chunk brought a sum back up
    std::array<int, numShifters> runOn {};
    std::array<bool, numShifters> fed {};
    std::array<bool, numShifters> needsClearing {};
    std::int64_t samplesRendered = 0;
    double configuredRate = 0.0;
    int latencySamples = 0;
};

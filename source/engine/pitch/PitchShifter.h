#pragma once

#include "OnsetWatch.h"
#include "OverlapLevel.h"
#include "RateReduction.h"
#include "ShifterWork.h"
#include "FrameShift.h"
#include "engine/FftPlan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A stereo pitch shifter with a fixed transpose factor. It returns one output sample for every
// input sample, delays everything by exactly one block (its input plus output latency), never
// allocates or locks once configured, and is silent again after reset().
//
// It cuts the input into frames of up to one block, `interval` samples apart, whatever the factor,
// transposes each frame's spectrum (see shiftSpectrum) and adds the frames back together, each
// at the gain that keeps sound without partials at its level (see OverlapLevel). A
// frame is made as soon as its last sample arrives, and its first output sample is due one
// block after its first input sample: that is the latency. Onsets keep their place (see
// OnsetWatch), and one out of silence has nothing at all before it; a shifter fed only silence
// makes no frames. Partials are worked on up to 20 kHz only, and at 88.2 kHz and above the
// frames are made at a reduced rate the audible band just fits in (RateReduction), so a second
// of sound costs about what it does at 48 kHz, and no frame is a long transform in one block.
class PitchShifter
{
public:
    static constexpr int numChannels = 2;
    // Longest run process() handles in one pass; longer calls are split.
    static constexpr int maxChunk = 512;

    // Allocates everything for frames of `blockLength` samples, `interval` samples apart,
    // transposing by `transposeFactor` (2 is an octave up). Shifters that never run at the same
    // time may share one work area made for frames of this block length; without one, the
    // shifter keeps its own.
    void configure (int blockLength, int interval, double transposeFactor, ShifterWork* sharedWork = nullptr);
    // The FFT size of the frames for a block length: the work area a shared one must have. A
    // frame may be shorter than the block and the latency stays one block, so the frame is the
    // longest one whose FFT size has no prime factor above 7: at 22.05 kHz or a video pull-up
    // rate the block's own length has a large one, whose transforms allocate and run slowly.
    static int frameSize (int fullBlock);

    int inputLatency() const { return fullBlockLength / 2; }
    int outputLatency() const { return fullBlockLength - fullBlockLength / 2; }

    void process (const float* const* input, float* const* output, int numSamples) noexcept;
    void reset() noexcept;

    // Moves the frame grid so that frames complete `completionPhase` input samples into each
    // frame interval, counted from the last reset. Shifters that run side by side are given
    // different phases so their frames fall into different blocks. Call right after reset().
    void setFramePhase (int completionPhase) noexcept;
    // In samples of the input, at the rate it comes in.
    int frameInterval() const { return interval * reduction.factor(); }

    // Whether the frames are made at a reduced rate.
    bool reduces() const { return reduction.halvings() > 0; }
    // The next input is sample `sampleCount` of a clock other shifters share: their reduced
    // samples then fall on the same instants (see RateReduction::startAt). Call on a shifter at
    // rest: right after reset(), or one cleared since it last ran.
    void alignReduction (std::int64_t sampleCount) noexcept { reduction.startAt (sampleCount); }
    // As process() for at most maxChunk samples of a shifter that reduces(), but the output is
    // left at the reduced rate in reducedOutput(), for a caller that sums several aligned
    // shifters' and brings the sum back up once (with a RateReduction of this rate and no
    // padding). Returns how many reduced samples it made.
    int processLeavingReduced (const float* const* input, int numSamples) noexcept;
    const float* reducedOutput (int channel) const { return reduced[(size_t) channel].data(); }

    // Heap memory this shifter holds, its work area included only if it is its own.
    std::size_t memoryBytes() const;

private:
    void makeWindows();
    void processChunk (const float* const* input, float* const* output, int numSamples) noexcept;
    void processReduced (const float* const* input, float* const* output, int numSamples) noexcept;
    std::int64_t frameStart (std::int64_t frame) const noexcept;
    void findFirstFrame() noexcept;
    void makeFrame (std::int64_t first) noexcept;
    double analyse (int channel, std::int64_t first) noexcept;
    // The channel's shifted frame back in time and windowed, into the work area's frame.
    void synthesise (int channel, int silentUpTo) noexcept;
    // Adds the frames made to the output, each channel's at the one gain (see OverlapLevel).
    void addFrames (const std::complex<float>* const* in, std::int64_t first) noexcept;

    // The block and interval the frames are made with, at the reduced rate where there is one;
    // the block at the rate sound comes in is the latency.
    int fullBlockLength = 0;
    int blockLength = 0;
    int interval = 0;
    RateReduction reduction;
    std::array<std::vector<float>, numChannels> reduced;
    double factor = 1.0;
    bool passThrough = true;  // a factor of 1 only delays
    int fftSize = 0;
    ShiftGeometry geometry;

    // Both windows are kept turned by half a frame, as the frames are: the window's centre is
    // sample 0, so one partial's spectrum is real but for its phase.
    std::vector<float> analysisWindow;
    std::vector<float> synthesisWindow;  // with overlap normalisation and 1/fftSize folded in
    OverlapLevel overlapLevel;

    std::unique_ptr<ShifterWork> ownWork;
    ShifterWork* work = nullptr;
    ShiftHistory history;
    OnsetWatch onsets;

    // Rings indexed by absolute sample count: each channel's input, the channels' sum (what
    // onsets are looked for in) and each channel's overlap-added output.
    std::array<std::vector<float>, numChannels> inputRing, outputRing;
    std::vector<float> sumRing;
    std::int64_t mask = 0;
    std::int64_t samplesIn = 0;
    std::int64_t nextFrame = 0;
    int gridOffset = 0;
    std::int64_t outputCleared = 0;
    // Whether each channel's last frame held only silence; a frame silent in every channel
    // after such a one changes nothing and is not made.
    std::array<bool, numChannels> silentBefore {};
};

#pragma once

#include "engine/FftPlan.h"
#include "PhaseLocking.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A stereo pitch shifter with a fixed transpose factor. It returns one output sample for every
// input sample, delays everything by exactly one block (its input plus output latency), never
// allocates or locks once configured, and is silent again after reset().
//
// Inside it is a phase vocoder with identity phase locking (see lockPhases). Onsets keep
// their place: one out of silence restarts the frames that hold it; one on a ringing tail,
// found by what a predictor of the tail misses, is placed by a single frame that splits at it
// (see synthesiseSplitFrame). Shifting up, it stretches the input in time and reads the
// stretch back faster; shifting down, it reads the input slower and squeezes the frames of
// that back together. Either way the analysis windows are sized so that every frame has all
// its input before the first output it adds to is due, one block after that output's input
// arrived: that is what keeps the latency at one block for every factor.
class PitchShifter
{
public:
    static constexpr int numChannels = 2;
    // Longest run process() handles in one pass; longer calls are split.
    static constexpr int maxChunk = 512;

    // Allocates everything for frames of `blockLength` samples, `interval` samples apart in
    // the output, transposing by `transposeFactor` (2 is an octave up). Shifters that never run
    // at the same time may share one FFT scratch of at least largestFftSize (blockLength);
    // without one, the shifter keeps its own.
    void configure (int blockLength, int interval, double transposeFactor, const FftScratch* sharedScratch = nullptr);
    static int largestFftSize (int blockLength);

    int inputLatency() const { return blockLength / 2; }
    int outputLatency() const { return blockLength - blockLength / 2; }

    void process (const float* const* input, float* const* output, int numSamples) noexcept;
    void reset() noexcept;

    // Moves the frame grid so that frames complete `completionPhase` input samples into each
    // frame interval, counted from the last reset. Shifters that run side by side are given
    // different phases so their frames fall into different blocks. Call right after reset().
    void setFramePhase (int completionPhase) noexcept;
    int frameInterval() const { return interval; }

    // Heap memory this shifter holds.
    std::size_t memoryBytes() const;

private:
    void chooseFrameSizes();
    void makeWindows();
    void allocateRings();
    void processChunk (const float* const* input, float* const* output, int numSamples) noexcept;
    void resampleInput() noexcept;
    void findFirstFrame() noexcept;
    std::int64_t frameStart (std::int64_t frame) const noexcept;
    void analyseFrame (int channel, std::int64_t frame, int analysisHop) noexcept;
    FrameOnset findOnset (int channel, std::int64_t first, double energy, int analysisHop) noexcept;
    bool tailOnsetDue (int channel, std::int64_t frame, int analysisHop) noexcept;
    void synthesiseFrame (int channel, std::int64_t frame, int analysisHop) noexcept;
    void synthesiseSplitFrame (int channel, std::int64_t frame, int analysisHop, FrameOnset onset) noexcept;
    bool staysSilent (int channel) const noexcept;
    void passSilentFrame (int channel, int analysisHop) noexcept;
    double overlapWeight (int offset) const noexcept;
    float windowAt (double position) const noexcept;
    void clearWrapped (double delay) noexcept;
    std::int64_t synthesisPosition (std::int64_t frame) const noexcept;
    const std::vector<float>& framedRing (int channel) const noexcept;
    std::int64_t framedMask() const noexcept;
    float readOutput (int channel, std::int64_t sample) const noexcept;
    void clearConsumedOutput (std::int64_t upTo) noexcept;

    int blockLength = 0;
    int interval = 0;
    double factor = 1.0;
    bool passThrough = true;  // a factor of 1 only delays
    bool stretchUp = false;   // shifting up: frames come straight from the input

    // Output-buffer samples per input sample: the factor when shifting up (the buffer holds the
    // input stretched in time), else 1.
    double outputRate = 1.0;
    int fftSize = 0;
    int synthesisStart = 0;  // first FFT sample that the synthesis window covers

    std::vector<float> analysisWindow;   // fftSize
    std::vector<float> synthesisWindow;  // with overlap normalisation and 1/fftSize folded in
    PhaseLockGeometry geometry;

    FftScratch ownScratch;
    FftPlan fft;  // both channels, one after the other
    std::array<PhaseLockHistory, numChannels> histories;
    PhaseLockScratch lockScratch;  // shared: the channels' frames are made one after the other
    // What each channel knows of onsets: the energy of its last frame, and where the last onset
    // it found lies in the frame being made, so that one onset is not taken for a new one as it
    // passes through the following frames.
    struct OnsetTrack
    {
        double previousEnergy = 0.0;
        double offset = 0.0;
        bool active = false;
    };
    std::array<OnsetTrack, numChannels> onsetTracks {};
    std::array<FrameOnset, numChannels> onsets {};  // in the frame being made
    // Whether a channel's frame held nothing but silence: this one, and the one before it.
    // A silent frame after a silent one would change nothing but the onset trackers' clocks,
    // so it is not made at all (one side of a ping-pong repeat, a mono input's second channel).
    struct Silence
    {
        bool now = false;
        bool before = false;
    };
    std::array<Silence, numChannels> silence {};

    // A note found starting on a ringing tail, followed until the frame that places it.
    struct TailOnset
    {
        bool ahead = false;           // found, not placed yet
        double offset = 0.0;          // from the centre of the frame being made
        double lastPlaced = -1.0e12;  // the last one placed, from the same centre
        double usualShare = 0.0;      // of new energy in recent frames
    };
    std::array<TailOnset, numChannels> tailOnsets {};
    // The frame that places a tail onset holds the output from it on; frames after it add
    // nothing before this output-buffer position.
    std::array<std::int64_t, numChannels> heldFrom {};
    // A spare time buffer and spectrum, from the FFT scratch: a splitting frame is made twice.
    float* spareTime = nullptr;
    std::complex<float>* spareBins = nullptr;

    // Rings indexed by absolute sample count: the input; the samples frames are cut from (the
    // input itself shifting up, the input read `factor` samples per step shifting down); and the
    // overlap-added output.
    std::array<std::vector<float>, numChannels> inputRing, analysisRing, outputRing;
    std::int64_t inputMask = 0, analysisMask = 0, outputMask = 0;
    std::int64_t samplesIn = 0;
    std::int64_t analysisSamples = 0;
    std::int64_t nextFrame = 0;
    int gridOffset = 0;  // output-buffer samples by which the frame grid is moved
    std::int64_t outputCleared = 0;
};

#pragma once

#include "CharacterProfile.h"
#include "DelayModulation.h"
#include "PitchFeeds.h"
#include "pitch/PitchShifterBank.h"
#include "RepeatTap.h"
#include "RepeatPan.h"
#include "RepeatTone.h"
#include "SteppedRead.h"
#include "TapeModulation.h"

#include <array>
#include <cstddef>
#include <vector>

// Renders the repeats: every repeat is a tap on a segment of its own, fed by the repeat before
// it, so each one's level, pitch, pan and tone can be set on its own without any feedback loop.
class DelayEngine
{
public:
    static constexpr int numSegments = 64;
    static constexpr int numChannels = 2;
    static constexpr int chunkSize = 512;

    DelayEngine();

    // Allocates the delay memory for this rate and clears every history.
    void prepare (double sampleRate);
    void reset();

    // Overwrites wet channels 0..channels-1 with the repeats of `numSamples` input samples.
    void render (const float* const* input, float* const* wet, int channels, int numSamples, int mode,
                 double leftDelaySamples, double rightDelaySamples, const TapList& taps, float colour,
                 const ModulationSettings& mod = {}) noexcept;

    int segmentLength (int segment) const { return segmentLengths[(size_t) segment]; }
    std::size_t delayLineSamples() const { return lines[0].size(); }
    // Samples a pitched repeat spends in its shifter; repeats longer than this still arrive on time.
    int pitchLatency() const { return shifterBank.latency(); }
    std::size_t shifterBankBytes() const { return shifterBank.memoryBytes(); }

private:
    void startBlock (int channels, const TapList& taps, int mode, double leftDelay, double rightDelay, float colour) noexcept;
    void restartSegment (int line, int segment) noexcept;
    // Which of a tap's two reads find nothing but silence in this chunk.
    struct SilentReads
    {
        bool chain = false;
        bool ahead = false;
    };
    SilentReads silenceStaleReads (const RepeatTap& tap, int length) noexcept;
    bool zeroStaleRange (int line, int segment, double nearestDelay, double farthestDelay, int length) noexcept;
    void prefetchTaps (const TapList& taps, int channels, int length) noexcept;
    void writeTap (const RepeatTap& tap, const float* source, int length) noexcept;
    void prepareChunk (const float* const* input, int channels, int start, int length, int blockLength,
                       bool monoInput) noexcept;
    bool renderTap (int tapIndex, const RepeatTap& tap, const float* source, bool sourceSilent, float* const* wet,
                    int start, int channels, int length, int mode) noexcept;
    void readTap (const RepeatTap& tap, const float* source, int length) noexcept;
    void readTapAhead (const RepeatTap& tap, int length) noexcept;
    void feedShifter (const RepeatTap& tap, int channels, int length, int mode, bool silentRead) noexcept;
    // A repeat's pan and tone (see RepeatPan.h, RepeatTone.h), on what it adds to the mix.
    bool lanesMove (const RepeatTap& tap, int channels) const noexcept;
    void applyRepeatTone (const RepeatTap& tap, float* samples, int length) noexcept;
    void addPanned (const RepeatTap& tap, const float* heard, int length, float* const* sides) noexcept;
    void rememberLanes (const RepeatTap& tap) noexcept;
    ToneSetting toneTarget (const RepeatTap& tap) noexcept;
    const float* chunkColours() const noexcept { return colourActive ? chunkColour.data() : nullptr; }
    // Per-repeat state belongs to what a repeat is, its line and segment, not to where it sits
    // in this block's list: a repeat count changing on one side never moves the other's.
    static std::size_t slotOf (const RepeatTap& tap) noexcept
    {
        return (std::size_t) (tap.lineChannel * numSegments + tap.segment);
    }
    static void softLimit (float* const* wet, int channels, int numSamples) noexcept;

    double rate = 48000.0;
    double glideCoefficient = 0.0;

    std::array<std::vector<float>, numChannels> lines;
    std::array<int, numSegments> segmentOffsets {};
    std::array<int, numSegments> segmentLengths {};
    std::array<std::array<int, numSegments>, numChannels> writePositions {};
    std::array<std::array<bool, numSegments>, numChannels> activeSegments {};
    // Samples written into each segment since it (re)started, up to its length. Anything
    // further back is left over from before and must read as silence.
    std::array<std::array<int, numSegments>, numChannels> freshSamples {};
    // Whether any read of a segment has found sound since it restarted; until then the filters
    // of its repeat are at rest and its output is exact silence.
    std::array<std::array<bool, numSegments>, numChannels> segmentHeard {};
    std::array<bool, maxTaps> silentOutputs {};
    bool previousPingPongInput = false;

    std::array<double, numChannels> smoothedDelay {};
    std::array<double, numChannels> targetDelay {};
    // What each repeat played at the end of the last block, for the glides to start from.
    std::array<float, numChannels * numSegments> rememberedLevels {};
    std::array<float, numChannels * numSegments> rememberedPans {};
    std::array<float, numChannels * numSegments> rememberedTones {};
    std::array<FirstOrderState, numChannels * numSegments> toneMemory {};
    struct ToneTarget
    {
        float tone = 0.0f;
        int pitch = 0;
        ToneSetting setting;
    };
    std::array<ToneTarget, numChannels * numSegments> toneTargets {};
    std::array<ToneSetting, numChannels * numSegments> playedToneSettings {};
    std::array<PanGains, numChannels * numSegments> playedPanGains {};
    float previousColour = 0.0f;
    float targetColour = 0.0f;
    bool colourActive = false;
    bool firstBlock = true;

    // Per line and segment: the filter memories of the chain read and of a first repeat's
    // pitched read, each for the active and the colour profile. Later repeats' pitched reads
    // are filtered in their pitch's sum.
    std::array<CharacterMemory, numChannels * numSegments> chainMemory {};
    std::array<CharacterMemory, numChannels * numSegments> chainColourMemory {};
    std::array<CharacterMemory, numChannels * numSegments> pitchedMemory {};
    std::array<CharacterMemory, numChannels * numSegments> pitchedColourMemory {};
    PitchFeeds pitchFeeds;
    PitchShifterBank shifterBank;

    // Every mode's profile is designed when the engine prepares, so a mode switch costs nothing.
    std::array<CharacterProfile, 3> profiles;
    const CharacterProfile* activeProfile = &profiles[digitalMode];
    CharacterProfile colourProfile;
    TapeModulation modulation;
    DelayModulation swing;

    // Scratch for one chunk: each tap's output (its follower's input), the glided delay plus
    // modulation offset per line, the modulation gain, the level-ramp position, the mono input,
    // and one tap's raw reads and colour path.
    std::vector<float> tapOutputs;
    // The delays of one group of reads per line and sample, split for the cubic read too (whole
    // samples back, and the four weights), their extremes, and which line's steps serve each
    // line (with linked times the right line reuses the left one's).
    struct ReadSet
    {
        std::array<std::array<double, chunkSize>, numChannels> delay {};
        std::array<ReadSteps<chunkSize>, numChannels> steps {};
        std::array<double, numChannels> minDelay {}, maxDelay {};
        std::array<int, numChannels> lineOfSteps { 0, 1 };
    };
    // Without the MOD swing, with all of it (a chain's first read), with the drift's share of it
    // (every later read): each repeat's read belongs to one of them.
    enum ReadGroup
    {
        unswung,
        swungFully,
        swungByDrift,
        readGroups
    };
    std::array<ReadSet, readGroups> readSets {};
    const ReadSet& readSetOf (const RepeatTap& tap) const noexcept;
    void fillReadSet (ReadSet& set, const double* const* swings, double weightFrom, double weightTo, int length,
                      bool linesAlike) noexcept;
    // Whether the later reads swing in this block (drift now or at its start).
    bool drifting() const noexcept { return swingSettings.drift > 0.0f || previousDrift > 0.0f; }
    std::array<std::array<double, chunkSize>, numChannels> chunkSwing {};
    ModulationSettings swingSettings;
    bool swinging = false;
    float previousDrift = 0.0f;
    std::array<double, chunkSize> chunkModulation {};
    std::array<float, chunkSize> chunkGain {};
    std::array<float, chunkSize> chunkRamp {};
    std::array<float, chunkSize> chunkColour {};
    std::array<float, chunkSize> chunkMono {};
    std::array<float, chunkSize> chunkReads {};
    std::array<float, chunkSize> chunkScratch {};
    std::array<float, chunkSize> chunkPitched {};
};

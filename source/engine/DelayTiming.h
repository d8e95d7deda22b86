#pragma once

#include "RepeatTap.h"

#include <array>

// One channel's echo grid: the time between two repeats and how many there are.
struct ChannelTiming
{
    double delayMs = 375.0;  // 1 to 8000
    int repeats = 7;         // 1 to 64
    int asked = 7;           // what REPEATS asks for: more than `repeats` where the 20 s tail caps it

    bool capped() const { return repeats < asked; }
};

// Everything the tap builder needs to lay out the repeats of one block or one repaint.
struct DelayTiming
{
    ChannelTiming left, right;
    bool pingPong = false;
    bool stereo = true;
    double spreadMs = 0.0;

    // Levels come from the 128-point curves; pitch arrays may be null (every pitch is then 0).
    // A null right curve or right pitch array uses the left one.
    TapList buildTaps (const float* leftCurve, const float* rightCurve,
                       const int* leftPitch, const int* rightPitch, bool stackPitch) const;

    // The time span the displays cover: the last repeat plus half a delay time.
    double displaySpanMs() const;

    // When a repeat sounds after the input, in milliseconds.
    double repeatTimeMs (const RepeatTap& tap) const
    {
        return tap.leftSteps * left.delayMs + tap.rightSteps * right.delayMs + tap.spreadOffsetMs;
    }
};

// Gives every repeat the pan and tone drawn for its place in its chain on its channel (64 values
// a channel, left then right); a null right lane uses the left one, a null lane leaves them neutral.
void assignLanes (TapList& taps, const float* leftPan, const float* rightPan, const float* leftTone, const float* rightTone) noexcept;

// The timing controls as plain values, read once per block (or per editor tick).
struct TimingSettings
{
    bool sync = true;
    int timingIndex = 1;
    std::array<int, 2> divisionIndex { 3, 3 };
    std::array<float, 2> timeMs { 375.0f, 375.0f };
    std::array<float, 2> repeats { 7.0f, 7.0f };
    bool linkTime = true;
    bool linkRepeats = true;
    bool pingPong = false;
    int spreadIndex = 0;
    double bpm = 120.0;
    bool stereo = true;
};

constexpr double maxDelayMs = 8000.0;
constexpr double maxTailMs = 20000.0;
constexpr int maxRepeatsPerChannel = 64;

DelayTiming makeDelayTiming (const TimingSettings& settings);

// Tempo-synchronised time of one division: quarter notes of the division times the
// straight/dotted/triplet factor, at the given tempo (at least 1 BPM).
double syncedDelayMs (double bpm, int divisionIndex, int timingIndex);
